#pragma once

#include <memory>
#include <string>

namespace quillo::gl {
class Shader;
}

namespace pryden {

class BufferedRenderTarget;
class RenderBufferPool;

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

// Binds the target, sets the viewport to its size, uses no program and clears its colour to
// (0, 0, 0, 0); with `clearDepth` depth writes are switched on and depth is cleared as well.
void beginFullscreenTarget(BufferedRenderTarget& target, bool clearDepth);

}  // namespace detail
}  // namespace pryden
