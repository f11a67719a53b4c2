/*
 * Holds the slot through which callers reach the engine window switch, with a shared do-nothing
 * switch for when it is empty, so callers need no null check.
 */
#include "plugin/constants/IEngineWindowSwitch.h"

#include <utility>

#include "plugin/core/InstallSlot.h"

namespace pryden::EngineWindowSwitch {

namespace {

class NeutralSwitch final : public IEngineWindowSwitch {
public:
  void setEngineWindowShown(bool) override {}
};

InstallSlot<IEngineWindowSwitch>& slot() {
  static InstallSlot<IEngineWindowSwitch> installed("IEngineWindowSwitch", "viewport");
  return installed;
}
// Builds the slot during static initialisation instead of at the first get or install.
[[maybe_unused]] const bool kSlotDeclared = (slot(), true);

}  // namespace

std::shared_ptr<IEngineWindowSwitch> get() {
  static const auto neutral = std::make_shared<NeutralSwitch>();
  // Held in a local so that the pointer tested is the one returned, even if another thread empties
  // the slot in between.
  std::shared_ptr<IEngineWindowSwitch> installed = slot().get();
  return installed ? installed : neutral;
}

void install(std::shared_ptr<IEngineWindowSwitch> engineWindow) { slot().install(std::move(engineWindow)); }

}  // namespace pryden::EngineWindowSwitch
