/*
 * Turns the participating media seen by a spot light's shadow camera into a 3D extinction texture.
 * Initialisation derives the grid from the light's settings and creates two textures of that same
 * extent, so it has to come before the first update. An update then runs two passes: the media
 * pass fills the media target, and the accumulation pass reads it and writes the extinction
 * texture.
 */
#include "renderer/lights/ExtinctionMap.h"

#include <algorithm>
#include <string>

#include "base/cg/Camera.h"
#include "settings/HardwareCapabilities.h"
#include "settings/SettingsRegistry.h"
#include "gl/DebugGroup.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/IMediaScene.h"
#include "renderer/lights/ParticipatingMediaPass.h"
#include "renderer/targets/FramebufferObject.h"

namespace pryden {

namespace {

const quillo::gl::TextureFormat kFormat{GL_TEXTURE_3D, false, GL_R16F, GL_RED, GL_FLOAT};

// Negative settings become 0; a plain cast would turn -1 into 4294967295 and request an enormous
// grid.
std::uint32_t toRequest(std::int32_t value) { return static_cast<std::uint32_t>(std::max(value, 0)); }

}  // namespace

void requestLightResolution(VolumetricsDispatchSettings& dispatch, const ILightComponent& component) {
  const shared::Light::Volumetrics& volumetrics = component.getLight().volumetrics;
  dispatch.requestedGroups = {toRequest(volumetrics.resolution.x), toRequest(volumetrics.resolution.y),
                              toRequest(volumetrics.resolution.z)};
  // Both requests must be stored before update, which derives the dispatch values from them and
  // the hardware limits.
  dispatch.requestedThreadsPerDimension = toRequest(volumetrics.resolutionScale);
  dispatch.update(*SettingsRegistry::instance().get<HardwareCapabilities>(std::make_shared<HardwareCapabilities>()));
}

ExtinctionMap::ExtinctionMap() : m_mediaTarget(std::make_unique<FramebufferObject>("ExtinctionMap")) {}

// Defined here because the header only forward-declares the types held by the unique pointers, and
// deleting them needs the complete types.
ExtinctionMap::~ExtinctionMap() = default;

void ExtinctionMap::initialize(const ILightComponent& component) {
  requestLightResolution(m_dispatch, component);
  // Valid only after the request above has been recomputed.
  const glm::ivec3 extent = m_dispatch.getGridExtent();
  const int x = extent.x;
  const int y = extent.y;
  const int z = extent.z;
  m_mediaTarget->destroy();
  if (!m_mediaTarget->initialize3dColorBuffer(x, y, z, kFormat)) {
    LOG(WARNING) << "[ExtinctionMap] Cannot create the media target of " << x << "x" << y << "x" << z;
  }
  m_extinctionTexture = quillo::gl::Texture::create3d(x, y, z, kFormat);
  if (m_extinctionTexture == nullptr) {
    LOG(WARNING) << "[ExtinctionMap] Cannot create the extinction texture of " << x << "x" << y << "x" << z;
  } else {
    m_extinctionTexture->setName("Spot Extinction");
  }
  // The thread count is compiled into the shader as a define, so a different count needs a newly
  // created shader.
  m_accumulationShader = quillo::gl::Shader::create(
      kShaderName, {"", "", "", "", "", kShaderFile},
      {{"THREADS_IN_WORKGROUP_PER_DIMENSION", std::to_string(m_dispatch.threadsPerDimension)}}, {});
  static_cast<void>(quillo::gl::Shader::loadAndCompile(m_accumulationShader.get(), false));
  // The shared pointer is kept as a member so the media shaders live at least as long as this map
  // holds it.
  m_mediaShaders = ParticipatingMediaPass::acquireMediaShaders();
}

void ExtinctionMap::update(ILightComponent& component, IMediaScene& scene) {
  if (!m_needsUpdate) {
    return;
  }
  quillo::gl::DebugGroup group("ExtinctionMap");
  const quillo::cg::Camera camera = component.getShadowCamera();
  const std::array<std::uint32_t, 3> size = m_dispatch.getGridSize();
  {
    RenderState grid = currentRenderState();
    grid.viewport = {0, 0, static_cast<GLint>(size[0]), static_cast<GLint>(size[1])};
    useRenderState(grid);
  }
  ParticipatingMediaPass::generateMedia(scene, camera, *m_mediaTarget, 1, size, 0.0f, 0, false, 1.0f);
  const std::shared_ptr<quillo::gl::Texture> media = m_mediaTarget->getColorTexture(0);
  if (media != nullptr && m_extinctionTexture != nullptr && m_accumulationShader != nullptr) {
    ParticipatingMediaPass::renderAccumulation(scene, camera, *media, *m_extinctionTexture, *m_accumulationShader,
                                               m_dispatch);
  }
  // Cleared even when the accumulation was skipped for a missing texture or shader, so the map
  // waits for the next setNeedsUpdate(true).
  m_needsUpdate = false;
}

}  // namespace pryden
