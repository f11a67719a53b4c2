/*
 * Turns a type description into a live node in stages. The checked entry looks the type id up in
 * the type table, tests its kind and the host's refusal list, then hands the description to the
 * unchecked path. That path picks the C++ class, builds the bare node, and attaches and
 * initialises the plug-in data if the type has an allocator. The node stays in a smart pointer
 * until the last stage succeeds, so a caller gets either a complete node it must own or null.
 */
#include "host/nodes/NodeFactory.h"

#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/BaseSceneHook.h"
#include "host/nodes/BaseShader.h"
#include "host/nodes/CameraObject.h"
#include "host/nodes/InstanceObject.h"
#include "host/nodes/LayerObject.h"
#include "host/nodes/Material.h"
#include "host/nodes/PolygonObject.h"
#include "host/nodes/RenderData.h"
#include "host/nodes/SelectionTag.h"
#include "host/nodes/TextureTag.h"
#include "host/nodes/PreferenceNode.h"
#include "host/nodes/VariableTag.h"
#include "host/HostState.h"
#include "logging/Log.h"

namespace kvhost {

// The class follows from the kind first and then from the type's ancestry. `info` refers into what
// `type` points to, so `type` is moved only in the return statements, once the tests on `info` are
// done.
BaseList2D* NodeFactory::create(std::shared_ptr<const NodeTypeInfo> type) {
  if (!type) {
    return nullptr;
  }
  const NodeTypeInfo& info = *type;
  switch (info.kind) {
    case NodeKind::Object:
      // isInstanceOf also accepts derived types: a plug-in object registered with 5100 among its
      // bases becomes a PolygonObject here, not a plain BaseObject.
      if (info.isInstanceOf(kObjectPolygon)) return new PolygonObject(std::move(type));
      if (info.isInstanceOf(kObjectCamera)) return new CameraObject(std::move(type));
      if (info.isInstanceOf(kObjectInstance)) return new InstanceObject(std::move(type));
      return new BaseObject(std::move(type));
    case NodeKind::Tag:
      if (info.isInstanceOf(kTagUVW)) return new UVWTag(std::move(type));
      // A non-zero element size marks a tag that stores an array. The UVW test must stay ahead of
      // this one, so that those tags get their own class.
      if (VariableTag::elementSizeOf(info.id) != 0) return new VariableTag(std::move(type));
      if (info.isInstanceOf(kTagTexture)) return new TextureTag(std::move(type));
      if (info.isInstanceOf(kTagPolygonSelection)) return new SelectionTag(std::move(type));
      return new BaseTag(std::move(type));
    case NodeKind::Material:
      // This compares the id itself, not the ancestry, so a plug-in material that lists 5703 as a
      // base still becomes a BaseMaterial.
      if (info.id == kMaterialStandard) return new Material(std::move(type));
      return new BaseMaterial(std::move(type));
    case NodeKind::Shader: return new BaseShader(std::move(type));
    case NodeKind::VideoPost: return new BaseVideoPost(std::move(type));
    case NodeKind::Multipass: return new MultipassObject(std::move(type));
    case NodeKind::Layer: return new LayerObject(std::move(type));
    case NodeKind::RenderData: return new RenderData(std::move(type));
    case NodeKind::SceneHook: return new BaseSceneHook(std::move(type));
    case NodeKind::Document: return new BaseDocument(std::move(type));
    case NodeKind::PreferencePage: return new PreferenceNode(std::move(type));
    case NodeKind::View: return nullptr;  // views belong to the draw layer and are not copied
  }
  return nullptr;
}

namespace {

const char* kindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Object: return "object";
    case NodeKind::Tag: return "tag";
    case NodeKind::Material: return "material";
    case NodeKind::Shader: return "shader";
    case NodeKind::VideoPost: return "video post";
    case NodeKind::Multipass: return "multipass";
    case NodeKind::Layer: return "layer";
    case NodeKind::RenderData: return "render data";
    case NodeKind::SceneHook: return "scene hook";
    case NodeKind::Document: return "document";
    case NodeKind::PreferencePage: return "preference page";
    case NodeKind::View: return "view";
  }
  return "node";
}

}  // namespace

BaseList2D* NodeFactory::allocate(Int32 type, NodeKind kind, const char* operation) {
  auto info = NodeTypes::find(type);
  // The kind must match because callers cast the result to the class of that kind: asking for
  // 5832, a shader, as a tag ends here with null.
  if (!info || info->kind != kind) {
    LOG(WARNING) << "[Host] " << operation << ": " << type << " is no " << kindName(kind) << " type";
    return nullptr;
  }
  if (HostState::instance().isAllocationRefused(type)) {
    LOG(WARNING) << "[Host] " << operation << ": the host cannot allocate a node of type " << type;
    return nullptr;
  }
  return make(std::move(info));
}

BaseList2D* NodeFactory::make(std::shared_ptr<const NodeTypeInfo> type) {
  // Owning the node here means that it is deleted when its plug-in data cannot be attached;
  // release() passes it to the caller only on success.
  std::unique_ptr<BaseList2D> node(create(std::move(type)));
  if (!node || !attachPluginData(*node)) {
    return nullptr;
  }
  return node.release();
}

bool NodeFactory::attachPluginData(BaseList2D& node) {
  const NodeDataAllocator allocator = node.typeInfo().allocator;
  if (allocator == nullptr) {
    return true;
  }
  std::unique_ptr<NodeData> data(allocator());
  if (!data) {
    LOG(WARNING) << "[Host] the allocator of type " << node.GetType() << " gave no plug-in data";
    return false;
  }
  // Ownership moves to the node before Init runs, so the raw pointer is kept to make the call.
  // Init therefore sees a node that already holds its data.
  NodeData* plugin = data.get();
  node.setNodeData(std::move(data));
  if (!plugin->Init(&node)) {
    LOG(WARNING) << "[Host] the plug-in data of type " << node.GetType() << " refused its Init";
    // Removes the refused data, so a caller that keeps the node, unlike make, has one without
    // plug-in data.
    node.setNodeData(nullptr);
    return false;
  }
  return true;
}

}  // namespace kvhost
