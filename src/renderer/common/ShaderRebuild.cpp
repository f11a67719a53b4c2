/*
 * Builds a shader again on demand, first waiting out a link still running so that the new build
 * can start.
 */
#include "renderer/common/ShaderRebuild.h"

#include "gl/Shader.h"

namespace pryden {

bool rebuildShader(quillo::gl::Shader* shader) {
  if (shader == nullptr) {
    return false;
  }
  if (shader->getBuildStatus() == quillo::gl::ShaderBuildStatus::Linking) {
    shader->waitUntilCompiled();
  }
  return quillo::gl::Shader::loadAndCompile(shader, false);
}

}  // namespace pryden
