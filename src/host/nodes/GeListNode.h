#pragma once

#include "host/nodes/C4DAtom.h"

namespace kvhost {

class BaseDocument;
class BaseList2D;
class GeListHead;

// A node of one of the host's trees: objects, tags of an object, materials, layers, render data,
// video posts, multipasses, shaders. A node's place is its parent (GetUp) and its siblings; the
// top-level nodes of a tree hang under a list head (GeListHead) that belongs to the node owning the
// tree (a document, an object for its tags, a render data for its video posts).
//
// Insertion hands the node over to the tree and is refused (false, logged) when the node is already
// in a tree, when the place is of another kind of node (a tag among objects), or when the node would
// end up below itself.
class GeListNode : public C4DAtom {
public:
  ~GeListNode() override;

  GeListNode* GetNext() const { return m_next; }
  GeListNode* GetPred() const { return m_pred; }
  GeListNode* GetUp() const { return m_up; }
  GeListNode* GetDown() const { return m_down; }
  GeListNode* GetDownLast() const;

  Bool InsertBefore(GeListNode* next);
  Bool InsertAfter(GeListNode* pred);
  Bool InsertUnder(GeListNode* parent);      // as the first child
  Bool InsertUnderLast(GeListNode* parent);  // as the last child
  // Takes the node out of its tree (with its children); the caller owns it again. Nothing happens
  // for a node that is in no tree.
  void Remove();

  // The head of the tree the node lies in, none when it lies in no list (a removed node, a node
  // inside a cache).
  GeListHead* GetListHead() const;
  // The document the node belongs to, through its tree's owners; none when it belongs to none.
  BaseDocument* GetDocument() const;

  // Ours: the node that owns this node's tree (list head owner, or for a cache the generator).
  virtual BaseList2D* treeOwner() const;
  // Ours: whether the node lies in some tree (under a parent or a head).
  bool isInserted() const { return m_up != nullptr || m_head != nullptr; }

protected:
  using C4DAtom::C4DAtom;
  C4DAtom* dirtyParent() const override;

private:
  friend class GeListHead;

  // Checks a place for this node; logs and answers false when it is refused.
  bool canInsertAt(const GeListNode* parent, const GeListHead* head, const char* operation) const;
  void linkBetween(GeListNode* parent, GeListHead* head, GeListNode* pred, GeListNode* next);
  GeListNode* top() const;

  GeListNode* m_up = nullptr;
  GeListNode* m_down = nullptr;
  GeListNode* m_next = nullptr;
  GeListNode* m_pred = nullptr;
  GeListHead* m_head = nullptr;  // set on top-level nodes only
};

// The head of a tree: its first top-level node and the node that owns the tree. It owns the nodes
// inserted under it and frees them when it goes.
class GeListHead {
public:
  // `ownerDirtyKind` is what an insertion or removal counts as on the owner: a change of its
  // children for most trees, a data change for an object's tags.
  GeListHead(BaseList2D* owner, NodeKind kind, Int32 ownerDirtyKind = kDirtyChildren)
      : m_owner(owner), m_kind(kind), m_ownerDirtyKind(ownerDirtyKind) {}
  ~GeListHead();
  GeListHead(const GeListHead&) = delete;
  GeListHead& operator=(const GeListHead&) = delete;

  GeListNode* GetFirst() const { return m_first; }
  GeListNode* GetLast() const;
  Bool InsertFirst(GeListNode* node);
  Bool InsertLast(GeListNode* node);
  // Frees every node of the tree.
  void FlushAll();

  BaseList2D* GetOwner() const { return m_owner; }
  NodeKind kind() const { return m_kind; }

private:
  friend class GeListNode;

  BaseList2D* m_owner;
  NodeKind m_kind;
  Int32 m_ownerDirtyKind;
  GeListNode* m_first = nullptr;
};

}  // namespace kvhost
