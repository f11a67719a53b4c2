#pragma once

namespace quillo::cg {
class Camera;
}

namespace pryden {

class ILightBufferScene;
class ILightShaderLibrary;
struct ShadowDebugSettings;

// The frame's "Render Shadowmaps" step. Takes a pending "Render Shadowmaps Once" (clears it), then
// for every light that is enabled, visible, lights with shadows or casts volumetric light, and
// holds a shadow map: places a directional light's shadow camera for the view, marks the map for
// rendering when the one-off request was pending or "Render Shadowmaps Continuous" is on, and
// renders it while it is marked (a map clears its mark when it rendered). Render thread only.
void renderShadowmaps(ILightBufferScene& scene, ILightShaderLibrary& shaders, ShadowDebugSettings& debug,
                      const quillo::cg::Camera& viewCamera);

}  // namespace pryden
