#pragma once

// What the standalone program hands its engine: the GLFW window, the real scene API, the renderer
// with its exporter, presenter and output composer, and the frame presentation. Main thread.
//
// TODO: the frame presentation is a stand-in that clears the window to the background grey until
// the engine's own presentation of the renderer's frame exists; the engine sees only its
// interface, so the real one replaces it here.

#include "engine/PrydenEngine.h"

namespace pryden::shared {
class RenderRequestBroker;
}

namespace pryden {

// The broker must outlive the engine the parts are given to.
EngineComponents makeStandaloneEngineComponents(shared::RenderRequestBroker& broker);

}  // namespace pryden
