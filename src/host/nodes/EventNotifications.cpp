/*
 * Keeps a list of who listens to whom for which event, with one entry per observed node, listener
 * and event id. Both nodes are held as links, so an entry whose node is gone has a null target and
 * matches nothing. `add` and `remove` sweep such entries out, while the const lookups pass over
 * them.
 */
#include "host/nodes/EventNotifications.h"

#include <algorithm>

#include "host/nodes/BaseList2D.h"

namespace kvhost {
namespace {

bool names(const BaseLink& link, const BaseList2D& node) {
  ILinkTarget* target = link.target();
  // Compares identity, not content: two equal nodes at different addresses are different.
  return target != nullptr && target->linkNode() == &node;
}

}  // namespace

bool EventNotifications::add(BaseList2D& observed, BaseList2D& listener, Int32 eventId) {
  dropFreed();
  // The event id is part of the key, so the same pair may be added once for each event.
  if (contains(observed, listener, eventId)) {
    return false;
  }
  Entry entry;
  entry.observed.SetLink(&observed);
  entry.listener.SetLink(&listener);
  entry.eventId = eventId;
  m_entries.push_back(std::move(entry));
  return true;
}

bool EventNotifications::contains(const BaseList2D& observed, const BaseList2D& listener, Int32 eventId) const {
  return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
    return e.eventId == eventId && names(e.observed, observed) && names(e.listener, listener);
  });
}

bool EventNotifications::remove(const BaseList2D& observed, const BaseList2D& listener, Int32 eventId) {
  const auto before = m_entries.size();
  std::erase_if(m_entries, [&](const Entry& e) {
    return e.eventId == eventId && names(e.observed, observed) && names(e.listener, listener);
  });
  dropFreed();
  return m_entries.size() != before;
}

std::vector<BaseLink> EventNotifications::listenersOf(const BaseList2D& observed, Int32 eventId) const {
  std::vector<BaseLink> listeners;
  for (const Entry& e : m_entries) {
    if (e.eventId == eventId && names(e.observed, observed) && e.listener.target() != nullptr) {
      // Hands out copies of the links, so the caller can go through them while entries are added
      // or removed, but should test each target again before use.
      listeners.push_back(e.listener);
    }
  }
  return listeners;
}

void EventNotifications::dropFreed() {
  std::erase_if(m_entries, [](const Entry& e) { return e.observed.target() == nullptr || e.listener.target() == nullptr; });
}

}  // namespace kvhost
