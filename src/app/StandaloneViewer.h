#pragma once

// The program's window until the full application runs in it: the engine with the real renderer,
// fed the bundled example scene through the facade's "json" loader, interactive until the window
// closes.

#include "app/AppFolders.h"

namespace pryden {

// The scene folder below the data root that the viewer opens.
inline constexpr const char* kExampleScenePath = "data/scenes/anchor";

// Returns the process exit status: 0 after the window closed, 1 when the engine or the scene could
// not be set up (logged).
int runStandaloneViewer(const AppFolders& folders);

}  // namespace pryden
