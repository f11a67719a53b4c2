/*
 * Collects nodes with their priority in insertion order and sorts a copy on request, so the stored
 * list keeps its order.
 */
#include "host/nodes/PriorityList.h"

#include <algorithm>

namespace kvhost {

Bool PriorityList::Add(GeListNode* node, Int32 priority, Int32 flags) {
  if (node == nullptr) {
    return false;
  }
  m_entries.push_back({node, priority, flags});
  return true;
}

std::vector<PriorityEntry> PriorityList::executionOrder() const {
  std::vector<PriorityEntry> order = m_entries;
  // A stable sort keeps equal priorities in insertion order: priorities 5, 0, 5 run as second,
  // first, third.
  std::stable_sort(order.begin(), order.end(),
                   [](const PriorityEntry& a, const PriorityEntry& b) { return a.priority < b.priority; });
  return order;
}

}  // namespace kvhost
