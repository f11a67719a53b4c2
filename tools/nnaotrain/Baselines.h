#pragma once

#include "Scene.h"

namespace nnaotrain {

// CPU mirrors of the renderer's other AO shaders on a G-buffer, for the error table. Both read the
// G-buffer at texel centres as the shaders do.

// GTAO V2's occlusion step (data/Passes/SSAO/gtao_common.glsl: 16 horizon steps, falloff from half
// the radius to the radius) with 12 slice directions per pixel, the count that the V2 spatial and
// temporal filters gather over the six-frame rotation schedule; the denoise blur itself is left out.
float gtaoVisibility(const GBuffer& g, int x, int y);

// The hemisphere SSAO of data/Passes/SSAO/ssao.fs: 32 kernel points lengthened towards the rim,
// turned per pixel, depth test with range check, before its blur.
float ssaoVisibility(const GBuffer& g, int x, int y);

}  // namespace nnaotrain
