#pragma once

#include <memory>
#include <string>

namespace quillo::gl {
class Shader;
}

namespace pryden {

class BufferedRenderTarget;

namespace detail {

// A shader of the shading passes from a vertex and a fragment file without definitions, built at
// once; a failed build is logged by the shader class and the shader kept. Never null.
std::unique_ptr<quillo::gl::Shader> createShadingShader(const std::string& name, const std::string& vertexFile,
                                                        const std::string& fragmentFile);

// Binds the target, sets the viewport to its size, uses no program and clears it to the colour;
// depth writes are switched on so that a depth attachment is cleared as well.
void clearTarget(BufferedRenderTarget& target, float red, float green, float blue, float alpha);

}  // namespace detail
}  // namespace pryden
