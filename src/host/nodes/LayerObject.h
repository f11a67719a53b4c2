/*
 * Declares a tree node that carries a LayerData value, with navigation that hands back its
 * neighbours already typed as layers.
 */
#pragma once

#include "host/nodes/BaseList2D.h"

namespace kvhost {

// The host's layer: a named node under the document's layer root with its switches.
class LayerObject : public BaseList2D {
public:
  static LayerObject* Alloc();
  static void Free(LayerObject*& layer);

  // The unchecked downcasts in these four methods rely on a tree holding a single kind of node,
  // which insertion enforces.
  LayerObject* GetNext() const { return static_cast<LayerObject*>(BaseList2D::GetNext()); }
  LayerObject* GetPred() const { return static_cast<LayerObject*>(BaseList2D::GetPred()); }
  LayerObject* GetDown() const { return static_cast<LayerObject*>(BaseList2D::GetDown()); }
  LayerObject* GetUp() const { return static_cast<LayerObject*>(BaseList2D::GetUp()); }

  const LayerData& GetLayerData() const { return m_layerData; }
  void SetLayerData(const LayerData& data);

protected:
  friend class NodeFactory;
  using BaseList2D::BaseList2D;
  void copyOwnStateTo(BaseList2D& copy, Int32 flags) const override;

private:
  LayerData m_layerData;
};

}  // namespace kvhost
