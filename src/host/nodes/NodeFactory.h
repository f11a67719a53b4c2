#pragma once

#include <memory>

#include "host/nodes/NodeTypes.h"

namespace kvhost {

class BaseList2D;

// Makes the node of a type's class: objects of polygon type (or deriving from it) are
// PolygonObject, cameras CameraObject, instances InstanceObject; point, polygon, UVW and normal tags
// are variable tags, texture and polygon-selection tags have classes of their own; every other type
// gets its kind's base class. Views are made by the draw layer (BaseDraw); the factory makes none.
class NodeFactory {
public:
  // The bare node, without plug-in data and without any check: undo snapshots and the first step of
  // the other two.
  static BaseList2D* create(std::shared_ptr<const NodeTypeInfo> type);
  // The host's allocation (every Alloc goes through it): none, logged with `operation`, for a type
  // nobody registered, a type of another kind, a type whose allocation the host was told to refuse,
  // or a plug-in type whose data cannot be made or whose Init refuses.
  static BaseList2D* allocate(Int32 type, NodeKind kind, const char* operation);
  // A node of any type, registered or not, as fixtures and the document file make them; a
  // registered plug-in type gets its plug-in data (none when that fails, logged).
  static BaseList2D* make(std::shared_ptr<const NodeTypeInfo> type);
  // Gives `node` the plug-in data of its type (nothing for a type without an allocator) and runs its
  // Init; false, logged, when the allocator gives none or Init refuses (the node keeps no data).
  static bool attachPluginData(BaseList2D& node);
};

}  // namespace kvhost
