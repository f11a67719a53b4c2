#pragma once

#include <array>
#include <memory>
#include <vector>

#include "host/nodes/NodeTypes.h"
#include "host/values/DescID.h"
#include "host/values/GeData.h"
#include "host/values/IChangeObserver.h"

namespace kvhost {

class Description;
class GeListNode;
class NodeData;

// A message a node received, as recorded for tests.
struct MessageRecord {
  Int32 id = 0;
  void* data = nullptr;
};

// The host's atom: the base of every node. It knows its exact type and the types it is an instance
// of, reads and writes parameters, receives messages, clones itself, and counts its changes.
//
// Dirty counters: each change made through this layer raises the counter of its kind by one
// (matrix 2, data 4, selection 8, cache 16, children 32, description 64; a mask of several kinds
// adds their counters, -1 all of them). The dirty flags are derived from the same counters: a kind
// is dirty when its counter moved since the flags were last cleared (clearDirtyFlags). The second,
// hierarchical count (GetHierarchyDirty) adds the changes of everything below the node: its
// children, its tags and its caches, and theirs, by kind. Counters never go down.
class C4DAtom {
public:
  virtual ~C4DAtom();
  C4DAtom(const C4DAtom&) = delete;
  C4DAtom& operator=(const C4DAtom&) = delete;

  Int32 GetType() const { return m_type->id; }
  Bool IsInstanceOf(Int32 type) const { return m_type->isInstanceOf(type); }

  // Reads a parameter. A node with plug-in data asks it first (NodeData::GetDParameter): a refusal
  // fails the read, an answer is the value; otherwise the parameter is readable when the node stores
  // it (in its container, for a one-level id whose first id names the entry). A parameter that
  // cannot be read leaves `data` empty and answers false. The flags are handed to the plug-in data.
  Bool GetParameter(const DescID& id, GeData& data, Int32 flags = 0) const;
  // Writes a parameter: the plug-in data first (as for reads), then into the container for a
  // one-level id; false for an id it cannot take, and for one the test host told the node to refuse
  // (refuseParameterWrite; logged, nothing written).
  Bool SetParameter(const DescID& id, const GeData& data, Int32 flags = 0);

  // Delivers a message to the node: it is recorded, then answered by the node's plug-in data (true
  // for a node without); then the listeners registered for the node's messages hear of it
  // (BaseList2D::AddEventNotification).
  Bool Message(Int32 id, void* data = nullptr);

  // Fills `description` with the node's description (name ours): the plug-in data's
  // GetDDescription, and unless it marked the description loaded, the description resource
  // registered for the node's type. False for a null description, a refusal, or a type without a
  // description resource.
  Bool GetDescription(Description* description, Int32 flags = 0);
  // Whether a parameter can be edited (name ours): the plug-in data's answer, true without.
  Bool GetEnabling(const DescID& id, const GeData& value, Int32 flags = 0,
                   const BaseContainer* itemDescription = nullptr) const;

  // A copy of the node (the caller owns it) with what the copy flags (kCopy...) keep; none for a node
  // that cannot be copied here (a document). A node with plug-in data gets new data through its
  // type's allocator and Init, then the source's CopyTo; when that fails the node is left out of the
  // copy (logged), so a copy of it alone is none.
  C4DAtom* GetClone(Int32 flags) const;

  UInt32 GetDirty(Int32 mask) const;
  Bool IsDirty(Int32 mask) const;
  UInt32 GetHierarchyDirty(Int32 mask) const;

  // Ours.
  const NodeTypeInfo& typeInfo() const { return *m_type; }
  const std::shared_ptr<const NodeTypeInfo>& typeInfoPointer() const { return m_type; }
  void clearDirtyFlags(Int32 mask = kDirtyAll);
  const std::vector<MessageRecord>& receivedMessages() const { return m_messages; }
  void clearReceivedMessages() { m_messages.clear(); }
  // Makes SetParameter refuse the parameter of that first-level id (kAllParameterWrites: every one),
  // or take it again; the plug-in data is not asked for a refused write.
  static constexpr Int32 kAllParameterWrites = -1;
  void refuseParameterWrite(Int32 firstLevelId, bool refused = true);
  // Counts one change of these kinds on this node and in the hierarchical count of everything above
  // it. Every change of this layer comes through here; a fixture may call it to stand for a change
  // the host made.
  void markChanged(Int32 kinds);
  // Makes every counter of this node one higher than `previous`'s (a rebuilt cache's new nodes).
  void raiseDirtyCountsAbove(const C4DAtom& previous);

protected:
  explicit C4DAtom(std::shared_ptr<const NodeTypeInfo> type);

  // The node's plug-in data, none for a node of a built-in type (BaseList2D holds it).
  virtual NodeData* pluginData() const { return nullptr; }
  virtual Bool readParameter(const DescID& id, GeData& data) const;
  virtual Bool writeParameter(const DescID& id, const GeData& data);
  virtual C4DAtom* cloneAtom(Int32 flags) const;
  // Called after the node answered a message (BaseList2D tells the listeners of its messages).
  virtual void messageDelivered(Int32 /*id*/, void* /*data*/) {}
  // The node whose hierarchical count this node's changes reach next (parent, list owner, cache
  // owner), none at the top.
  virtual C4DAtom* dirtyParent() const { return nullptr; }
  // While set, changes are not counted (a node being torn down or filled by a copy).
  void setCountingChanges(bool counting) { m_countingChanges = counting; }
  bool isCountingChanges() const { return m_countingChanges; }

private:
  static constexpr int kKinds = 7;  // the mask bits 1 to 64

  std::shared_ptr<const NodeTypeInfo> m_type;
  std::array<UInt32, kKinds> m_dirty{};
  std::array<UInt32, kKinds> m_dirtyAtClear{};
  std::array<UInt32, kKinds> m_hierarchyDirty{};
  std::vector<MessageRecord> m_messages;
  std::vector<Int32> m_refusedWrites;
  bool m_countingChanges = true;
};

// Forwards the changes of a value a node holds (its container, a selection) to the node.
class ChangeForwarder : public IChangeObserver {
public:
  explicit ChangeForwarder(C4DAtom& node) : m_node(node) {}
  void observedChange(Int32 dirtyKind) override { m_node.markChanged(dirtyKind); }

private:
  C4DAtom& m_node;
};

}  // namespace kvhost
