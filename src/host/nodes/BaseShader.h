#pragma once

#include "host/nodes/BaseList2D.h"

namespace kvhost {

// The host's shader: a node of its own type with a container, kept in the shader list of the node
// it belongs to (a material, a tag, another shader). Shaders have no behaviour in this layer.
class BaseShader : public BaseList2D {
public:
  // A shader of a registered type; none (logged) for any other.
  static BaseShader* Alloc(Int32 type);
  static void Free(BaseShader*& shader);

  BaseShader* GetNext() const { return static_cast<BaseShader*>(BaseList2D::GetNext()); }
  BaseShader* GetPred() const { return static_cast<BaseShader*>(BaseList2D::GetPred()); }
  BaseShader* GetDown() const { return static_cast<BaseShader*>(BaseList2D::GetDown()); }

protected:
  friend class NodeFactory;
  using BaseList2D::BaseList2D;
};

}  // namespace kvhost
