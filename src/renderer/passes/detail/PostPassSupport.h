#pragma once

#include <memory>
#include <string>

#include "renderer/common/RenderState.h"

namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class BufferedRenderTarget;
class RenderBufferPool;
class RenderStateScope;

namespace detail {

// The process's pool for a pass made without one; throws (a programming error) when none exists.
RenderBufferPool& processPool(const char* passName);

// A full-screen shader of a post pass: vertex stage "data/fullscreen.vs", the fragment file, no
// definitions. Loaded and built at once; a failed build is logged with the pass's tag and the
// shader kept (isShaderUsable tells). Never null.
std::unique_ptr<quillo::gl::Shader> createFullscreenShader(const std::string& name, const std::string& fragmentFile,
                                                           const char* tag);
// Loads and builds again; false (logged with the tag) for null and for a failed build.
bool rebuildPostShader(quillo::gl::Shader* shader, const char* tag);
// The shader can draw: it linked, or its link is still running (the draw then waits for it).
bool isShaderUsable(const quillo::gl::Shader* shader);

// The block of a full-screen draw into the target over the base: no depth test or depth writes,
// no blending, culling or scissor, every colour channel written, the viewport over the target.
// The base's depth convention (clip control, depth function) is kept.
RenderState fullscreenState(const RenderState& base, const BufferedRenderTarget& target);
// The same block keeping the base's viewport.
RenderState fullscreenState(const RenderState& base);

// Binds the target, puts the block on the context, uses no program and clears its colour to
// (0, 0, 0, 0); with `clearDepth` the block's depth writes are switched on (the clear needs them;
// they stay on for the draw) and depth is cleared as well.
void beginFullscreenTarget(RenderStateScope& states, RenderState block, BufferedRenderTarget& target,
                           bool clearDepth);

// Binds the scene's material lookup table as "uMaterialLookupTable" on the unit; without a table
// the unit gets texture 0, so no texture an earlier pass left there is read as the table.
void bindMaterialLookupTable(quillo::gl::Shader& shader, const quillo::gl::Texture* table, int unit,
                             const quillo::gl::SamplerState* sampler);

}  // namespace detail
}  // namespace pryden
