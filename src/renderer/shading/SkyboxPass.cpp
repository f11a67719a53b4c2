/*
 * Fills the image behind the scene and later joins it with the lit opaque image. fromScene
 * collects the settings of a frame, render picks one of three ways to fill its target and may then
 * attenuate the result, and composite takes the handle render returned and blends the opaque image
 * over it. The shaders and samplers come from initialize, which has to run first: without the
 * shaders render can only clear to the plain colour, and composite leaves the opaque image out.
 */
#include "renderer/shading/SkyboxPass.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "base/cg/Camera.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/lights/IVolumetricLightingProvider.h"
#include "renderer/shading/detail/ShadingSupport.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneSettings.h"

namespace pryden {

SkyboxSettings SkyboxSettings::fromScene(const PrydenScene& scene) {
  SkyboxSettings settings;
  // Without render settings the three fields keep their defaults; replaceBackground is then false,
  // so render does not draw the environment.
  if (const shared::RenderSettings* render = scene.getRenderSettings(); render != nullptr) {
    settings.replaceBackground = render->replaceBackground;
    settings.environmentRotation = render->environmentRotation;
    settings.blurFactor = render->backgroundBlurFactor;
  }
  const shared::SceneSettings& sceneSettings = scene.getSceneDescription().getSceneSettings();
  settings.color = sceneSettings.backgroundColor;
  settings.opacity = sceneSettings.backgroundOpacity;
  settings.hasBackgroundObject = sceneSettings.hasBackgroundObject;
  const shared::MaterialAssignmentSettings& projection = sceneSettings.backgroundMaterial;
  settings.tiling = {projection.TilingU, projection.TilingV};
  settings.offset = {projection.OffsetU, projection.OffsetV};
  settings.repeat = {projection.RepeatU, projection.RepeatV};
  settings.isTileEnabled = projection.TileEnabled;
  settings.isSeamlessRepeat = projection.SeamlessRepeat;
  settings.backgroundTexture = scene.getBackgroundTexture();
  settings.prefilteredEnvironment = scene.getPrefilteredEnvironment();
  return settings;
}

// Constructor and destructor are defined here because the header only declares Shader, and
// destroying the unique_ptr members needs the complete type.
SkyboxPass::SkyboxPass() = default;
SkyboxPass::~SkyboxPass() = default;

// Calling this again replaces all four shader objects, so pointers obtained earlier from the
// getters are no longer valid.
void SkyboxPass::initialize(SamplerCache& samplers) {
  m_skyboxShader = detail::createShadingShader("Skybox Shader", "data/skyboxv2.vs", "data/skybox.fs");
  m_copyShader = detail::createShadingShader("fx copy Shader", "data/fullscreen.vs", "data/fullscreen.fs");
  m_wrappedCopyShader = detail::createShadingShader("fx copy texture wrapped", "data/fullscreenTextureMapped.vs",
                                                    "data/fullscreenTextureMapped.fs");
  m_extinctionShader =
      detail::createShadingShader("Skybox Extinction Shader", "data/fullscreen.vs", "data/Volumetrics/skyboxExtinction.fs");
  m_environmentSampler = samplers.getSampler(samplers::prefEnvironmentSampler());
  m_linearSampler = samplers.getSampler(samplers::clampToEdgeLinearSampler());
  m_trilinearSampler = samplers.getSampler(samplers::clampToEdgeTrilinearSampler());
}

// Rebuilds the existing objects in place, so pointers obtained from the getters stay valid, unlike
// after a second initialize.
void SkyboxPass::reloadShaders() {
  for (quillo::gl::Shader* shader :
       {m_skyboxShader.get(), m_copyShader.get(), m_wrappedCopyShader.get(), m_extinctionShader.get()}) {
    (void)rebuildShader(shader);
  }
}

// The sampler pointers stay set, as the pass does not own them. Until initialize runs again,
// render only clears.
void SkyboxPass::release() {
  m_skyboxShader.reset();
  m_copyShader.reset();
  m_wrappedCopyShader.reset();
  m_extinctionShader.reset();
}

// The upper 3x3 part holds the whole rotation, as the matrix has no translation. A quarter turn,
// about 1.5708, takes +x to -z.
glm::mat3 SkyboxPass::environmentMatrix(float rotation) {
  return glm::mat3(glm::rotate(glm::mat4(1.0f), rotation, glm::vec3(0.0f, 1.0f, 0.0f)));
}

std::shared_ptr<RenderBufferHandle> SkyboxPass::render(const SkyboxSettings& settings, const quillo::cg::Camera& camera,
                                                       const Media& media, BufferedRenderTarget& target) {
  // Binding also borrows the target's buffers from the pool, so it has to come before the clear
  // and before getColorBuffer below.
  target.bind();
  const int width = target.getWidth();
  const int height = target.getHeight();
  RenderStateScope states;
  RenderState cleared = states.base();
  cleared.viewport = {0, 0, width, height};
  // glClear obeys the depth mask: with depth writes off, the depth attachment would keep its old
  // values.
  cleared.isDepthWrite = true;
  const bool isOrthographic = camera.getProjectionType() == quillo::cg::ProjectionType::Orthographic;
  // The branches are tried in order. View rays of an orthographic camera are parallel and would
  // all meet an infinitely distant cube at one point, so such a camera gets no environment. It
  // does not get the image either while replaceBackground is set, because the second branch
  // requires that switch to be off; it ends in the plain clear.
  if (settings.replaceBackground && settings.prefilteredEnvironment != nullptr && !isOrthographic &&
      m_skyboxShader != nullptr) {
    renderEnvironment(settings, camera, width, height);
  } else if (!settings.replaceBackground && settings.backgroundTexture != nullptr && settings.hasBackgroundObject &&
             m_wrappedCopyShader != nullptr) {
    states.use(cleared);
    glUseProgram(0);
    glClearColor(settings.color.r, settings.color.g, settings.color.b, settings.opacity);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderBackgroundImage(settings, camera);
  } else {
    states.use(cleared);
    glUseProgram(0);
    glClearColor(settings.color.r, settings.color.g, settings.color.b, settings.opacity);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // This comes after the branches because it multiplies what they have left in the target.
  if (media.provider != nullptr && media.scene != nullptr && media.operation != nullptr &&
      media.provider->isEnabled(*media.scene) && m_extinctionShader != nullptr) {
    renderExtinction(camera, media);
  }
  // The handle is fetched before unbind, which drops the target's own reference to a buffer that
  // is not retained. Holding it here keeps the image alive for the caller.
  auto result = target.getColorBuffer(0);
  target.unbind();
  return result;
}

void SkyboxPass::renderEnvironment(const SkyboxSettings& settings, const quillo::cg::Camera& camera, int width,
                                   int height) {
  RenderStateScope states;
  RenderState cleared = states.base();
  cleared.viewport = {0, 0, width, height};
  cleared.isDepthWrite = true;
  states.use(cleared);
  glUseProgram(0);
  // The settings' colour and opacity play no part in this branch; the clear is transparent black
  // whatever they hold.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Only the rotation of the view: the environment lies infinitely far away.
  glm::mat4 view = glm::mat4(glm::mat3(camera.getViewMatrix()));
  // Every pixel shows the sky: the quad is not depth-tested, whatever the convention in force.
  RenderState sky = cleared;
  sky.isDepthWrite = false;
  sky.isDepthTest = false;
  states.use(sky);
  m_skyboxShader->use();
  m_skyboxShader->setUniform("uViewMatrix", view);
  m_skyboxShader->setUniform("uProjectionMatrix", camera.getProjectionMatrix());
  m_skyboxShader->setUniform("uEnvironmentMatrix", environmentMatrix(settings.environmentRotation));
  m_skyboxShader->setUniform("uMaxLod", static_cast<GLint>(settings.prefilteredEnvironment->getMipLevelCount()));
  m_skyboxShader->setUniform("uBlurLevel", settings.blurFactor);
  m_skyboxShader->setUniform("uEnvmapBackgroundLod", settings.blurFactor);
  m_skyboxShader->setTextureCube("uSkybox", settings.prefilteredEnvironment, 0, m_environmentSampler);
  FullscreenQuad::instance().render();
  states.use(cleared);
}

// Uses the shader and the texture without testing them: render calls this only when both exist,
// and after it has cleared to the background colour.
void SkyboxPass::renderBackgroundImage(const SkyboxSettings& settings, const quillo::cg::Camera& camera) {
  quillo::gl::Shader& shader = *m_wrappedCopyShader;
  shader.use();
  shader.setUniform("uTextureOffset", settings.offset);
  shader.setUniform("uTextureTiling", settings.tiling);
  // With tiling off the repeat is sent as (1, 1) whatever the scene holds, so (3, 2) becomes (1,
  // 1). Offset and tiling are sent unchanged either way.
  shader.setUniform("uTextureRepeat", settings.isTileEnabled ? settings.repeat : glm::vec2(1.0f));
  shader.setUniform("uTextureSeamlessRepeat", settings.isSeamlessRepeat ? 1 : 0);
  shader.setUniform("uRenderProjectionMatrix", camera.getRenderProjectionMatrix());
  shader.setUniform("uProjectionMatrix", camera.getProjectionMatrix());
  // Trilinear filtering blends between mip levels, so it is chosen only from two levels up; a
  // texture with a single level takes the linear sampler.
  const bool hasMipmaps = settings.backgroundTexture->getMipLevelCount() > 1;
  shader.setTexture2D("uColorBuffer", settings.backgroundTexture, 0, hasMipmaps ? m_trilinearSampler : m_linearSampler);
  FullscreenQuad::instance().render();
}

void SkyboxPass::renderExtinction(const quillo::cg::Camera& camera, const Media& media) {
  // The background seen through the media: multiplied by their transmittance.
  RenderStateScope states;
  RenderState attenuated = states.base();
  // The source factor is zero and the destination factor is the shader's output, so with an
  // additive equation the result is their product: a background of 0.8 under an output of 0.5
  // becomes 0.4. For the alpha channel GL_SRC_COLOR means the source alpha, so the background's
  // opacity is scaled too. The equations are kept from the base block.
  for (auto& blend : attenuated.blend) {
    blend = {true, GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_SRC_COLOR, blend.equationRgb, blend.equationAlpha};
  }
  states.use(attenuated);
  quillo::gl::Shader& shader = *m_extinctionShader;
  shader.use();
  const IVolumetricLightingProvider& provider = *media.provider;
  shader.setUniform("uVolumetricsClusterSize",
                    glm::vec3(static_cast<float>(provider.getClusterSize(0)), static_cast<float>(provider.getClusterSize(1)),
                              static_cast<float>(provider.getClusterSize(2))));
  shader.setTexture3D("uScatteringTexture", provider.getScatteringTexture(), 1, m_linearSampler);
  shader.setUniform("uClipRect", provider.getFroxelProjectionParams(*media.operation, *media.scene, camera));
  FullscreenQuad::instance().render();
  states.use(states.base());
}

std::shared_ptr<RenderBufferHandle> SkyboxPass::composite(const quillo::gl::Texture* opaque,
                                                          const std::shared_ptr<RenderBufferHandle>& skybox,
                                                          BufferedRenderTarget& target) {
  // Tested before bind, so this return has nothing to unbind.
  if (opaque == nullptr) {
    return {};
  }
  target.bind();
  RenderStateScope states;
  RenderState copied = states.base();
  copied.viewport = {0, 0, target.getWidth(), target.getHeight()};
  states.use(copied);
  // The sky goes under the opaque image texel for texel: copied where it can be, else drawn.
  const auto output = target.getColorBuffer(0);
  const quillo::gl::Texture* sky = skybox ? skybox->getTexture() : nullptr;
  const quillo::gl::Texture* outputTexture = output ? output->getTexture() : nullptr;
  // A missing texture on either side or a refused copy leads to the drawn path. The clear gives
  // the target defined contents before the quad is drawn and before the opaque image is blended
  // over it.
  if (sky == nullptr || outputTexture == nullptr || !FullscreenQuad::copyTexels(*sky, *outputTexture)) {
    glUseProgram(0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    FullscreenQuad::instance().renderTexture(sky);
  }
  // The opaque image, premultiplied, over the sky.
  RenderState over = copied;
  // The result is opaque + sky * (1 - alpha). An opaque value of 0.3 at alpha 0.5 over a sky of
  // 0.8 gives 0.3 + 0.8 * 0.5 = 0.7. The source factor is one because the colour already contains
  // its alpha; GL_SRC_ALPHA would multiply it in a second time.
  for (auto& blend : over.blend) {
    blend = {true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, blend.equationRgb,
             blend.equationAlpha};
  }
  states.use(over);
  if (m_copyShader) {
    m_copyShader->use();
    m_copyShader->setTexture2D("uColorBuffer", opaque, 0, m_linearSampler);
    FullscreenQuad::instance().render();
  }
  RenderState finished = over;
  // Blending is switched off once the draw is done, so that it does not stay in force for draws
  // that follow under this block.
  for (auto& blend : finished.blend) {
    blend.isEnabled = false;
  }
  states.use(finished);
  auto result = target.getColorBuffer(0);
  target.unbind();
  return result;
}

}  // namespace pryden
