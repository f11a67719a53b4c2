#pragma once

#include <vector>

#include "host/values/BaseLink.h"

namespace kvhost {

class BaseList2D;

// The event notifications of one document: which node (the listener) hears of which events of
// which other node. Entries hold links, so a freed node's entries stop answering (they are dropped
// at the next change). Main thread, as the document is.
class EventNotifications {
public:
  // False when the entry is there already (it stays once).
  bool add(BaseList2D& observed, BaseList2D& listener, Int32 eventId);
  bool contains(const BaseList2D& observed, const BaseList2D& listener, Int32 eventId) const;
  bool remove(const BaseList2D& observed, const BaseList2D& listener, Int32 eventId);
  // The links of the listeners of `observed` for the event, in the order they were added.
  std::vector<BaseLink> listenersOf(const BaseList2D& observed, Int32 eventId) const;

private:
  struct Entry {
    BaseLink observed;
    BaseLink listener;
    Int32 eventId = 0;
  };
  void dropFreed();

  std::vector<Entry> m_entries;
};

}  // namespace kvhost
