/*
 * Blurs the out-of-focus parts of a frame in two full-screen draws of one shader: step 0 fills
 * m_blur from the frame and its depth, and step 1 gathers from that into m_output. The constructor
 * registers the depth input with the G-buffer producer, and a depth texture must have arrived
 * there before render is called. render derives the lens from the camera, returns a handle on the
 * output and lets go of the depth, or returns null when the effect is off or something it needs is
 * absent.
 */
#include "renderer/passes/DepthOfFieldPass.h"

#include <array>
#include <cmath>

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
#include "renderer/common/RenderStateScope.h"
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

// The program in use and the clear colour are no part of a state block; the pass puts them back
// too, for a host that draws around it.
class ProgramAndClearColour {
public:
  // Reads the state at construction, so the object must exist before the pass selects its own
  // program or clears.
  ProgramAndClearColour() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_clearColour.data());
  }
  ~ProgramAndClearColour() {
    glUseProgram(static_cast<GLuint>(m_program));
    glClearColor(m_clearColour[0], m_clearColour[1], m_clearColour[2], m_clearColour[3]);
  }
  ProgramAndClearColour(const ProgramAndClearColour&) = delete;
  ProgramAndClearColour& operator=(const ProgramAndClearColour&) = delete;

private:
  GLint m_program = 0;
  std::array<GLfloat, 4> m_clearColour{};
};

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
  // Covers a missing image, a missing handle and a handle without a texture. Resetting m_kernel
  // leaves setUniforms a single test, and the pass still draws without the kernel.
  if (!m_kernel || m_kernel->getTexture() == nullptr) {
    LOG(WARNING) << "Could not locate DoF kernel image!";
    m_kernel.reset();
  }

  initializeTarget(m_blur, width, height);
  initializeTarget(m_output, width, height);
  m_shader = quillo::gl::Shader::createFromFiles("DOF Blur Shader", "data/fullscreen.vs", "data/depthOfFieldBlur.fs",
                                                 {}, {});
  // Gets a plain pointer to the shader, so the shader must outlive it. It is created before the
  // rebuild below so that the rebuild can take it into account.
  m_reverseZ = std::make_unique<ReverseZShaderMutator>(std::vector<quillo::gl::Shader*>{m_shader.get()});
  (void)detail::rebuildPostShader(m_shader.get(), kTag);
  // The samplers are held as plain pointers that this pass does not delete, so the cache must
  // outlive it.
  m_pointSampler = samplers.getSampler(samplers::clampToEdgeNearestPointSampler());
  m_linearSampler = samplers.getSampler(samplers::clampToEdgeLinearSampler());
}

DepthOfFieldPass::~DepthOfFieldPass() {
  // The mutator goes first, while the shader it points to still exists.
  m_reverseZ.reset();
  m_shader.reset();
  m_kernel.reset();
  m_depthInput.release();
}

void DepthOfFieldPass::reload(bool reverseZ) {
  // Set before the rebuild, so that the new program is built with the chosen depth direction.
  m_reverseZ->setEnabled(reverseZ);
  (void)detail::rebuildPostShader(m_shader.get(), kTag);
}

void DepthOfFieldPass::resize(int width, int height) {
  (void)m_blur.resize(width, height, m_blur.getDepth());
  (void)m_output.resize(width, height, m_output.getDepth());
}

// render lets go of the depth itself only after it has drawn; after one of its early returns, this
// call does it.
void DepthOfFieldPass::releaseInputs() { m_depthInput.releaseTexture(); }

