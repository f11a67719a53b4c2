#pragma once

#include <memory>
#include <vector>

#include "host/nodes/NodeData.h"
#include "host/values/String.h"

namespace kvhost {

// Host type ids (the host's numbers).
inline constexpr Int32 kTypeBaseList = 110050;  // every node is an instance of it
inline constexpr Int32 kObjectBase = 5155;      // every object
inline constexpr Int32 kObjectPolygon = 5100;
inline constexpr Int32 kObjectLight = 5102;
inline constexpr Int32 kObjectCamera = 5103;
inline constexpr Int32 kObjectBackground = 5122;
inline constexpr Int32 kObjectInstance = 5126;
inline constexpr Int32 kObjectSphere = 5160;
// Generating objects the host builds caches for; this layer knows them by id only.
inline constexpr Int32 kBuiltInGeneratorTypes[] = {5107, 5117, 5118, 5125, 5142, 1007455, 1011010, 1018544};

inline constexpr Int32 kTagPoint = 5600;
inline constexpr Int32 kTagPolygon = 5604;
inline constexpr Int32 kTagPhong = 5612;
inline constexpr Int32 kTagTexture = 5616;
inline constexpr Int32 kTagCompositing = 5637;
inline constexpr Int32 kTagUVW = 5671;
inline constexpr Int32 kTagPolygonSelection = 5673;
inline constexpr Int32 kTagNormal = 5711;

inline constexpr Int32 kMaterialStandard = 5703;

// Shaders: every shader is an instance of 5707.
inline constexpr Int32 kShaderBase = 5707;
inline constexpr Int32 kShaderColor = 5832;
inline constexpr Int32 kShaderBitmap = 5833;
inline constexpr Int32 kShaderFusion = 1011109;
inline constexpr Int32 kShaderFilter = 1011128;
// The test host's shader (ours): what it samples, and whether its render initialisation fails, are
// set by tests (TestShaderBehaviour).
inline constexpr Int32 kShaderTest = 1900010;
inline constexpr Int32 kMultipass = 300001048;

// Type ids of the document, render data and layer nodes (ours: the plug-in never asks for them by
// number).
inline constexpr Int32 kTypeDocument = 1900001;
inline constexpr Int32 kTypeRenderData = 1900002;
inline constexpr Int32 kTypeLayer = 1900003;
// The views' type (ours).
inline constexpr Int32 kTypeView = 1900004;

// The host's application id under which it keeps a node's own unique id.
inline constexpr Int32 kAppIdHostUniqueId = 200000219;

// Object bits.
inline constexpr UInt32 kBitControlObject = 0x200;

// Dirty kinds (masks of GetDirty and IsDirty); kDirtyAll covers every kind.
inline constexpr Int32 kDirtyMatrix = 2;
inline constexpr Int32 kDirtyData = 4;
inline constexpr Int32 kDirtySelect = 8;
inline constexpr Int32 kDirtyCache = 16;
inline constexpr Int32 kDirtyChildren = 32;
inline constexpr Int32 kDirtyDescription = 64;
inline constexpr Int32 kDirtyAll = -1;

// Copy flags of GetClone that this layer reads.
inline constexpr Int32 kCopyIdentMarker = 0x1;    // the copy keeps the marker (else it has none)
inline constexpr Int32 kCopyNoHierarchy = 0x4;    // children are not copied
inline constexpr Int32 kCopyDocument = 0x400;
inline constexpr Int32 kCopyNoTags = 0x20000;     // tags are not copied (point and polygon data are)

// What kind of node a type makes; nodes of one kind share lists.
enum class NodeKind {
  Object,
  Tag,
  Material,
  Shader,
  VideoPost,
  Multipass,
  Layer,
  RenderData,
  SceneHook,
  Document,
  PreferencePage,  // a page of the host's preferences that a plug-in registered
  View,            // a view of a document (the draw layer makes them, not the factory)
};

// One node type: its id, kind, name and the types it is also an instance of. Built-in types are
// known from the start; plug-in types are registered (the plug-in interface does so at
// registration) with the allocator of their plug-in data and the name of their description
// resource. A node of a type nobody registered can still be made by a fixture; it gets a
// description of its own with the name "Unregistered " and the id, and no plug-in data.
struct NodeTypeInfo {
  Int32 id = 0;
  NodeKind kind = NodeKind::Object;
  String name;
  std::vector<Int32> bases;  // besides the type itself and 110050
  bool registered = false;
  NodeDataAllocator allocator = nullptr;
  String descriptionName;

  bool isInstanceOf(Int32 type) const;
};

// The host's table of node types. Built-in types and their names (ours):
//   objects (instances of 5155): 5100 "Polygon", 5102 "Light", 5103 "Camera", 5122 "Background",
//     5126 "Instance", 5160 "Sphere", and the generators 5107, 5117, 5118, 5125, 5142, 1007455,
//     1011010, 1018544 named "Generator " and their id;
//   tags: 5600 "Points", 5604 "Polygons", 5612 "Phong", 5616 "Texture", 5637 "Compositing",
//     5671 "UVW", 5673 "Polygon Selection", 5711 "Normal";
//   material 5703 "Material"; shaders (instances of 5707): 5832 "Color", 5833 "Bitmap", 1011109
//     "Fusion", 1011128 "Filter", 1900010 "Test Shader"; multipass 300001048 "Multipass"; the document, render data, layer and
//     view under their ids above as "Document", "Render Settings", "Layer", "View".
class NodeTypes {
public:
  // The description of a known type, none for a type nobody registered.
  static std::shared_ptr<const NodeTypeInfo> find(Int32 type);
  // A known type's description, or a new one for a type nobody registered (of the given kind, its
  // bases as given; objects always count as instances of 5155, shaders of 5707).
  static std::shared_ptr<const NodeTypeInfo> describe(Int32 type, NodeKind kind, const std::vector<Int32>& bases = {});
  // Registers a plug-in type (replacing an earlier registration of the id); false for id 0 or a
  // built-in id.
  static bool registerType(Int32 type, NodeKind kind, const String& name, const std::vector<Int32>& bases = {},
                           NodeDataAllocator allocator = nullptr, const String& descriptionName = {});
  // The registered plug-in types of a kind, in the order of their registration.
  static std::vector<std::shared_ptr<const NodeTypeInfo>> registeredOfKind(NodeKind kind);
  // Forgets every registered plug-in type; the built-in ones stay.
  static void resetRegistrations();
};

}  // namespace kvhost
