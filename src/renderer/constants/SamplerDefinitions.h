#pragma once

#include <span>
#include <string_view>

#include "gl/SamplerState.h"

// The renderer's named sampler definitions. Each is one read-only process-wide description, made on
// first use (no static-initialisation order to rely on) and never changed; the descriptions hold no
// GL object, so their release at exit touches no context.
namespace pryden::samplers {

const quillo::gl::SamplerStateDesc& brdfLutSampler();
const quillo::gl::SamplerStateDesc& prefEnvironmentSampler();
const quillo::gl::SamplerStateDesc& pointBasedShadowmapCompareSampler();
const quillo::gl::SamplerStateDesc& pointBasedShadowmapDepthSampler();
const quillo::gl::SamplerStateDesc& directionalShadowmapCompareSampler();
const quillo::gl::SamplerStateDesc& directionalShadowmapDepthSampler();
const quillo::gl::SamplerStateDesc& ltcSampler();
const quillo::gl::SamplerStateDesc& mediaSampler();
const quillo::gl::SamplerStateDesc& clampToBorderLinearSampler();
const quillo::gl::SamplerStateDesc& clampToEdgeAnisotropySampler();
const quillo::gl::SamplerStateDesc& clampToEdgeLinearSampler();
const quillo::gl::SamplerStateDesc& clampToEdgeNearestPointSampler();
const quillo::gl::SamplerStateDesc& clampToEdgeTrilinearSampler();
const quillo::gl::SamplerStateDesc& mirrorRepeatTrilinearSampler();
const quillo::gl::SamplerStateDesc& repeatTrilinearSampler();

// All fifteen, in the order above.
std::span<const quillo::gl::SamplerStateDesc* const> allSamplerDefinitions();
// The definition of that exact name, or null.
const quillo::gl::SamplerStateDesc* findSamplerDefinition(std::string_view name);

// A copy of the description with both filters GL_NEAREST and the name kept: the "nearest form" of a
// shadow sampler, told apart from the linear one by its parameters.
quillo::gl::SamplerStateDesc nearestForm(const quillo::gl::SamplerStateDesc& desc);

}  // namespace pryden::samplers
