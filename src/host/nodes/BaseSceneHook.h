#pragma once

#include "host/nodes/BaseList2D.h"

namespace kvhost {

// A scene hook of a document: a node whose type is the hook's plug-in id, carrying the plug-in's
// data (GetNodeData). Here a fixture attaches one (BaseDocument::attachSceneHook); making one per
// document for every registered hook belongs to the plug-in interface.
class BaseSceneHook : public BaseList2D {
public:
  BaseSceneHook* GetNext() const { return static_cast<BaseSceneHook*>(BaseList2D::GetNext()); }

protected:
  friend class NodeFactory;
  using BaseList2D::BaseList2D;
};

}  // namespace kvhost
