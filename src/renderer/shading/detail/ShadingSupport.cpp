/*
 * Creates shaders for the shading passes and clears render targets ahead of their draws. The two
 * createShadingShader overloads differ in one step: the second writes the G-buffer conventions
 * into the macro definitions between loading and building. applyGBufferConventions also works on a
 * shader that exists already, but then the caller has to rebuild it.
 */
#include "renderer/shading/detail/ShadingSupport.h"

#include "gl/GL.h"
#include "gl/Shader.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/targets/BufferedRenderTarget.h"

namespace pryden::detail {

std::unique_ptr<quillo::gl::Shader> createShadingShader(const std::string& name, const std::string& vertexFile,
                                                        const std::string& fragmentFile) {
  auto shader = quillo::gl::Shader::createFromFiles(name, vertexFile, fragmentFile, {}, {});
  (void)rebuildShader(shader.get());
  return shader;
}

std::unique_ptr<quillo::gl::Shader> createShadingShader(const std::string& name, const std::string& vertexFile,
                                                        const std::string& fragmentFile,
                                                        const GBufferConventions& conventions) {
  auto shader = quillo::gl::Shader::createFromFiles(name, vertexFile, fragmentFile, {}, {});
  // Macros take effect when the shader is compiled, so they have to be set before the build below.
  applyGBufferConventions(shader.get(), conventions);
  (void)rebuildShader(shader.get());
  return shader;
}

void applyGBufferConventions(quillo::gl::Shader* shader, const GBufferConventions& conventions) {
  if (shader == nullptr) {
    return;
  }
  quillo::gl::MacroDefinitions definitions = shader->getMacroDefinitions();
  definitions["PRYD_REVERSE_ZBUFFER"] = conventions.isReverseZ ? "1" : "0";
  definitions["PRYD_COMPRESSED_NORMALS"] = conventions.isCompressedNormals ? "1" : "0";
  shader->setMacroDefinitions(definitions);
}

// The block is a copy, so the caller's own block keeps its viewport and depth mask. The target is
// still bound on return, ready for the draw.
void clearTarget(RenderStateScope& states, RenderState block, BufferedRenderTarget& target, float red, float green,
                 float blue, float alpha) {
  target.bind();
  block.viewport = {0, 0, target.getWidth(), target.getHeight()};
  block.isDepthWrite = true;
  states.use(block);
  glUseProgram(0);
  glClearColor(red, green, blue, alpha);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace pryden::detail
