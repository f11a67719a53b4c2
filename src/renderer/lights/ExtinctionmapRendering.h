#pragma once

namespace pryden {

class IMediaScene;
class IVolumetricLightingProvider;
struct RenderDebugSettings;

// The frame's "render extinctionmaps" step, once per frame after the light buffers: nothing unless
// the volumetrics are enabled for the scene; otherwise, for every light that is enabled, lights
// diffuse, specular or volumetric light, has extinction on and holds a map, re-arms the map when
// "Render Extinctionmaps Continuous" is on and renders it while it needs an update. Render thread
// only.
void renderExtinctionmaps(const IVolumetricLightingProvider& provider, IMediaScene& scene,
                          const RenderDebugSettings& debug);

}  // namespace pryden
