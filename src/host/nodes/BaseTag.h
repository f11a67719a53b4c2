#pragma once

#include "host/nodes/BaseList2D.h"

namespace kvhost {

class BaseObject;

// The host's tag: a node in the tag list of one object.
class BaseTag : public BaseList2D {
public:
  // A tag of a built-in or registered tag type; none (logged) for any other.
  static BaseTag* Alloc(Int32 type);
  static void Free(BaseTag*& tag);

  BaseTag* GetNext() const { return static_cast<BaseTag*>(BaseList2D::GetNext()); }
  BaseTag* GetPred() const { return static_cast<BaseTag*>(BaseList2D::GetPred()); }
  // The object that carries the tag; none for a tag on no object.
  BaseObject* GetObject() const;

protected:
  friend class NodeFactory;
  using BaseList2D::BaseList2D;
};

}  // namespace kvhost
