/*
 * Holds the steps the ambient-occlusion passes share: starting a target, rebuilding shaders,
 * switching shader features and feeding the single-pass shaders. A pass switches features first
 * and rebuilds after; in a frame it begins the target, puts its shader in use and then sets the
 * inputs. Apart from the default settings record, nothing is kept between calls.
 */
#include "renderer/passes/detail/AoPassSupport.h"

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "base/cg/Camera.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/common/ShaderMutator.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/passes/detail/PostPassSupport.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "scenemodel/RenderSettings.h"

namespace pryden::ao_detail {

// The viewport comes from the target's own size, and the base state of the scope supplies whatever
// the full-screen block does not override.
void beginTarget(RenderStateScope& states, BufferedRenderTarget& target) {
  detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), target), target, true);
}

// A null shader is passed over without a warning, so this can be called before the shaders exist.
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

void setSinglePassInputs(quillo::gl::Shader& shader, const quillo::cg::Camera& camera,
                         const BufferedRenderTarget& output, const shared::RenderSettings& settings,
                         const ColorConsumerHandle& gbufferColors, const DepthConsumerHandle& gbufferDepth,
                         const quillo::gl::SamplerState* sampler) {
  // Fetched once so that the matrix and its inverse belong to the same projection.
  const glm::mat4 projection = camera.getProjectionMatrix();
  shader.setUniform("uModelMatrix", glm::mat4(1.0f));
  // Taking the 3 x 3 part drops the camera's translation, which must not act on directions.
  shader.setUniform("normalMatrix", glm::mat3(camera.getViewMatrix()));
  shader.setUniform("projMatrix", projection);
  shader.setUniform("projMatrixInverse", glm::inverse(projection));
  // The casts choose the float form of setUniform for the integer sizes; a 960 x 540 output gives
  // 960.0 and 540.0.
  shader.setUniform("width", static_cast<float>(output.getWidth()));
  shader.setUniform("height", static_cast<float>(output.getHeight()));
  shader.setUniform("power", settings.ambientOcclusionPower);
  shader.setUniform("radius", settings.ambientOcclusionRadius);
  shader.setTexture2D("uGBuffer1", gbufferColors.getTexture(0), 0, sampler);
  shader.setTexture2D("uGBuffer2", gbufferColors.getTexture(1), 1, sampler);
  shader.setTexture2D("uGBufferDepth", gbufferDepth.getTexture(), 2, sampler);
}

const shared::RenderSettings& defaultRenderSettings() {
  // Built on the first call and kept until exit, so callers may hold the reference.
  static const shared::RenderSettings settings{quillo::data::Identifier()};
  return settings;
}

}  // namespace pryden::ao_detail
