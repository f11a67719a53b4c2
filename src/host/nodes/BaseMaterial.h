#pragma once

#include <vector>

#include "host/nodes/BaseList2D.h"

namespace kvhost {

class TextureTag;

// The host's material: the standard material (5703) or one of a registered plug-in type, a node
// with its container in the document's material list.
class BaseMaterial : public BaseList2D {
public:
  // A material of the standard type or a registered material type; none (logged) for any other.
  static BaseMaterial* Alloc(Int32 type);
  static void Free(BaseMaterial*& material);

  BaseMaterial* GetNext() const { return static_cast<BaseMaterial*>(BaseList2D::GetNext()); }
  BaseMaterial* GetPred() const { return static_cast<BaseMaterial*>(BaseList2D::GetPred()); }

  // The texture tags that use this material (name ours): the tags of the document's objects, in
  // document order, whose material is this one. Empty for a material in no document.
  std::vector<TextureTag*> GetTextureTags() const;

protected:
  friend class NodeFactory;
  using BaseList2D::BaseList2D;
};

}  // namespace kvhost
