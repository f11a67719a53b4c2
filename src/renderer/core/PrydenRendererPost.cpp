#include "renderer/core/PrydenRenderer.h"

#include "base/cg/Camera.h"
#include "settings/FrameInfo.h"
#include "gl/Helper.h"
#include "gl/Info.h"
#include "renderer/common/SceneDrawable.h"
#include "renderer/core/FrameSampling.h"
#include "renderer/core/detail/RendererSupport.h"
#include "renderer/passes/BloomPass.h"
#include "renderer/passes/DepthOfFieldPass.h"
#include "renderer/passes/FxaaPass.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "renderer/passes/MotionBlurPass.h"
#include "renderer/passes/SimpleFogPass.h"
#include "renderer/passes/ToneMappingPass.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"

namespace pryden {

namespace {

// Steps that stand for passes of the frame whose results are carried on when they are missing.
BufferPtr carry(const BufferPtr& current) { return current; }

}  // namespace

std::shared_ptr<RenderBufferHandle> PrydenRenderer::exportAmbientOcclusion(std::shared_ptr<RenderBufferHandle> result) {
  auto* pass = m_aoSelector.getPass();
  return pass != nullptr ? pass->exportResult(std::move(result)) : result;
}

std::shared_ptr<RenderBufferHandle> PrydenRenderer::applyAntiAliasing(const quillo::gl::Texture& texture) {
  return m_fxaa ? m_fxaa->render(&texture, 1) : nullptr;
}

BufferPtr PrydenRenderer::runPostSteps(const SampleContext& frame, BufferPtr current) {
  auto& frameInfo = frame.frameInfo;
  const auto& settings = frame.renderSettings;
  const auto texture = [&]() -> const quillo::gl::Texture* { return current ? current->getTexture() : nullptr; };
  if (settings.fogEnabled && m_fog) {
    runTimedPass(frameInfo, "fog", [&]() {
      if (auto fogged = m_fog->render(settings, frame.renderCamera, current)) {
        current = std::move(fogged);
      }
    });
  }
  if (m_fog) {
    m_fog->releaseInputs();
  }
  const auto* cameraSettings = frame.scene.getSceneDescription().getCamera().get();
  if (settings.depthOfFieldEnabled && settings.depthOfFieldSamples > 0 && cameraSettings != nullptr && current) {
    runTimedPass(frameInfo, "dof", [&]() {
      m_dof->setSceneUnit(frame.scene.getSceneDescription().getSceneSettings().unitMillimetres);
      if (auto blurred = m_dof->render(settings, *cameraSettings, frame.renderCamera, texture())) {
        current = std::move(blurred);
      }
    });
  }
  m_dof->releaseInputs();
  if (settings.bloomEnabled && current) {
    runTimedPass(frameInfo, "bloom", [&]() {
      if (auto bloomed = m_bloom->render(settings, texture())) {
        current = std::move(bloomed);
      }
    });
  }
  if (settings.tonemappingEnabled && current) {
    runTimedPass(frameInfo, "tone-mapping", [&]() {
      if (auto mapped = m_toneMapping->render(settings, texture())) {
        current = std::move(mapped);
      }
    });
  }
  if (frame.scene.isMotionBlurActive() && !frameInfo.live && current) {
    runTimedPass(frameInfo, "motion-blur", [&]() {
      if (auto blurred = m_motionBlur->render(settings, frame.renderCamera, frame.scene.hasTransparentMaterials(),
                                              current, &m_transparentGBuffer)) {
        current = std::move(blurred);
      }
    });
  }
  m_motionBlur->releaseInputs();
  if ((settings.antiAliasingMode == 1 || settings.antiAliasingMode == 2) && current) {
    runTimedPass(frameInfo, "fxaa", [&]() { current = m_fxaa->apply(settings, current); });
  }
  if (m_slots.postEffects) {
    runTimedPass(frameInfo, "post-processing (vign, chromabr)", [&]() { current = m_slots.postEffects(frame, current); });
  } else {
    reportUnavailable("post-processing (vign, chromabr)");
  }
  return carry(current);
}

}  // namespace pryden
