#pragma once

#include <functional>
#include <string>

namespace pryden {

// Runs a named, nested timed pass (the renderer's timed scopes): the name, then the work.
using TimedStepRunner = std::function<void(const std::string&, const std::function<void()>&)>;

}  // namespace pryden
