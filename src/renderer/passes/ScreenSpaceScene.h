#pragma once

namespace quillo::gl {
class Texture;
}

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

// What the screen-space passes read of the frame's render scene: its render settings and its
// material lookup table (one RGBA32I row of five texels per material, as the G-buffer's row index
// names it). The renderer fills it from the scene each step; both pointers belong to the scene and
// live for the call only.
struct ScreenSpaceScene {
  // Null: the record's defaults.
  const shared::RenderSettings* renderSettings = nullptr;
  // Null for a scene without materials: the shaders then see no material asking for the effect.
  const quillo::gl::Texture* materialLookupTable = nullptr;
  // False when no row of the table asks for subsurface scattering: the scattering pass then draws
  // the light unscattered without its gather. True when unknown.
  bool hasSubsurfaceScattering = true;
  // The diagonal of the scene's bounds in scene units (0 when unknown): the reflections' rays reach
  // across it, however large the scene's units make it.
  float sceneExtent = 0.0f;
};

}  // namespace pryden
