#pragma once

#include <memory>
#include <string>

#include "renderer/common/RenderState.h"
#include "renderer/shading/GBufferConventions.h"

namespace quillo::gl {
class Shader;
}

namespace pryden {

class BufferedRenderTarget;
class RenderStateScope;

namespace detail {

// A shader of the shading passes from a vertex and a fragment file without definitions, built at
// once; a failed build is logged by the shader class and the shader kept. Never null.
std::unique_ptr<quillo::gl::Shader> createShadingShader(const std::string& name, const std::string& vertexFile,
                                                        const std::string& fragmentFile);
// The same for a shader that reads the G-buffer's depth or normals: built with the conventions.
std::unique_ptr<quillo::gl::Shader> createShadingShader(const std::string& name, const std::string& vertexFile,
                                                        const std::string& fragmentFile,
                                                        const GBufferConventions& conventions);
// Writes "PRYD_REVERSE_ZBUFFER" and "PRYD_COMPRESSED_NORMALS" ("1" or "0") into the shader's
// definitions, keeping its others; it is built again on its next rebuild. Nothing for null.
void applyGBufferConventions(quillo::gl::Shader* shader, const GBufferConventions& conventions);

// Binds the target, puts the block on with the viewport over the target, uses no program and
// clears it to the colour; the block's depth writes are switched on so that a depth attachment is
// cleared as well (they stay on for the draw).
void clearTarget(RenderStateScope& states, RenderState block, BufferedRenderTarget& target, float red, float green,
                 float blue, float alpha);

}  // namespace detail
}  // namespace pryden
