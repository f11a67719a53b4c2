#include "host/nodes/NodeFactory.h"

#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/BaseSceneHook.h"
#include "host/nodes/BaseShader.h"
#include "host/nodes/CameraObject.h"
#include "host/nodes/InstanceObject.h"
#include "host/nodes/LayerObject.h"
#include "host/nodes/PolygonObject.h"
#include "host/nodes/RenderData.h"
#include "host/nodes/SelectionTag.h"
#include "host/nodes/TextureTag.h"
#include "host/nodes/VariableTag.h"

namespace kvhost {

BaseList2D* NodeFactory::create(std::shared_ptr<const NodeTypeInfo> type) {
  if (!type) {
    return nullptr;
  }
  const NodeTypeInfo& info = *type;
  switch (info.kind) {
    case NodeKind::Object:
      if (info.isInstanceOf(kObjectPolygon)) return new PolygonObject(std::move(type));
      if (info.isInstanceOf(kObjectCamera)) return new CameraObject(std::move(type));
      if (info.isInstanceOf(kObjectInstance)) return new InstanceObject(std::move(type));
      return new BaseObject(std::move(type));
    case NodeKind::Tag:
      if (info.isInstanceOf(kTagUVW)) return new UVWTag(std::move(type));
      if (VariableTag::elementSizeOf(info.id) != 0) return new VariableTag(std::move(type));
      if (info.isInstanceOf(kTagTexture)) return new TextureTag(std::move(type));
      if (info.isInstanceOf(kTagPolygonSelection)) return new SelectionTag(std::move(type));
      return new BaseTag(std::move(type));
    case NodeKind::Material: return new BaseMaterial(std::move(type));
    case NodeKind::Shader: return new BaseShader(std::move(type));
    case NodeKind::VideoPost: return new BaseVideoPost(std::move(type));
    case NodeKind::Multipass: return new MultipassObject(std::move(type));
    case NodeKind::Layer: return new LayerObject(std::move(type));
    case NodeKind::RenderData: return new RenderData(std::move(type));
    case NodeKind::SceneHook: return new BaseSceneHook(std::move(type));
    case NodeKind::Document: return new BaseDocument(std::move(type));
  }
  return nullptr;
}

}  // namespace kvhost
