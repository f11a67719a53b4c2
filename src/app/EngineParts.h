#pragma once

// What the standalone program hands its engine: the GLFW window, the real scene API, the renderer
// with its exporter, presenter and output composer, and the frame presentation that drives them.
// Main thread.

#include <functional>

#include "engine/PrydenEngine.h"

namespace pryden::shared {
class RenderRequestBroker;
}

namespace pryden {

struct StandaloneEngineParts {
  EngineComponents components;
  // Called once with the engine the components went into, before it initialises: the frame
  // presentation reads the engine's cameras, scene and render mode. May be empty.
  std::function<void(PrydenEngine&)> bindEngine;
};

// The broker must outlive the engine the parts are given to.
StandaloneEngineParts makeStandaloneEngineParts(shared::RenderRequestBroker& broker);

}  // namespace pryden