std::shared_ptr<RenderBufferHandle> DepthOfFieldPass::render(const shared::RenderSettings& settings,
                                                             const shared::CameraSettings& cameraSettings,
                                                             const quillo::cg::Camera& renderCamera,
                                                             const quillo::gl::Texture* input) {
  // Fewer than one sample switches the effect off, so this exit logs no warning, unlike the ones
  // below.
  if (settings.depthOfFieldSamples < 1) {
    return nullptr;
  }
  if (input == nullptr) {
    LOG(WARNING) << "[" << kTag << "] no frame result to blur";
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
  // The host's viewport runs it too: on its own it puts back what it found.
  const ProgramAndClearColour program;
  RenderStateScope states(RenderStateScope::OnItsOwn::PutsBackWhatItFound);
  // An orthographic view has no field of view: its lens is the camera record's.
  const bool isOrthographic = renderCamera.getProjectionType() == quillo::cg::ProjectionType::Orthographic;
  // A 24 mm sensor and a field of view of 0.5 rad give 12 / tan(0.25), about 47 mm, and f/2.8 then
  // an aperture of about 16.8 mm. A field of view out of range makes both 0, which the lens
  // formula turns into no blur.
  const float focal = depth_of_field::focalLength(
      cameraSettings.sensorSize, isOrthographic ? cameraSettings.verticalFov : renderCamera.getVerticalFov());
  const float aperture = depth_of_field::apertureDiameter(focal, cameraSettings.fStops);

  // Run once per draw, with only the step differing. Depth and kernel keep texture units 1 and 2,
  // while each draw binds its own colour source to unit 0 and the gather also uses unit 3.
  const auto setUniforms = [&](int step) {
    m_shader->setUniform("uApertureDiameter", aperture);
    m_shader->setUniform("uFocalLength", focal);
    m_shader->setUniform("uFocussedPlane", cameraSettings.focusDistance);
    m_shader->setUniform("uSensorSize", cameraSettings.sensorSize);
    // The depth buffer holds the render camera's mapping, whatever the record says.
    m_shader->setUniform("uFarPlane", renderCamera.getFar());
    m_shader->setUniform("uNearPlane", renderCamera.getNear());
    m_shader->setUniform("uIsOrthographic", isOrthographic ? 1 : 0);
    m_shader->setUniform("uMillimetresPerUnit", m_millimetresPerUnit);
    // 32 samples limit the blur to 32 pixels; 200 samples limit it to 64, while uNumSamples stays
    // 200.
    m_shader->setUniform("uMaxCoc", depth_of_field::maxCocPixels(settings.depthOfFieldSamples));
    m_shader->setUniform("uNumSamples", static_cast<GLint>(settings.depthOfFieldSamples));
    m_shader->setUniform("uDofStep", step);
    m_shader->setTexture2D("uDepthTexture", depth, 1, m_pointSampler);
    if (m_kernel) {
      m_shader->setTexture2D("uKernelData", m_kernel->getTexture(), 2, m_pointSampler);
    }
  };

  // Colour and circle of confusion, kept alive until the gather has read them.
  detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), m_blur), m_blur, true);
  m_shader->use();
  setUniforms(0);
  m_shader->setTexture2D("uColorTexture", input, 0, m_pointSampler);
  FullscreenQuad::instance().render();
  const std::shared_ptr<RenderBufferHandle> prepared = m_blur.getColorBuffer(0);
  m_blur.unbind();

  detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), m_output), m_output, true);
  m_shader->use();
  setUniforms(1);
  // Linear here, so that lookups between texels blend their neighbours; the unblurred input on
  // unit 3 is read by nearest texel.
  m_shader->setTexture2D("uColorTexture", prepared ? prepared->getTexture() : nullptr, 0, m_linearSampler);
  m_shader->setTexture2D("uSourceTexture", input, 3, m_pointSampler);
  FullscreenQuad::instance().render();
  // Both steps bind the depth, so it can go only after the second draw.
  m_depthInput.releaseTexture();
  // The handle is taken while the target is still bound, so the buffer stays alive for the caller
  // after the unbind.
  auto result = m_output.getColorBuffer(0);
  m_output.unbind();
  return result;
}

void DepthOfFieldPass::setSceneUnit(float millimetresPerUnit) {
  // The negated test catches NaN as well as zero and negative values, and isfinite catches
  // infinity. A bad value falls back to 10 mm per unit at each call, but is logged only once per
  // pass object. A scene in metres passes 1000, so a focus distance of 5 means 5000 mm.
  if (!(millimetresPerUnit > 0.0f) || !std::isfinite(millimetresPerUnit)) {
    if (!m_hasLoggedSceneUnit) {
      LOG(WARNING) << "[" << kTag << "] scene unit of " << millimetresPerUnit
                   << " mm is not a length; depth of field takes centimetres";
      m_hasLoggedSceneUnit = true;
    }
    m_millimetresPerUnit = depth_of_field::kMillimetresPerSceneUnit;
    return;
  }
  m_millimetresPerUnit = millimetresPerUnit;
}

void DepthOfFieldPass::registerDebugBuffers(IDebugBufferRegistry& registry) {
  // Shows the gathered result, not the intermediate image in m_blur.
  registry.add("PP::DOF", m_output, 0, DebugBufferDisplay{});
}

}  // namespace pryden
