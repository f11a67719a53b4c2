/*
 * Two post-processing hand-offs that forward to an optional pass and differ when it is absent: the
 * occlusion export falls back to the caller's own handle, while anti-aliasing yields null.
 */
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

std::shared_ptr<RenderBufferHandle> PrydenRenderer::exportAmbientOcclusion(std::shared_ptr<RenderBufferHandle> result) {
  auto* pass = m_aoSelector.getPass();
  // The handle is moved only when a pass exists; otherwise the caller gets back exactly what it
  // passed in, which may be null.
  return pass != nullptr ? pass->exportResult(std::move(result)) : result;
}

std::shared_ptr<RenderBufferHandle> PrydenRenderer::applyAntiAliasing(const quillo::gl::Texture& texture) {
  // Null means no FXAA pass is set, so callers need to check before using the result.
  return m_fxaa ? m_fxaa->render(&texture, 1) : nullptr;
}

}  // namespace pryden
