#pragma once

#include <utility>
#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost {

class IChangeObserver;

// The host's selection of element indices (polygons, points or edges), kept as sorted disjoint
// ranges. Negative indices are never selected.
class BaseSelect {
public:
  BaseSelect() = default;
  // A copy holds the same indices; its change count starts anew and it has no observer.
  BaseSelect(const BaseSelect& other) : m_segments(other.m_segments) {}
  BaseSelect& operator=(const BaseSelect& other);

  Bool Select(Int32 index);
  Bool SelectRange(Int32 first, Int32 last);
  Bool Deselect(Int32 index);
  void DeselectAll();
  Bool IsSelected(Int32 index) const;
  // Number of selected indices.
  Int32 GetCount() const;
  // Replaces `destination`'s indices by these; false for a null destination.
  Bool CopyTo(BaseSelect* destination) const;

  // The ranges, for writers that store a selection: segment i is [first, last].
  Int32 GetSegmentCount() const { return static_cast<Int32>(m_segments.size()); }
  Bool GetSegment(Int32 index, Int32* first, Int32* last) const;

  // Rises with every change; the state value the host reports for a selection.
  UInt32 GetDirty() const { return m_changes; }

  bool operator==(const BaseSelect& other) const { return m_segments == other.m_segments; }

  // Ours: the owner that is told of changes, with its dirty kind.
  void setObserver(IChangeObserver* observer, Int32 dirtyKind) {
    m_observer = observer;
    m_dirtyKind = dirtyKind;
  }

private:
  void changed();

  std::vector<std::pair<Int32, Int32>> m_segments;
  UInt32 m_changes = 0;
  IChangeObserver* m_observer = nullptr;
  Int32 m_dirtyKind = 0;
};

}  // namespace kvhost
