#pragma once

namespace quillo::gl {
class Shader;
}

namespace pryden {

// Loads and compiles the shader again (without waiting for the new link). A link still outstanding
// from the previous build is waited for first: a build does not start while one runs, so a define
// switched right after a build would otherwise be lost. False for null and when the build fails
// (the wrapper logs why). Render thread only.
bool rebuildShader(quillo::gl::Shader* shader);

}  // namespace pryden
