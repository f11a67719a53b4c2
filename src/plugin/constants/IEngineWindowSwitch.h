#pragma once

#include <memory>

namespace pryden {

// Shows or hides the window of the engine that runs inside the plug-in: the viewport room's
// presenter keeps the flag its render thread follows (created when there is none yet). The tracked
// parameter 40020 tells it each value it loads or is set to. Until the viewport room installs it,
// the parameter keeps its value as a plain flag, and the first change of the empty period logs the
// error of the empty slot "IEngineWindowSwitch". Host main thread.
class IEngineWindowSwitch {
public:
  virtual ~IEngineWindowSwitch() = default;
  virtual void setEngineWindowShown(bool shown) = 0;
};

// The install slot "IEngineWindowSwitch" (installed by the viewport room); safe on any thread.
namespace EngineWindowSwitch {
// The installed switch, or one that does nothing (the use of the empty slot noted); never none.
std::shared_ptr<IEngineWindowSwitch> get();
// None empties the slot.
void install(std::shared_ptr<IEngineWindowSwitch> engineWindow);
}  // namespace EngineWindowSwitch

}  // namespace pryden
