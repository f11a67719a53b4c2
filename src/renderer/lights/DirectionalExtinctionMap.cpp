/*
 * Builds a directional light's extinction volume on the GPU. initialize creates the textures and
 * shaders; update, when marked, alternates between filling the media target for one camera and
 * accumulating it. The cascades go first, into the 2D extension texture, then two passes over the
 * light's bounds write the 3D volume, the second with the extension bound for reading. All passes
 * share one media target, so each accumulation has to follow its own media generation directly.
 */
#include "renderer/lights/DirectionalExtinctionMap.h"

#include <string>

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/Helper.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/lights/DirectionalLight.h"
#include "renderer/lights/ExtinctionMap.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/IMediaScene.h"
#include "renderer/lights/ParticipatingMediaPass.h"
#include "renderer/targets/FramebufferObject.h"

namespace pryden {

namespace {

const quillo::gl::TextureFormat kVolumeFormat{GL_TEXTURE_3D, false, GL_R16F, GL_RED, GL_FLOAT};
// The internal format has to stay the GL_R16F that update names when it binds this texture as an
// image.
const quillo::gl::TextureFormat kExtensionFormat{GL_TEXTURE_2D, true, GL_R16F, GL_RED, GL_FLOAT};

}  // namespace

DirectionalExtinctionMap::DirectionalExtinctionMap()
    : m_mediaTarget(std::make_unique<FramebufferObject>("DirectionalExtinctionMap")),
      m_extensionTarget(std::make_unique<FramebufferObject>("ExtendedExtinctionBuffer")) {}

DirectionalExtinctionMap::~DirectionalExtinctionMap() = default;

// The box's z values are distances in front of the camera, so max.z is where the volumetrics end;
// renderDebug negates them to get view space.
quillo::cg::Camera DirectionalExtinctionMap::boxCamera(const glm::mat4& view, const quillo::cg::BoundingBox& box) {
  quillo::cg::Camera camera(view);
  camera.setOrthographic(box);
  camera.setVolumetricsFarClip(box.max.z);
  return camera;
}

void DirectionalExtinctionMap::initialize(const ILightComponent& component) {
  // Comes first: the texture sizes here and the thread count in loadShaders are both read from
  // m_dispatch.
  requestLightResolution(m_dispatch, component);
  const glm::ivec3 extent = m_dispatch.getGridExtent();
  const int x = extent.x;
  const int y = extent.y;
  const int z = extent.z;
  m_mediaTarget->destroy();
  m_extensionTarget->destroy();
  m_extinctionTexture = quillo::gl::Texture::create3d(x, y, z, kVolumeFormat);
  // A failure is just logged. update checks for missing textures itself and then does no work.
  if (!m_mediaTarget->initialize3dColorBuffer(x, y, z, kVolumeFormat) || m_extinctionTexture == nullptr ||
      !m_extensionTarget->initializeSingleColorBuffer(x, y, kExtensionFormat)) {
    LOG(WARNING) << "[DirectionalExtinctionMap] Cannot create the textures of " << x << "x" << y << "x" << z;
  }
  if (m_extinctionTexture != nullptr) {
    m_extinctionTexture->setName("Directional Extinction");
  }
  loadShaders();
  m_mediaShaders = ParticipatingMediaPass::acquireMediaShaders();
}

// The thread count is compiled into all three shaders, so a changed dispatch needs them built
// again, which initialize does by calling this after the resolution request.
void DirectionalExtinctionMap::loadShaders() {
  const std::string t = std::to_string(m_dispatch.threadsPerDimension);
  m_directionalShader = quillo::gl::Shader::create(
      kDirectionalName, {"", "", "", "", "", "data/Volumetrics/directionalAccumulation.comp"},
      {{"THREADS_IN_WORKGROUP_PER_DIMENSION", t}, {"ORTHOGRAPHIC_PROJECTION", ""}}, {});
  m_reverseShader = quillo::gl::Shader::create(
      kReverseName, {"", "", "", "", "", "data/Volumetrics/extinctionAccumulation.comp"},
      {{"THREADS_IN_WORKGROUP_PER_DIMENSION", t}, {"REVERSE_ACCUMULATION", ""}, {"ORTHOGRAPHIC_PROJECTION", ""}}, {});
  m_extensionShader = quillo::gl::Shader::create(
      kExtensionName, {"", "", "", "", "", "data/Volumetrics/directionalExtensionAccumulation.comp"},
      {{"THREADS_IN_WORKGROUP_PER_DIMENSION", t}, {"ORTHOGRAPHIC_PROJECTION", ""}}, {});
  for (quillo::gl::Shader* shader : {m_directionalShader.get(), m_reverseShader.get(), m_extensionShader.get()}) {
    static_cast<void>(quillo::gl::Shader::loadAndCompile(shader, false));
  }
}

void DirectionalExtinctionMap::update(ILightComponent& component, IMediaScene& scene) {
  if (!m_needsUpdate) {
    return;
  }
  quillo::gl::DebugGroup group("DirectionalExtinctionMap");
  const auto* light = dynamic_cast<const DirectionalLight*>(component.getLightModel());
  // Any other light model ends the update here with the mark still set.
  if (light == nullptr) {
    return;
  }
  const std::array<std::uint32_t, 3> size = m_dispatch.getGridSize();
  {
    RenderState grid = currentRenderState();
    // The viewport covers the x and y cells of the grid, so media generation draws one pixel per
    // cell column.
    grid.viewport = {0, 0, static_cast<GLint>(size[0]), static_cast<GLint>(size[1])};
    useRenderState(grid);
  }
  const std::shared_ptr<quillo::gl::Texture> media = m_mediaTarget->getColorTexture(0);
  const std::shared_ptr<quillo::gl::Texture> extension = m_extensionTarget->getColorTexture(0);
  if (media == nullptr || extension == nullptr || m_extinctionTexture == nullptr) {
    // Clears the mark, so that missing textures are not tried again every frame but only after the
    // next marking.
    m_needsUpdate = false;
    return;
  }
  const auto generate = [&](const quillo::cg::Camera& camera) {
    ParticipatingMediaPass::generateMedia(scene, camera, *m_mediaTarget, 1, size, 0.0f, 0, true,
                                          light->getInfiniteVolumeDensityScale());
  };

  const auto& cascades = light->getVolumetricCascades();
  // Each cascade refills the media target from its own box and accumulates into the same extension
  // texture; the index set below tells the shader which of these passes is running.
  for (std::size_t n = 0; n < cascades.size(); ++n) {
    const quillo::cg::Camera camera = boxCamera(cascades[n].viewMatrix, cascades[n].lightSpaceBox);
    generate(camera);
    m_extensionShader->use();
    m_extensionShader->setUniform("extensionPass", static_cast<GLint>(n));
    ParticipatingMediaPass::renderAccumulation(scene, camera, *media, *extension, *m_extensionShader, m_dispatch);
  }
  // Without cascades nothing has written the extension texture in this update, so it is filled
  // with 1; otherwise the last pass would read what an earlier update left there.
  if (cascades.empty()) {
    m_extensionTarget->bind();
    RenderState cleared = currentRenderState();
    cleared.viewport = {0, 0, m_extensionTarget->getWidth(), m_extensionTarget->getHeight()};
    useRenderState(cleared);
    glUseProgram(0);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_extensionTarget->unbind();
  }

  const quillo::cg::BoundingBox& bounds = light->getLightSpaceBounds();
  const quillo::cg::Camera reverse = boxCamera(light->getLightViewMatrix(), bounds);
  // The media is generated anew although the bounds are the same as in the last pass, because the
  // two passes look through different view matrices.
  generate(reverse);
  ParticipatingMediaPass::renderAccumulation(scene, reverse, *media, *m_extinctionTexture, *m_reverseShader,
                                             m_dispatch);

  const quillo::cg::Camera directional = boxCamera(component.getVolumetricViewMatrix(), bounds);
  generate(directional);
  m_directionalShader->use();
  // Image bindings belong to the context, not to the program, so the extension texture can be
  // bound here for the dispatch inside renderAccumulation.
  glBindImageTexture(2, extension->getTextureId(), 0, GL_FALSE, 0, GL_READ_ONLY, GL_R16F);
  ParticipatingMediaPass::renderAccumulation(scene, directional, *media, *m_extinctionTexture, *m_directionalShader,
                                             m_dispatch);
  m_needsUpdate = false;
}

void DirectionalExtinctionMap::renderDebug(int, int, ILightComponent& component, quillo::gl::Shader& debugShader) {
  const auto* light = dynamic_cast<const DirectionalLight*>(component.getLightModel());
  if (light == nullptr) {
    return;
  }
  const auto drawCamera = [&debugShader](const glm::mat4& view, const quillo::cg::BoundingBox& box,
                                         const glm::vec4& colour) {
    debugShader.setUniform("uColor", colour);
    // The box lies in front of the camera, along its -z.
    const glm::mat4 cameraToWorld = glm::inverse(view);
    // Negating z swaps the ends: distances 2 to 10 become view-space z from -10 to -2, which keeps
    // min below max.
    const quillo::cg::BoundingBox viewBox(glm::vec3(box.min.x, box.min.y, -box.max.z),
                                          glm::vec3(box.max.x, box.max.y, -box.min.z));
    quillo::gl::Helper::drawBox(viewBox, cameraToWorld);
    // The empty callback ignores the colour offered for each axis, so the axes keep the colour of
    // their box.
    quillo::gl::Helper::drawAxes(cameraToWorld, 500.0f, [&debugShader](const glm::vec4&) {});
  };
  // Blue is the component's volumetric view, red each cascade, green the light's own view. Blue
  // and green share the same bounds, so they differ by their view matrices alone.
  drawCamera(component.getVolumetricViewMatrix(), light->getLightSpaceBounds(), glm::vec4(0, 0, 1, 1));
  for (const auto& cascade : light->getVolumetricCascades()) {
    drawCamera(cascade.viewMatrix, cascade.lightSpaceBox, glm::vec4(1, 0, 0, 1));
  }
  drawCamera(light->getLightViewMatrix(), light->getLightSpaceBounds(), glm::vec4(0, 1, 0, 1));
}

}  // namespace pryden
