#pragma once

#include <memory>

#include "host/nodes/NodeTypes.h"

namespace kvhost {

class BaseList2D;

// Makes the node of a type's class: objects of polygon type (or deriving from it) are
// PolygonObject, cameras CameraObject, instances InstanceObject; point, polygon, UVW and normal tags
// are variable tags, texture and polygon-selection tags have classes of their own; every other type
// gets its kind's base class. No registration check: the host's Alloc functions check first,
// fixtures make any type.
class NodeFactory {
public:
  static BaseList2D* create(std::shared_ptr<const NodeTypeInfo> type);
};

}  // namespace kvhost
