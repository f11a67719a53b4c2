/*
 * Keeps the host's trees as linked sibling lists, where a node points at its parent and only a
 * top-level node points at its list head. The insert methods of nodes and heads ask canInsertAt
 * before linkBetween does the wiring, and Remove undoes it; both ends mark the parent or the
 * head's owner as changed. The head, the owner and the document are found by climbing, so nothing
 * in a subtree needs updating when its root moves. A tree owns its nodes: destroying a node or
 * flushing a head frees what lies below.
 */
#include "host/nodes/GeListNode.h"

#include <vector>

#include "host/nodes/BaseDocument.h"
#include "logging/Log.h"

namespace kvhost {

GeListNode::~GeListNode() {
  setCountingChanges(false);
  Remove();
  // Free the children bottom-up without recursing once per level; every child is unlinked first,
  // so its own destructor finds no tree.
  std::vector<GeListNode*> descendants;
  for (GeListNode* child = m_down; child != nullptr; child = child->m_next) {
    descendants.push_back(child);
  }
  // The vector grows while it is scanned, hence the index instead of iterators. It ends up breadth
  // first: with children A and B, and A1 under A, it holds A, B, A1, which the last loop deletes
  // in reverse.
  for (std::size_t i = 0; i < descendants.size(); ++i) {
    for (GeListNode* child = descendants[i]->m_down; child != nullptr; child = child->m_next) {
      descendants.push_back(child);
    }
  }
  for (GeListNode* node : descendants) {
    node->m_up = nullptr;
    node->m_down = nullptr;
    node->m_next = nullptr;
    node->m_pred = nullptr;
    node->m_head = nullptr;
  }
  m_down = nullptr;
  for (auto it = descendants.rbegin(); it != descendants.rend(); ++it) {
    delete *it;
  }
}

GeListNode* GeListNode::GetDownLast() const {
  GeListNode* last = m_down;
  while (last != nullptr && last->m_next != nullptr) {
    last = last->m_next;
  }
  return last;
}

GeListNode* GeListNode::top() const {
  const GeListNode* node = this;
  while (node->m_up != nullptr) {
    node = node->m_up;
  }
  return const_cast<GeListNode*>(node);
}

GeListHead* GeListNode::GetListHead() const { return top()->m_head; }

BaseList2D* GeListNode::treeOwner() const {
  const GeListHead* head = GetListHead();
  return head ? head->GetOwner() : nullptr;
}

BaseDocument* GeListNode::GetDocument() const {
  // Climbing the owners of the trees ends at a document (which owns its own trees) or at a node that
  // lies in none; insertion never lets a node own the tree it lies in, so the climb ends.
  for (const GeListNode* node = this; node != nullptr; node = node->treeOwner()) {
    // The node itself is tested first, so a document answers with itself.
    if (node->typeInfo().kind == NodeKind::Document) {
      return static_cast<BaseDocument*>(static_cast<BaseList2D*>(const_cast<GeListNode*>(node)));
    }
  }
  return nullptr;
}

// A parent takes precedence; a top-level node reports to what treeOwner gives, which is virtual,
// so a subclass can name another owner.
C4DAtom* GeListNode::dirtyParent() const {
  if (m_up != nullptr) {
    return m_up;
  }
  return treeOwner();
}

bool GeListNode::canInsertAt(const GeListNode* parent, const GeListHead* head, const char* operation) const {
  const NodeKind kind = typeInfo().kind;
  if (isInserted()) {
    LOG(WARNING) << "[Host] " << operation << ": the node is already inserted; remove it first";
    return false;
  }
  if ((parent && parent->typeInfo().kind != kind) || (head && head->kind() != kind)) {
    LOG(WARNING) << "[Host] " << operation << ": a node of type " << GetType() << " cannot go there";
    return false;
  }
  // Refuse a place below the node itself (its own subtree, or a tree it owns through a cache or a
  // tag list).
  for (const GeListNode* above = parent ? parent : (head ? head->GetOwner() : nullptr); above != nullptr;) {
    if (above == this) {
      LOG(WARNING) << "[Host] " << operation << ": the node would end up below itself";
      return false;
    }
    // Goes up parent by parent and crosses to the owner only from the top of a tree, so no
    // ancestor is skipped.
    above = above->m_up ? above->m_up : above->treeOwner();
  }
  return true;
}

// Expects a place that canInsertAt has accepted. With a parent the head is ignored, which keeps
// m_head null below the top level. Placing X between A and B points A's next and B's pred at X;
// without a pred, X becomes the parent's or the head's first node.
void GeListNode::linkBetween(GeListNode* parent, GeListHead* head, GeListNode* pred, GeListNode* next) {
  m_up = parent;
  m_head = parent ? nullptr : head;
  m_pred = pred;
  m_next = next;
  if (pred) {
    pred->m_next = this;
  } else if (parent) {
    parent->m_down = this;
  } else if (head) {
    head->m_first = this;
  }
  if (next) {
    next->m_pred = this;
  }
  if (parent) {
    parent->markChanged(kDirtyChildren);
  } else if (head && head->GetOwner()) {
    head->GetOwner()->markChanged(head->m_ownerDirtyKind);
  }
}

Bool GeListNode::InsertBefore(GeListNode* next) {
  if (next == nullptr || next == this || !next->isInserted() ||
      !canInsertAt(next->m_up, next->m_up ? nullptr : next->m_head, "InsertBefore")) {
    return false;
  }
  // The arguments are read before the call rewires next, so its former pred becomes this node's
  // pred.
  linkBetween(next->m_up, next->m_head, next->m_pred, next);
  return true;
}

Bool GeListNode::InsertAfter(GeListNode* pred) {
  if (pred == nullptr || pred == this || !pred->isInserted() ||
      !canInsertAt(pred->m_up, pred->m_up ? nullptr : pred->m_head, "InsertAfter")) {
    return false;
  }
  linkBetween(pred->m_up, pred->m_head, pred, pred->m_next);
  return true;
}

Bool GeListNode::InsertUnder(GeListNode* parent) {
  if (parent == nullptr || !canInsertAt(parent, nullptr, "InsertUnder")) {
    return false;
  }
  linkBetween(parent, nullptr, nullptr, parent->m_down);
  return true;
}

Bool GeListNode::InsertUnderLast(GeListNode* parent) {
  if (parent == nullptr || !canInsertAt(parent, nullptr, "InsertUnderLast")) {
    return false;
  }
  linkBetween(parent, nullptr, parent->GetDownLast(), nullptr);
  return true;
}

void GeListNode::Remove() {
  if (!isInserted()) {
    return;
  }
  // Kept aside because the node's own links are cleared before the parent or owner is told of the
  // change.
  GeListNode* parent = m_up;
  GeListHead* head = m_head;
  if (m_pred) {
    m_pred->m_next = m_next;
  } else if (parent) {
    parent->m_down = m_next;
  } else if (head) {
    head->m_first = m_next;
  }
  if (m_next) {
    m_next->m_pred = m_pred;
  }
  m_up = nullptr;
  m_head = nullptr;
  m_pred = nullptr;
  m_next = nullptr;
  if (parent) {
    parent->markChanged(kDirtyChildren);
  } else if (head && head->GetOwner()) {
    head->GetOwner()->markChanged(head->m_ownerDirtyKind);
  }
}

GeListHead::~GeListHead() { FlushAll(); }

// Walks the siblings, as no tail pointer is kept, so InsertLast takes time in proportion to the
// list's length.
GeListNode* GeListHead::GetLast() const {
  GeListNode* last = m_first;
  while (last != nullptr && last->m_next != nullptr) {
    last = last->m_next;
  }
  return last;
}

Bool GeListHead::InsertFirst(GeListNode* node) {
  if (node == nullptr || !node->canInsertAt(nullptr, this, "InsertFirst")) {
    return false;
  }
  node->linkBetween(nullptr, this, nullptr, m_first);
  return true;
}

Bool GeListHead::InsertLast(GeListNode* node) {
  if (node == nullptr || !node->canInsertAt(nullptr, this, "InsertLast")) {
    return false;
  }
  node->linkBetween(nullptr, this, GetLast(), nullptr);
  return true;
}

void GeListHead::FlushAll() {
  while (GeListNode* node = m_first) {
    // Remove moves m_first on to the next sibling, which is what ends the loop; the delete then
    // takes the node's subtree along.
    node->Remove();
    delete node;
  }
}

}  // namespace kvhost
