#pragma once

#include "host/nodes/NodeData.h"

namespace kvhost {

class BaseBitmap;
class BaseDocument;
class BaseMaterial;
class BaseThread;
class VolumeData;
struct InitRenderStruct;

// The plug-in data of a material type (RegisterMaterial). Besides the node calls, the host's own
// renderer and the editor call (the test host: HostRenderer, from the thread that renders):
// - GetRenderInfo once before a render: flags the host reads (0 by default);
// - InitRender before the material is used by a render, with what it renders against; any answer
//   but kInitRenderResultOk leaves the material out of the render (no CalcSurface, no FreeRender);
// - CalcSurface once per shading sample: the volume data's uvw in, its col out;
// - FreeRender after the render;
// - InitGLImage when the editor wants the material's texture: fill the bitmap (its size is the
//   texture's) for the document's colour space and linear workflow; false leaves the editor without
//   a texture.
class MaterialData : public NodeData {
public:
  ~MaterialData() override;
  virtual Int32 GetRenderInfo(BaseMaterial* /*material*/) { return 0; }
  virtual Int32 InitRender(BaseMaterial* material, const InitRenderStruct& render);
  virtual void FreeRender(BaseMaterial* /*material*/) {}
  virtual void CalcSurface(BaseMaterial* /*material*/, VolumeData* /*volume*/) {}
  virtual Bool InitGLImage(BaseMaterial* /*material*/, BaseDocument* /*document*/, BaseThread* /*thread*/,
                           BaseBitmap* /*bitmap*/, Int32 /*colorSpace*/, Bool /*linearWorkflow*/) {
    return false;
  }
};

}  // namespace kvhost
