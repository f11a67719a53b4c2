#include "plugin/parsing/ISceneHookAccess.h"

#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseSceneHook.h"
#include "plugin/constants/PluginIds.h"

namespace pryden {

ISceneHookAccess* findSceneHookAccess(const kvhost::BaseDocument* document, bool followCopy) {
  if (document == nullptr) {
    return nullptr;
  }
  kvhost::BaseSceneHook* node = document->FindSceneHook(kSceneHookId);
  auto* hook = node != nullptr ? dynamic_cast<ISceneHookAccess*>(node->GetNodeData()) : nullptr;
  if (hook != nullptr && followCopy) {
    if (ISceneHookAccess* source = hook->getCopySource()) {
      return source;
    }
  }
  return hook;
}

}  // namespace pryden
