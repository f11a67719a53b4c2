#pragma once

// One frame of a JSON scene folder rendered by the renderer's own frame (its default reverse depth,
// shadow memory, light buffers and every shading step), without a window or the engine loop: for
// the tools and tests that measure the example scene's pixels. The caller has an OpenGL 4.5 core
// context current, the data root set and the settings registry holding the engine defaults.

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pryden::shared {
struct Light;
struct RenderSettings;
}  // namespace pryden::shared

namespace pryden {

struct OfflineFrameRequest {
  std::string sceneFolder;  // an absolute path
  int width = 0;
  int height = 0;
  // Super-samples per frame; none keeps the scene's own.
  std::optional<int> samples;
  // Tone mapping off: the output holds the linear scene-referred radiance.
  bool isLinear = true;
  bool isReverseDepth = true;
  // Frames rendered; the last is returned (the temporal filters need a history, as in the window).
  int frames = 2;
  // Also the "Material Id" export of the last frame's view (each material's id colour).
  bool withMaterialIds = false;
  // Applied to the folder's render settings (after `samples` and `isLinear`) and to each light.
  std::function<void(shared::RenderSettings&)> editSettings;
  std::function<void(shared::Light&)> editLight;
};

struct OfflineFrame {
  int width = 0;
  int height = 0;
  std::vector<float> rgba;  // bottom row first
  std::set<std::string> unavailableSteps;
  // With `withMaterialIds`: the export's RGBA at the frame's size, bottom row first (empty when it
  // failed, logged), and each material's name with its colour there (black is no object).
  std::vector<float> materialIds;
  struct MaterialColour {
    std::string name;
    std::array<float, 3> colour{};
  };
  std::vector<MaterialColour> materialColours;
};

// No value (logged) when the renderer cannot be set up, the folder does not load or the frame has
// no output.
std::optional<OfflineFrame> renderOfflineFrame(const OfflineFrameRequest& request);

// A hidden GLFW window of 64 x 64 with an OpenGL 4.5 core context made current, once per program,
// for the tools and benchmarks that render without the window (GLEW initialised, GL errors
// cleared). False when none could be made (no display, no 4.5 core context, GLEW failed).
bool makeHiddenGlContext(const char* title);

}  // namespace pryden
