#include "host/nodes/SceneHookData.h"

namespace kvhost {

// The key function (see NodeData.cpp).
SceneHookData::~SceneHookData() = default;

}  // namespace kvhost
