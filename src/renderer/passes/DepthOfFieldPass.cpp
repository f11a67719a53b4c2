#include "renderer/passes/DepthOfFieldPass.h"

#include "base/cg/Camera.h"
#include "base/cg/Image.h"
#include "base/data/Folders.h"
#include "gl/DebugGroup.h"
#include "gl/FormatHelper.h"
#include "gl/GL.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderMutator.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/passes/DepthOfFieldLens.h"
#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/passes/detail/PostPassSupport.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "renderer/targets/TextureHandle.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

constexpr const char* kTag = "DepthOfField";

void initializeTarget(BufferedRenderTarget& target, int width, int height) {
  if (!target.initializeSingleColorBuffer(width, height, defaultColorFormat())) {
    LOG(WARNING) << "[" << kTag << "] cannot set up target \"" << target.getName() << "\" of " << width << " x "
                 << height;
  }
}

}  // namespace

DepthOfFieldPass::DepthOfFieldPass(int width, int height, IRenderResultProducer& gbuffer, SamplerCache& samplers)
    : DepthOfFieldPass(width, height, gbuffer, samplers, detail::processPool("DepthOfFieldPass"),
                       ImageResourceManager::getInstance()) {}

DepthOfFieldPass::DepthOfFieldPass(int width, int height, IRenderResultProducer& gbuffer, SamplerCache& samplers,
                                   RenderBufferPool& pool, ImageResourceManager& images)
    : m_output("DOF-Output", pool), m_blur("DOF-Blur", pool) {
  (void)gbuffer.registerDepthConsumer(*this, m_depthInput, false);

  auto image = images.loadImage(quillo::data::makeAbsoluteDataPath("data/depthOfField-kernel-baked.hdr"), false);
  if (image) {
    // The kernel holds weights, not colours: no sRGB decoding, and point lookups need no mipmaps.
    quillo::gl::TextureFormat format = quillo::gl::FormatHelper::createTextureFormat(*image, true);
    format.generateMipmaps = false;
    m_kernel = images.getTextureHandle(TextureKey(image->name, 1), image, format);
  }
  if (!m_kernel || m_kernel->getTexture() == nullptr) {
    LOG(WARNING) << "Could not locate DoF kernel image!";
    m_kernel.reset();
  }

  initializeTarget(m_blur, width, height);
  initializeTarget(m_output, width, height);
  m_shader = quillo::gl::Shader::createFromFiles("DOF Blur Shader", "data/fullscreen.vs", "data/depthOfFieldBlur.fs",
                                                 {}, {});
  m_reverseZ = std::make_unique<ReverseZShaderMutator>(std::vector<quillo::gl::Shader*>{m_shader.get()});
  (void)detail::rebuildPostShader(m_shader.get(), kTag);
  m_pointSampler = samplers.getSampler(samplers::clampToEdgeNearestPointSampler());
  m_linearSampler = samplers.getSampler(samplers::clampToEdgeLinearSampler());
}

DepthOfFieldPass::~DepthOfFieldPass() {
  m_reverseZ.reset();
  m_shader.reset();
  m_kernel.reset();
  m_depthInput.release();
}

void DepthOfFieldPass::reload(bool reverseZ) {
  m_reverseZ->setEnabled(reverseZ);
  (void)detail::rebuildPostShader(m_shader.get(), kTag);
}

void DepthOfFieldPass::resize(int width, int height) {
  (void)m_blur.resize(width, height, m_blur.getDepth());
  (void)m_output.resize(width, height, m_output.getDepth());
}

void DepthOfFieldPass::releaseInputs() { m_depthInput.releaseTexture(); }

std::shared_ptr<RenderBufferHandle> DepthOfFieldPass::render(const shared::RenderSettings& settings,
                                                             const shared::CameraSettings& cameraSettings,
                                                             const quillo::cg::Camera& renderCamera,
                                                             const quillo::gl::Texture* input) {
  if (settings.depthOfFieldSamples < 1) {
    return nullptr;
  }
  if (input == nullptr) {
    LOG(WARNING) << "[" << kTag << "] no frame result to blur";
    return nullptr;
  }
  if (!m_kernel) {
    // Without the aperture weights the gather has nothing to integrate; the frame stays sharp.
    LOG(WARNING) << "[" << kTag << "] no kernel image; depth of field skipped";
    return nullptr;
  }
  if (!detail::isShaderUsable(m_shader.get())) {
    LOG(WARNING) << "[" << kTag << "] shader \"DOF Blur Shader\" cannot draw";
    return nullptr;
  }
  const quillo::gl::Texture* depth = m_depthInput.getTexture();
  if (depth == nullptr) {
    LOG(WARNING) << "[" << kTag << "] no G-buffer depth";
    return nullptr;
  }

  quillo::gl::DebugGroup group("dof");
  const float focal = depth_of_field::focalLength(cameraSettings.sensorSize, renderCamera.getVerticalFov());
  const float aperture = depth_of_field::apertureDiameter(focal, cameraSettings.fStops);
  glDisable(GL_DEPTH_TEST);

  const auto setUniforms = [&] {
    m_shader->setUniform("uApertureDiameter", aperture);
    m_shader->setUniform("uFocalLength", focal);
    m_shader->setUniform("uFocussedPlane", cameraSettings.focusDistance);
    m_shader->setUniform("uSensorSize", cameraSettings.sensorSize);
    m_shader->setUniform("uFarPlane", cameraSettings.farPlane);
    m_shader->setUniform("uNearPlane", cameraSettings.nearPlane);
    m_shader->setUniform("uMaxCoc", depth_of_field::maxCocPixels(settings.depthOfFieldSamples));
    m_shader->setUniform("uNumSamples", static_cast<GLint>(settings.depthOfFieldSamples));
    m_shader->setTexture2D("uDepthTexture", depth, 1, m_pointSampler);
    m_shader->setTexture2D("uKernelData", m_kernel->getTexture(), 2, m_pointSampler);
  };

  // Vertical, keeping the intermediate buffer alive until the horizontal pass has read it.
  detail::beginFullscreenTarget(m_blur, true);
  m_shader->use();
  setUniforms();
  m_shader->setUniform("uBlurDirection", glm::vec2(0.0f, 1.0f));
  m_shader->setTexture2D("uColorTexture", input, 0, m_linearSampler);
  FullscreenQuad::instance().render();
  const std::shared_ptr<RenderBufferHandle> vertical = m_blur.getColorBuffer(0);
  m_blur.unbind();

  detail::beginFullscreenTarget(m_output, true);
  m_shader->use();
  setUniforms();
  m_shader->setUniform("uBlurDirection", glm::vec2(1.0f, 0.0f));
  m_shader->setTexture2D("uColorTexture", vertical ? vertical->getTexture() : nullptr, 0, m_linearSampler);
  FullscreenQuad::instance().render();
  m_depthInput.releaseTexture();
  auto result = m_output.getColorBuffer(0);
  m_output.unbind();
  glDepthMask(GL_FALSE);
  return result;
}

void DepthOfFieldPass::registerDebugBuffers(IDebugBufferRegistry& registry) {
  registry.add("PP::DOF", m_output, 0, DebugBufferDisplay{});
}

}  // namespace pryden
