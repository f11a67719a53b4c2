/*
 * Copies the caller's state and overrides only clip control, depth function, depth test, depth
 * writes and viewport; other fields pass through unchanged.
 */
#include "renderer/lights/detail/ShadowPassState.h"

namespace pryden::detail {

RenderState shadowPassState(const RenderState& base, int resolution) {
  RenderState state = base;
  state.clipOrigin = GL_LOWER_LEFT;
  state.clipDepth = GL_NEGATIVE_ONE_TO_ONE;
  state.depthFunction = GL_LESS;
  state.isDepthTest = true;
  state.isDepthWrite = true;
  state.viewport = {0, 0, resolution, resolution};
  return state;
}

}  // namespace pryden::detail
