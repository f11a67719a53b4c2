/*
 * Finds the scene hook of a document through an installable lookup, so that parsing depends only
 * on the ISceneHookAccess interface. findSceneHookAccess asks the slot for the lookup and can then
 * step from a copied hook to its source.
 */
#include "plugin/parsing/ISceneHookAccess.h"

#include <utility>

#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseSceneHook.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/core/InstallSlot.h"

namespace pryden {

namespace {

InstallSlot<ISceneHookLookup>& slot() {
  static InstallSlot<ISceneHookLookup> installed("ISceneHookAccess", "sync");
  return installed;
}
[[maybe_unused]] const bool kSlotDeclared = (slot(), true);

class HookNodeLookup final : public ISceneHookLookup {
public:
  ISceneHookAccess* find(const kvhost::BaseDocument& document) override {
    kvhost::BaseSceneHook* node = document.FindSceneHook(kSceneHookId);
    // The cast checks at run time that the node's data implements the interface; data of another
    // type, or none, gives null.
    return node != nullptr ? dynamic_cast<ISceneHookAccess*>(node->GetNodeData()) : nullptr;
  }
};

}  // namespace

namespace SceneHookAccess {

void install(std::shared_ptr<ISceneHookLookup> lookup) { slot().install(std::move(lookup)); }

std::shared_ptr<ISceneHookLookup> hookNodeLookup() {
  // The lookup holds no state, so one shared instance serves every caller.
  static const auto lookup = std::make_shared<HookNodeLookup>();
  return lookup;
}

}  // namespace SceneHookAccess

ISceneHookAccess* findSceneHookAccess(const kvhost::BaseDocument* document, bool followCopy) {
  if (document == nullptr) {
    return nullptr;
  }
  const std::shared_ptr<ISceneHookLookup> lookup = slot().get();
  ISceneHookAccess* hook = lookup ? lookup->find(*document) : nullptr;
  if (hook != nullptr && followCopy) {
    // A copy without a known source falls through and is returned itself.
    if (ISceneHookAccess* source = hook->getCopySource()) {
      return source;
    }
  }
  return hook;
}

}  // namespace pryden
