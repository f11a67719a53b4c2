#pragma once

#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost {

class GeListNode;

// One entry of an evaluation's execution list (names ours).
struct PriorityEntry {
  GeListNode* node = nullptr;
  Int32 priority = 0;
  Int32 flags = 0;
};

// The host's execution list of one evaluation: scene hooks add themselves with a priority
// (AddToExecution). It records every entry in the order added; the evaluation runs them in
// ascending priority. Lives for one evaluation.
class PriorityList {
public:
  // False for a null node.
  Bool Add(GeListNode* node, Int32 priority, Int32 flags = 0);

  // Ours.
  const std::vector<PriorityEntry>& entries() const { return m_entries; }
  // The entries in execution order.
  std::vector<PriorityEntry> executionOrder() const;

private:
  std::vector<PriorityEntry> m_entries;
};

}  // namespace kvhost
