#include "renderer/passes/detail/AoPassSupport.h"

#include "gl/GL.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/common/ShaderMutator.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "scenemodel/RenderSettings.h"

namespace pryden::ao_detail {

void beginTarget(BufferedRenderTarget& target) {
  target.bind();
  glViewport(0, 0, target.getWidth(), target.getHeight());
  glUseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void rebuildOrWarn(quillo::gl::Shader* shader, std::string_view passTag) {
  if (shader != nullptr && !rebuildShader(shader)) {
    LOG(WARNING) << "[" << passTag << "] shader \"" << shader->getName() << "\" did not build";
  }
}

void applyShaderFeatures(ReverseZShaderMutator* reverseZMutator,
                         CompressedNormalsShaderMutator* compressedNormalsMutator, bool reverseZ,
                         bool compressedNormals) {
  if (reverseZMutator != nullptr) {
    reverseZMutator->setEnabled(reverseZ);
  }
  if (compressedNormalsMutator != nullptr) {
    compressedNormalsMutator->setCompressedNormals(compressedNormals);
  }
}

const shared::RenderSettings& defaultRenderSettings() {
  static const shared::RenderSettings settings{quillo::data::Identifier()};
  return settings;
}

}  // namespace pryden::ao_detail
