/*
 * Draws a scene's opaque objects straight into the forward target with a single shader, then light
 * and debug shapes on top when their shader is given. render checks the scene, prepares the BRDF
 * table, clears the target, sets uniforms and buffers, draws, and returns the first colour buffer.
 * No state is kept between calls; what a draw needs comes in through the scene, the cameras and
 * the ForwardFrame.
 */
#include "renderer/shading/ForwardRenderPass.h"

#include <glm/mat4x4.hpp>

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/BrdfLut.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/SpecularDistribution.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/LightModel.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

// Has the same value as DeferredLightPass::kMaterialTableUnit, though the two constants are
// separate.
constexpr int kMaterialTableUnit = 10;

}  // namespace

void ForwardRenderPass::setUniforms(quillo::gl::Shader& shader, const quillo::cg::Camera& camera,
                                    const shared::RenderSettings& settings, std::int32_t lightCount) {
  shader.setUniform("uViewMatrix", camera.getViewMatrix());
  shader.setUniform("uProjectionMatrix", camera.getProjectionMatrix());
  shader.setUniform("uPrevViewMatrix", previousView(camera));
  shader.setUniform("uRenderProjectionMatrix", camera.getRenderProjectionMatrix());
  shader.setUniform("uEyePositionWorld", camera.getPosition());
  shader.setUniform("uAmbientColor", settings.ambientColor);
  shader.setUniform("uDistributionFunction", static_cast<GLint>(specularDistribution()));
  shader.setUniform("uOutputColorProfile", static_cast<GLint>(settings.outputColorProfile));
  shader.setUniform("uGamma", settings.outputGamma);
  // The count has to fit the light records bound at storage binding 0, which render binds right
  // after this call.
  shader.setUniform("uLightCount", static_cast<GLint>(lightCount));
}

glm::mat4 ForwardRenderPass::previousView(const quillo::cg::Camera& camera) {
  // An exact identity stands for "no previous view". On a first frame with current view V the
  // result is V, so current and previous positions agree and no camera motion appears. A camera
  // whose previous view really was the identity gets its current view too.
  const glm::mat4& previous = camera.getPreviousViewMatrix();
  return previous == glm::mat4(1.0f) ? camera.getViewMatrix() : previous;
}

std::shared_ptr<RenderBufferHandle> ForwardRenderPass::render(PrydenScene* scene, const quillo::cg::Camera& camera,
                                                              const quillo::cg::Camera& viewCamera,
                                                              const ForwardFrame& frame) {
  // Missing render settings also end the call here, before anything is bound, so there is no state
  // to undo on this path.
  if (scene == nullptr || scene->getPolygonObjects().empty() || scene->getRenderSettings() == nullptr) {
    return {};
  }
  if (frame.brdfLut != nullptr) {
    // Builds at 512 x 512 while not ready; a shader that never builds is reported once, not
    // rebuilt every frame.
    frame.brdfLut->buildIfNeeded();
  }
  quillo::gl::DebugGroup group("Forward Rendering");
  BufferedRenderTarget& target = frame.target;
  target.bind();
  RenderStateScope states;
  RenderState forward = states.base();
  forward.viewport = {0, 0, target.getWidth(), target.getHeight()};
  // Depth writing must be on before glClear, because GL applies the depth mask to clears and would
  // otherwise leave the old depth in place.
  forward.isDepthWrite = true;
  forward.isDepthTest = true;
  for (auto& blend : forward.blend) {
    blend.isEnabled = false;
  }
  states.use(forward);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  quillo::gl::Shader& shader = frame.forwardShader;
  shader.use();
  setUniforms(shader, camera, *scene->getRenderSettings(),
              static_cast<std::int32_t>(scene->getLightBuffer().getLights().size()));
  // Light records at binding 0 and cascade records at 1, the same places the clustered pass uses.
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, scene->getLightRecordBuffer());
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, scene->getCascadeRecordBuffer());
  AreaLight::bindLtcData(shader, LightModel::kLtcUnit);
  // Without a sampler cache the sampler is null and is handed on as such.
  const quillo::gl::SamplerState* nearest =
      frame.samplers != nullptr ? frame.samplers->getSampler(samplers::clampToEdgeNearestPointSampler()) : nullptr;
  scene->setMaterialLookupTableUniform(shader, nearest, kMaterialTableUnit);

  std::pair<std::int32_t, std::int32_t> drawn{0, 0};
  // Starts from the forward state, so viewport, depth and blending stay as set for the clear and
  // only back-face culling is added.
  RenderState objects = forward;
  objects.isCullFace = true;
  objects.cullFace = GL_BACK;
  states.use(objects);
  const std::function<bool(const PolygonObject&)> isVisible = frame.isVisible;
  // The split-sum table for the multiple-scattering compensation, on the first unit of every
  // material (the material's own textures follow it).
  const quillo::gl::Texture* brdfTable = frame.brdfLut != nullptr ? frame.brdfLut->getTexture() : nullptr;
  const quillo::gl::SamplerState* brdfSampler =
      frame.samplers != nullptr ? frame.samplers->getSampler(samplers::brdfLutSampler()) : nullptr;
  const auto bindBrdfTable = [brdfTable, brdfSampler](quillo::gl::Shader& drawn, std::int32_t& unit) {
    // The increment goes back to the caller through the reference: if unit arrives as 0, the table
    // takes 0 and the next texture gets 1. The unit is used up even when the table is null, so the
    // material's textures keep the same places either way.
    drawn.setTexture2D("uBrdfTexture", brdfTable, unit++, brdfSampler);
  };
  scene->renderOpaqueObjects(ShaderVariantPair{&shader, nullptr}, bindBrdfTable, isVisible, &drawn,
                             PrydenScene::managedFaceCulling, frame.samplers);
  // Drawn after the objects, whose depth is then already in the target. Debug shapes need both
  // this shader and their callback; without the shader they are skipped too.
  if (frame.basicColorShader != nullptr) {
    scene->renderLightShapes(*frame.basicColorShader, camera, false);
    if (frame.renderDebugShapes) {
      frame.renderDebugShapes(*frame.basicColorShader, camera, viewCamera);
    }
  }
  // Taken as a shared handle, so the result stays valid for the caller after the target is
  // unbound.
  auto result = target.getColorBuffer(0);
  target.unbind();
  return result;
}

}  // namespace pryden
