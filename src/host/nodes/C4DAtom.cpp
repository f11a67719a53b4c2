/*
 * Routes parameter, description and message calls through a node's plug-in data, and keeps the
 * change counters. Reads, writes and description requests share one pattern: the plug-in gets a
 * local copy of the flags, a false answer ends the call as failed, a "done" bit in the flags ends
 * it as successful, and otherwise the node's own handling runs. readParameter, writeParameter and
 * cloneAtom are the hooks for that handling and refuse here until a derived class overrides them.
 * Dirty flags come from comparing the counters with a snapshot.
 */
#include "host/nodes/C4DAtom.h"

#include <algorithm>

#include "host/nodes/Description.h"
#include "host/nodes/GeListNode.h"
#include "host/nodes/NodeData.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

// Every atom is a list node (GeListNode is the only class deriving from C4DAtom); the plug-in's
// operations take the node as that.
GeListNode* asListNode(const C4DAtom* atom) { return static_cast<GeListNode*>(const_cast<C4DAtom*>(atom)); }

}  // namespace

C4DAtom::C4DAtom(std::shared_ptr<const NodeTypeInfo> type) : m_type(std::move(type)) {}

C4DAtom::~C4DAtom() = default;

Bool C4DAtom::GetParameter(const DescID& id, GeData& data, Int32 flags) const {
  data.Free();
  if (NodeData* plugin = pluginData()) {
    Int32 answered = flags;
    if (!plugin->GetDParameter(asListNode(this), id, data, answered)) {
      data.Free();
      return false;
    }
    if (answered & kParameterRead) {
      return true;
    }
    // The plug-in neither refused nor claimed the read, so whatever it left in `data` is dropped
    // before the node's own storage is tried.
    data.Free();
  }
  return readParameter(id, data);
}

Bool C4DAtom::SetParameter(const DescID& id, const GeData& data, Int32 flags) {
  const Int32 first = id.GetFirstLevelId();
  // Refusal goes by the first id level, so refusing 1000 also blocks a longer id that starts with
  // 1000.
  if (std::find(m_refusedWrites.begin(), m_refusedWrites.end(), kAllParameterWrites) != m_refusedWrites.end() ||
      std::find(m_refusedWrites.begin(), m_refusedWrites.end(), first) != m_refusedWrites.end()) {
    LOG(WARNING) << "[Host] SetParameter(" << first << ") on a node of type " << GetType() << ": refused";
    return false;
  }
  if (NodeData* plugin = pluginData()) {
    Int32 answered = flags;
    if (!plugin->SetDParameter(asListNode(this), id, data, answered)) {
      return false;
    }
    if (answered & kParameterSet) {
      return true;
    }
  }
  return writeParameter(id, data);
}

Bool C4DAtom::GetDescription(Description* description, Int32 flags) {
  if (description == nullptr) {
    return false;
  }
  if (NodeData* plugin = pluginData()) {
    Int32 answered = flags;
    if (!plugin->GetDDescription(asListNode(this), description, answered)) {
      return false;
    }
    if (answered & kDescFlagsLoaded) {
      return true;
    }
  }
  return description->LoadDescription(GetType());
}

Bool C4DAtom::GetEnabling(const DescID& id, const GeData& value, Int32 flags,
                          const BaseContainer* itemDescription) const {
  NodeData* plugin = pluginData();
  return plugin == nullptr || plugin->GetDEnabling(asListNode(this), id, value, flags, itemDescription);
}

Bool C4DAtom::readParameter(const DescID& /*id*/, GeData& /*data*/) const { return false; }

Bool C4DAtom::writeParameter(const DescID& /*id*/, const GeData& /*data*/) { return false; }

Bool C4DAtom::Message(Int32 id, void* data) {
  // Recorded before the plug-in runs, so messages sent from inside its handler come later in the
  // list. The data pointer is kept as given and may dangle once the sender returns.
  m_messages.push_back({id, data});
  NodeData* plugin = pluginData();
  const Bool answer = plugin == nullptr || plugin->Message(asListNode(this), id, data);
  messageDelivered(id, data);
  return answer;
}

void C4DAtom::refuseParameterWrite(Int32 firstLevelId, bool refused) {
  // Erasing first keeps an id in the list at most once, so a single call with `refused` false
  // lifts any number of earlier refusals.
  std::erase(m_refusedWrites, firstLevelId);
  if (refused) {
    m_refusedWrites.push_back(firstLevelId);
  }
}

C4DAtom* C4DAtom::GetClone(Int32 flags) const { return cloneAtom(flags); }

C4DAtom* C4DAtom::cloneAtom(Int32 /*flags*/) const { return nullptr; }

// Bit i of the mask selects counter i: mask 12 picks counters 2 (data) and 3 (selection), and with
// 3 and 2 changes the sum is 5.
UInt32 C4DAtom::GetDirty(Int32 mask) const {
  UInt32 sum = 0;
  for (int i = 0; i < kKinds; ++i) {
    if (mask & (1 << i)) {
      sum += m_dirty[static_cast<std::size_t>(i)];
    }
  }
  return sum;
}

Bool C4DAtom::IsDirty(Int32 mask) const {
  for (int i = 0; i < kKinds; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if ((mask & (1 << i)) && m_dirty[k] != m_dirtyAtClear[k]) {
      return true;
    }
  }
  return false;
}

UInt32 C4DAtom::GetHierarchyDirty(Int32 mask) const {
  UInt32 sum = 0;
  for (int i = 0; i < kKinds; ++i) {
    if (mask & (1 << i)) {
      sum += m_hierarchyDirty[static_cast<std::size_t>(i)];
    }
  }
  return sum;
}

void C4DAtom::clearDirtyFlags(Int32 mask) {
  for (int i = 0; i < kKinds; ++i) {
    if (mask & (1 << i)) {
      // Takes a snapshot instead of zeroing the counter, so totals a caller remembered from
      // GetDirty stay comparable.
      m_dirtyAtClear[static_cast<std::size_t>(i)] = m_dirty[static_cast<std::size_t>(i)];
    }
  }
}

void C4DAtom::markChanged(Int32 kinds) {
  if (!m_countingChanges) {
    return;
  }
  for (int i = 0; i < kKinds; ++i) {
    if (kinds & (1 << i)) {
      const auto k = static_cast<std::size_t>(i);
      ++m_dirty[k];
      ++m_hierarchyDirty[k];
      // Nodes above get the hierarchical count alone: mask 12 on a child raises its own data and
      // selection counters by one each and the parent's two hierarchical ones, while the parent's
      // GetDirty stays put. The walk ends at a node without a dirtyParent, so that chain must not
      // loop.
      for (C4DAtom* above = dirtyParent(); above != nullptr; above = above->dirtyParent()) {
        ++above->m_hierarchyDirty[k];
      }
    }
  }
}

void C4DAtom::raiseDirtyCountsAbove(const C4DAtom& previous) {
  for (std::size_t k = 0; k < kKinds; ++k) {
    // With 5 in `previous`, a counter at 2 becomes 6 and one at 9 stays 9. Nodes above are not
    // told.
    m_dirty[k] = std::max(m_dirty[k], previous.m_dirty[k] + 1);
    m_hierarchyDirty[k] = std::max(m_hierarchyDirty[k], previous.m_hierarchyDirty[k] + 1);
  }
}

}  // namespace kvhost
