#pragma once

#include <cstdint>

namespace quillo::cg {
class Camera;
}

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class IDepthPeelSource;
struct SSAODebugSettings;

// The view being rendered: its id and the render size in pixels.
struct AoViewRecord {
  std::uint32_t viewId = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What of the engine frame an AO pass reads.
struct AoFrameState {
  bool isLive = false;
  bool isHistoryReset = false;
  // The frame serves an output request: nothing accumulates across frames.
  bool isOutputRequested = false;
  std::int32_t renderMode = 3;
};

// Everything one AO render call reads besides the pass's own inputs. The references live for the
// call only.
struct AmbientOcclusionFrame {
  AoViewRecord view;
  const quillo::cg::Camera& camera;
  // The scene's render settings; null without any (the pass then uses the record's defaults).
  const shared::RenderSettings* renderSettings = nullptr;
  // The scene camera's spherical output is enabled: only the world-space shader covers it.
  bool isSphericalCamera = false;
  // The registry's SSAO developer switches (generator versions 0 "Kalvo V1", 1 "Velk").
  const SSAODebugSettings& debug;
  AoFrameState frame;
  // Depth peels of the scene, for the passes that use them; may be null.
  IDepthPeelSource* depthPeels = nullptr;
};

}  // namespace pryden
