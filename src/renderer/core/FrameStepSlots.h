#pragma once

// The seam between the frame and the passes that other libraries provide: each slot is the work of
// one named step. An empty slot is a step the frame does not run; the renderer then logs once
// "<step> not available" and carries the current result on unchanged.

#include <functional>

#include "renderer/core/SampleContext.h"

namespace pryden {

struct FrameStepSlots {
  // "Lights" inside "render direct lights": every light into the bound "Light & Shadow" target.
  std::function<void(const SampleContext&)> renderLights;
  // "composite-direct-light": "Light & Shadow" and the G-buffer into "DirectLight".
  std::function<void(const SampleContext&)> compositeDirectLight;
  // "transparent-gbuffer": the transparent objects into "Transparent GBuffer".
  std::function<void(const SampleContext&)> renderTransparentObjects;
  // "indirect-light": image-based and ambient light into "IndirectLight".
  std::function<void(const SampleContext&)> renderIndirectLight;
  // "subSurfaceScattering": the diffuse light blurred under the skin into "SubSurface".
  std::function<void(const SampleContext&)> subSurfaceScattering;
  // "ssr": reflections added into "IndirectLight"; the texture is the Hi-Z visibility (may be null).
  std::function<void(const SampleContext&, const quillo::gl::Texture* visibility)> screenSpaceReflections;
  // "composite-light-pass": the sample's lit image (volumetric light composed in when asked).
  std::function<BufferPtr(const SampleContext&, bool withVolumetrics)> composeLight;
  // "Skybox" (first sample): the background of the frame.
  std::function<BufferPtr(const SampleContext&)> renderSkybox;
  // "skybox-opaque-compositing": the lit image over the background.
  std::function<BufferPtr(const SampleContext&, const BufferPtr& current, const BufferPtr& skybox)> compositeSkybox;
  // "composite-transparent-objs": the transparency layers over the image.
  std::function<BufferPtr(const SampleContext&, const BufferPtr& current)> compositeTransparentObjects;
  // "multi-sample-output-blending (+alpha)": adds the sample with its weight into "AdditiveBlend"
  // (bound by the slot) and answers the accumulated image.
  std::function<BufferPtr(const SampleContext&, const BufferPtr& current)> multiSampleBlend;
  // "gbuffer-debug-shapes": the developer shapes into the bound G-buffer.
  std::function<void(const SampleContext&)> debugShapes;
  // "post-processing (vign, chromabr)": vignette, overscan crop and chromatic aberration.
  std::function<BufferPtr(const SampleContext&, const BufferPtr& current)> postEffects;
};

}  // namespace pryden
