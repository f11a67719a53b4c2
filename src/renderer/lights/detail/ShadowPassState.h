#pragma once

#include "renderer/common/RenderState.h"

namespace pryden::detail {

// The block a shadow pass draws its map with over the step's state: depth test and writes on and
// the viewport over the square map of `resolution` texels.
//
// The depth convention of every shadow map, whatever the camera's own: GL's default clip control
// (lower left, -1 to 1), depth cleared to 1 and drawn with GL_LESS, so a map texel holds the
// window depth 0.5 ndc + 0.5 of the shadow camera's conventional projection (planar and cascaded
// maps, virtual-cube faces) or the linear distance the shader writes (paraboloid and cube maps);
// less is nearer, and the lookups (data/Include/shadows.glsl) compare with GL_LESS. The block sets
// that convention, so a pass drawn inside the camera's reverse-depth state (or a host's) stores the
// same depths.
RenderState shadowPassState(const RenderState& base, int resolution);

}  // namespace pryden::detail
