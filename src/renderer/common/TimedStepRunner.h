#pragma once

#include <functional>
#include <string>

namespace pryden {

// Runs a named, nested timed pass (the renderer's timed scopes): the name, then the work.
using TimedStepRunner = std::function<void(const std::string&, const std::function<void()>&)>;

// The work as a timed step of that name when a runner is given, else plainly.
inline void runTimedStep(const TimedStepRunner& runStep, const std::string& name, const std::function<void()>& body) {
  if (runStep) {
    runStep(name, body);
  } else {
    body();
  }
}

}  // namespace pryden
