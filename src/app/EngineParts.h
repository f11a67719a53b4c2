#pragma once

// What the standalone program hands its engine: the GLFW window, the real scene API, the renderer
// with its exporter, presenter and output composer, and the frame presentation that drives them.
// Main thread.

#include <functional>
#include <memory>

#include "engine/PrydenEngine.h"

namespace pryden::shared {
class RenderRequestBroker;
}

namespace pryden {

class IDebugDefineToggle;
class IReportedScene;

struct StandaloneEngineParts {
  EngineComponents components;
  // Called once with the engine the components went into, before it initialises: the frame
  // presentation reads the engine's cameras, scene and render mode. May be empty.
  std::function<void(PrydenEngine&)> bindEngine;
  // The renderer's light-shader debug defines, for the developer window's shadow buttons. Acts on
  // the renderer inside the components, so it may be used only while the engine they went into
  // lives (the engine's user interface keeps it). Empty when the parts have no such renderer.
  std::shared_ptr<IDebugDefineToggle> debugDefines;
  // Sets the renderer's finished-render hook (an empty one clears it): after each render request
  // it finished, the renderer's scene is handed to it. Acts on the renderer inside the components,
  // like debugDefines; a no-op when the parts have no renderer.
  std::function<void(std::function<void(const IReportedScene*)>)> setFinishedRenderHook;
};

// The broker must outlive the engine the parts are given to.
StandaloneEngineParts makeStandaloneEngineParts(shared::RenderRequestBroker& broker);

}  // namespace pryden
