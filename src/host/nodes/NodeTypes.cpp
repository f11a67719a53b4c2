/*
 * Keeps the table that maps type ids to shared, read-only descriptions, split into a fixed
 * built-in part and a part that registration changes at run time. Lookups try the built-in part
 * first and then the registered one under a shared lock; registering and resetting take the lock
 * exclusively. Descriptions are handed out as shared pointers, so one that a caller holds outlives
 * its replacement or removal from the table.
 */
#include "host/nodes/NodeTypes.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace kvhost {
namespace {

// Adds the implied base when the caller left it out: a plug-in object with bases {5100} ends with
// {5100, 5155}, and type 5832 with {5707}. The base type itself is exempt, so it does not list
// itself.
std::shared_ptr<NodeTypeInfo> make(Int32 id, NodeKind kind, const String& name, std::vector<Int32> bases,
                                         bool registered) {
  if (kind == NodeKind::Object && id != kObjectBase &&
      std::find(bases.begin(), bases.end(), kObjectBase) == bases.end()) {
    bases.push_back(kObjectBase);
  }
  if (kind == NodeKind::Shader && id != kShaderBase &&
      std::find(bases.begin(), bases.end(), kShaderBase) == bases.end()) {
    bases.push_back(kShaderBase);
  }
  auto info = std::make_shared<NodeTypeInfo>();
  info->id = id;
  info->kind = kind;
  info->name = name;
  info->bases = std::move(bases);
  info->registered = registered;
  return info;
}

std::map<Int32, std::shared_ptr<const NodeTypeInfo>> builtInTypes() {
  std::map<Int32, std::shared_ptr<const NodeTypeInfo>> types;
  // Built-in entries get no allocator, which is why attaching plug-in data to such a node succeeds
  // without doing anything.
  const auto add = [&](Int32 id, NodeKind kind, const char* name) { types[id] = make(id, kind, name, {}, true); };
  add(kObjectPolygon, NodeKind::Object, "Polygon");
  add(kObjectLight, NodeKind::Object, "Light");
  add(kObjectCamera, NodeKind::Object, "Camera");
  add(kObjectBackground, NodeKind::Object, "Background");
  add(kObjectInstance, NodeKind::Object, "Instance");
  add(kObjectSphere, NodeKind::Object, "Sphere");
  for (Int32 id : kBuiltInGeneratorTypes) {
    types[id] = make(id, NodeKind::Object, String("Generator ") + String::IntToString(id), {}, true);
  }
  add(kTagPoint, NodeKind::Tag, "Points");
  add(kTagPolygon, NodeKind::Tag, "Polygons");
  add(kTagPhong, NodeKind::Tag, "Phong");
  add(kTagTexture, NodeKind::Tag, "Texture");
  add(kTagCompositing, NodeKind::Tag, "Compositing");
  add(kTagUVW, NodeKind::Tag, "UVW");
  add(kTagPolygonSelection, NodeKind::Tag, "Polygon Selection");
  add(kTagNormal, NodeKind::Tag, "Normal");
  add(kMaterialStandard, NodeKind::Material, "Material");
  add(kShaderColor, NodeKind::Shader, "Color");
  add(kShaderBitmap, NodeKind::Shader, "Bitmap");
  add(kShaderFusion, NodeKind::Shader, "Fusion");
  add(kShaderFilter, NodeKind::Shader, "Filter");
  add(kShaderTest, NodeKind::Shader, "Test Shader");
  add(kMultipass, NodeKind::Multipass, "Multipass");
  add(kTypeDocument, NodeKind::Document, "Document");
  add(kTypeRenderData, NodeKind::RenderData, "Render Settings");
  add(kTypeLayer, NodeKind::Layer, "Layer");
  add(kTypeView, NodeKind::View, "View");
  return types;
}

// The mutex guards `registered` and `registrationOrder`, which must hold the same ids. `builtIn`
// is const and filled during construction, so it is read without the lock.
struct Table {
  std::shared_mutex mutex;
  const std::map<Int32, std::shared_ptr<const NodeTypeInfo>> builtIn = builtInTypes();
  std::map<Int32, std::shared_ptr<const NodeTypeInfo>> registered;
  std::vector<Int32> registrationOrder;
};

// A function-local static is built on first use, and the language makes that initialisation
// thread-safe.
Table& table() {
  static Table instance;
  return instance;
}

}  // namespace

// Only the listed bases are searched; the bases of a base are not followed. A type that derives
// from another must list each ancestor that should match, apart from 110050 and the base that its
// kind adds.
bool NodeTypeInfo::isInstanceOf(Int32 type) const {
  return type == kTypeBaseList || type == id || std::find(bases.begin(), bases.end(), type) != bases.end();
}

std::shared_ptr<const NodeTypeInfo> NodeTypes::find(Int32 type) {
  Table& t = table();
  if (const auto it = t.builtIn.find(type); it != t.builtIn.end()) {
    return it->second;
  }
  std::shared_lock lock(t.mutex);
  const auto it = t.registered.find(type);
  // The shared pointer is copied while the lock is held, so the description stays alive if the
  // entry is replaced right afterwards.
  return it == t.registered.end() ? nullptr : it->second;
}

std::shared_ptr<const NodeTypeInfo> NodeTypes::describe(Int32 type, NodeKind kind, const std::vector<Int32>& bases) {
  // A known type wins over the arguments: `kind` and `bases` are ignored for it. For an unknown
  // type the new description is not stored, so two calls give two separate objects.
  if (auto known = find(type)) {
    return known;
  }
  return make(type, kind, String("Unregistered ") + String::IntToString(type), bases, false);
}

bool NodeTypes::registerType(Int32 type, NodeKind kind, const String& name, const std::vector<Int32>& bases,
                             NodeDataAllocator allocator, const String& descriptionName) {
  Table& t = table();
  // A built-in id is refused because find looks there first and would hide the registration.
  if (type == 0 || t.builtIn.count(type) != 0) {
    return false;
  }
  // The description is completed before the lock is taken and the entry published; from then on
  // readers see it as const.
  auto info = make(type, kind, name, bases, true);
  info->allocator = allocator;
  info->descriptionName = descriptionName;
  std::unique_lock lock(t.mutex);
  t.registered[type] = std::move(info);
  // Dropping the old position keeps each id in the list once and moves a repeated registration to
  // the end: after 1, 2, 3, registering 1 again gives 2, 3, 1.
  std::erase(t.registrationOrder, type);
  t.registrationOrder.push_back(type);
  return true;
}

std::vector<std::shared_ptr<const NodeTypeInfo>> NodeTypes::registeredOfKind(NodeKind kind) {
  Table& t = table();
  std::shared_lock lock(t.mutex);
  std::vector<std::shared_ptr<const NodeTypeInfo>> types;
  for (Int32 id : t.registrationOrder) {
    // at() finds every id of the order list, because both containers change together under the
    // exclusive lock.
    const auto& info = t.registered.at(id);
    if (info->kind == kind) {
      types.push_back(info);
    }
  }
  return types;
}

void NodeTypes::resetRegistrations() {
  Table& t = table();
  std::unique_lock lock(t.mutex);
  t.registered.clear();
  t.registrationOrder.clear();
}

}  // namespace kvhost
