#pragma once

#include "host/nodes/BaseList2D.h"

namespace kvhost {

// A scene hook of a document: a node whose type is the hook's plug-in id, carrying the plug-in's
// data (GetNodeData, a SceneHookData for a registered hook). Every document gets one per registered
// hook (BaseDocument::attachRegisteredSceneHooks) and frees them with itself; a fixture may attach
// one of any id (BaseDocument::attachSceneHook).
class BaseSceneHook : public BaseList2D {
public:
  BaseSceneHook* GetNext() const { return static_cast<BaseSceneHook*>(BaseList2D::GetNext()); }

protected:
  friend class NodeFactory;
  using BaseList2D::BaseList2D;
};

}  // namespace kvhost
