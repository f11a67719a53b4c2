#pragma once

#include <vector>

#include "host/nodes/BaseObject.h"

namespace kvhost {

// Parameter ids of an instance object (the host's numbers).
inline constexpr Int32 kInstanceLink = 1001;  // link to the referenced object
inline constexpr Int32 kInstanceMode = 1002;  // 0 copy, 1 render instance, 2 multi-instance

// One copy of a multi-instance.
struct InstanceCopy {
  Matrix matrix;
  Vector color;

  bool operator==(const InstanceCopy&) const = default;
};

// The host's instance object. The copies of a multi-instance come from the host's multi-instance
// library; when that library cannot be reached (HostState::setMultiInstanceLibraryAvailable) the
// object has no copies to give out.
class InstanceObject : public BaseObject {
public:
  static InstanceObject* Alloc();

  // Number of copies; 0 without the library.
  Int32 GetInstanceCount() const;
  // Copy i's matrix (the identity outside the copies or without the library) and colour (black).
  Matrix GetInstanceMatrix(Int32 index) const;
  Vector GetInstanceColor(Int32 index) const;

  // Ours.
  void setInstanceCopies(std::vector<InstanceCopy> copies);
  const std::vector<InstanceCopy>& instanceCopies() const { return m_copies; }

protected:
  friend class NodeFactory;
  using BaseObject::BaseObject;
  void copyOwnStateTo(BaseList2D& copy, Int32 flags) const override;

private:
  const InstanceCopy* copyAt(Int32 index) const;

  std::vector<InstanceCopy> m_copies;
};

}  // namespace kvhost
