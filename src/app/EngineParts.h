#pragma once

// What the standalone program hands its engine: the GLFW window, the real scene API, and the
// renderer side. Main thread.
//
// TODO: the renderer side here is a stand-in that clears the window to the background grey (the
// renderer object with its frame, exporter and presenter is not built yet); the engine sees only
// its interfaces, so the real objects replace these without touching the application.

#include "engine/PrydenEngine.h"

namespace pryden::shared {
class RenderRequestBroker;
}

namespace pryden {

// The broker must outlive the engine the parts are given to.
EngineComponents makeStandaloneEngineComponents(shared::RenderRequestBroker& broker);

}  // namespace pryden
