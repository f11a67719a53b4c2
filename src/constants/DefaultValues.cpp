/*
 * Supplies the default objects, process id and title ids through accessors. The objects are
 * function-local statics, built once on the first call even with several threads, and callers
 * share them by const reference.
 */
#include "constants/DefaultValues.h"

#include <unistd.h>

#include "scenemodel/MaterialAssignmentSettings.h"

#ifndef KALVO_ANALYTICS_DEV_TITLE_ID
// Must expand to a string literal, which the code below turns into a string_view.
#define KALVO_ANALYTICS_DEV_TITLE_ID ""
#endif

namespace pryden::defaults {

namespace {
// Taken during static initialisation so every later reader sees the same value.
const std::uint32_t startProcessId = static_cast<std::uint32_t>(::getpid());
}  // namespace

const shared::MaterialAssignmentSettings& defaultMaterialAssignment() {
  static const shared::MaterialAssignmentSettings assignment;
  return assignment;
}

const std::vector<shared::RenderTargetId>& defaultRenderTargets() {
  static const std::vector<shared::RenderTargetId> targets{shared::RenderTargetId{1, 0}};
  return targets;
}

// A forked child still gets its parent's id, since the value is stored.
std::uint32_t processId() { return startProcessId; }

const std::vector<std::string>& developmentTitleIds() {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> list;
    if (std::string_view(KALVO_ANALYTICS_DEV_TITLE_ID).size() > 0) {
      list.emplace_back(KALVO_ANALYTICS_DEV_TITLE_ID);
    }
    return list;
  }();
  return ids;
}

}  // namespace pryden::defaults
