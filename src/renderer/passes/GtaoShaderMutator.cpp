/*
 * Gives the shaders a depth layer limit worked out from the available texture units, at
 * construction and again before each change of the reverse-depth setting.
 */
#include "renderer/passes/GtaoShaderMutator.h"

#include <string>

#include "gl/GL.h"
#include "gl/Shader.h"
#include "logging/Log.h"

namespace pryden {

using quillo::gl::Shader;

namespace {

std::int32_t queryTextureUnits() {
  // Drains errors left by earlier GL calls, so that the check after the query reports on the query
  // alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
  return glGetError() == GL_NO_ERROR ? units : -1;
}

}  // namespace

GTAO_ShaderMutator::GTAO_ShaderMutator(const std::vector<Shader*>& shaders, std::optional<std::int32_t> textureUnits)
    : ReverseZShaderMutator(shaders), m_shaders(shaders), m_textureUnits(textureUnits ? *textureUnits : queryTextureUnits()) {
  setGtaoMaxDepthLayers();
}

void GTAO_ShaderMutator::setReverseZ(bool isReverseZ) {
  setGtaoMaxDepthLayers();
  setEnabled(isReverseZ);
}

// 16 units give 13 layers. A failed query gives -1 - 3 = -4, which is written to the macro as
// well.
void GTAO_ShaderMutator::setGtaoMaxDepthLayers() {
  const std::int32_t layers = getMaxDepthLayers();
  for (Shader* shader : m_shaders) {
    if (shader != nullptr) {
      shader->setMacroDefinitions({{"GTAO_MAX_DEPTH_LAYERS", std::to_string(layers)}});
    }
  }
  if (layers <= 0) {
    LOG(WARNING) << "Not enough GPU texture-units available to perform SSAO/GTAO depth-peeling";
  }
}

}  // namespace pryden
