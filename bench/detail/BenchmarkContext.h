#pragma once

// The hidden GLFW window with an OpenGL 4.5 core context that the GPU benchmarks draw in, made once
// per program, and the source tree as the data root (shaders, example scenes). Needs an X display.

#include <filesystem>

#include "base/data/Folders.h"
#include "engine/OfflineFrame.h"

namespace kalvo::bench {

// False when no context could be made (no display, no 4.5 core context, GLEW failed).
inline bool makeBenchmarkContext(const char* title) {
  if (!pryden::makeHiddenGlContext(title)) {
    return false;
  }
  quillo::data::setDataRoot(std::filesystem::path(KALVO_SOURCE_DIR));
  return true;
}

}  // namespace kalvo::bench
