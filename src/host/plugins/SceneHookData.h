#pragma once

#include "host/nodes/NodeData.h"

namespace kvhost {

// The plug-in data of a scene hook (RegisterSceneHook): one per document; its evaluation calls come with the scene-hook layer.
class SceneHookData : public NodeData {
public:
  ~SceneHookData() override;
};

}  // namespace kvhost
