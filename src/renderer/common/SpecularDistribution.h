#pragma once

#include <cstdint>

namespace pryden {

// The microfacet distribution of the lighting shaders' specular lobes ("uDistributionFunction"),
// each paired with its own Smith visibility term (data/Include/brdf.glsl). The split-sum table and
// the prefiltered environment are made for GGX: with Beckmann the indirect light keeps GGX's.
enum class SpecularDistribution : std::int32_t { Beckmann = 0, Ggx = 1 };

// The developer settings' choice (RenderDebugSettings::specularDistribution); an unknown value is
// logged once with its value and shades as GGX. Render thread only.
SpecularDistribution specularDistribution();

}  // namespace pryden
