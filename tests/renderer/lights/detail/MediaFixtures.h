/*
 * Runs the participating media pass on a real GL context over box volumes and fake lights, and
 * reads its textures back. For each frame the scene rehashes its lights and refreshes the light
 * and volume buffers, the clusters are culled from the light buffer, and the media pass renders
 * with that result. Both passes are built on first use from the registry, so a test can adjust
 * settings before then. m_lights owns the components, while the scene keeps plain pointers to
 * them.
 */
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "detail/LightFixtures.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/FrameInfo.h"
#include "settings/HardwareCapabilities.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SettingsRegistry.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/HardwareCapabilitiesQuery.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/lights/ClusteredShadingPass.h"
#include "renderer/lights/IMediaScene.h"
#include "renderer/lights/ParticipatingMediaPass.h"
#include "renderer/lights/PrydenLightBuffer.h"
#include "renderer/lights/PrydenVolumeBuffer.h"
#include "renderer/output/RenderOperationContext.h"
#include "scenemodel/RenderSettings.h"
#include "support/SourceDataGLTest.h"

namespace pryden::test {

// A render scene of volumes and fake lights with its own volume and light buffers.
class FakeMediaScene : public IMediaScene {
public:
  quillo::cg::BoundingBox getSceneBounds() const override { return bounds; }
  quillo::cg::BoundingBox getObjectBounds() const override { return bounds; }
  // This scene has no shadow casters, so nothing is drawn and the statistics stay as they were.
  void renderShadowCasters(const ShadowCasterShaders&, const ShadowUniformCallback&, const ShadowCullingPredicate&,
                           ShadowCasterStatistics*) override {}
  GLuint getLightRecordBuffer() const override { return lightBuffer.getLightBuffer(); }
  GLuint getCascadeRecordBuffer() const override { return lightBuffer.getCascadeBuffer(); }
  std::vector<ILightComponent*> getLightComponents() const override { return lights; }
  std::vector<std::shared_ptr<const shared::VolumeObject>> getVolumeObjects() const override { return volumes; }
  const PrydenVolumeBuffer& getVolumeBuffer() const override { return volumeBuffer; }
  const shared::RenderSettings* getRenderSettings() const override { return settings.get(); }
  quillo::data::Identifier getSceneCameraId() const override { return cameraId; }

  // A box of one medium (type 2): raw density, world centre and full size.
  void addBox(float density, const glm::vec3& centre, const glm::vec3& size, std::uint64_t id = 1) {
    // Boxes added with the default argument all share id 1; pass distinct ids where a test has to
    // tell them apart.
    auto volume = std::make_shared<shared::VolumeObject>(quillo::data::Identifier(id));
    volume->Type = shared::VolumeObject::SingleMediumType;
    volume->Scattering = density;
    volume->Size = size;
    volume->Transform = glm::translate(glm::mat4(1.0f), centre);
    // Computed after the other fields are filled in. Once in the list the volume is const, so
    // later changes cannot go through getVolumeObjects.
    volume->Hash = volume->computeHash();
    volumes.push_back(volume);
  }
  // Light and volume records for the camera.
  void updateBuffers(const quillo::cg::Camera& camera) {
    for (ILightComponent* light : lights) {
      // Picks up edits made to the records since the last update. The cast requires every entry of
      // lights to be a FakeLightComponent.
      static_cast<FakeLightComponent*>(light)->light.hash = static_cast<FakeLightComponent*>(light)->light.computeHash();
    }
    lightBuffer.update(*this, camera, {});
    volumeBuffer.update(*this);
  }

  quillo::cg::BoundingBox bounds{glm::vec3(-10.0f), glm::vec3(10.0f)};
  std::vector<ILightComponent*> lights;
  std::vector<std::shared_ptr<const shared::VolumeObject>> volumes;
  std::shared_ptr<shared::RenderSettings> settings = std::make_shared<shared::RenderSettings>(3);
  quillo::data::Identifier cameraId;
  PrydenLightBuffer lightBuffer;
  PrydenVolumeBuffer volumeBuffer;
};

// A context with the source data folder, a registry holding the culling and debug settings and
// the device's limits, the full-screen quad and the sampler cache, and the scene.
class MediaGLFixture : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    // Has to come first, because the capability query below needs a current GL context.
    SourceDataGLTest::SetUp();
    m_registry.registerSettings<SettingsKey::ClusteredShadingSettings>();
    m_registry.registerSettings<SettingsKey::HardwareCapabilities>(pryden::queryHardwareCapabilities());
    m_registry.registerSettings<SettingsKey::RenderDebugSettings>();
    ClusteredShadingSettings& clusters = *m_registry.get<ClusteredShadingSettings>();
    // A small grid: 4 x 4 x 8 gives 128 froxels.
    clusters.froxelCountX = 4;
    clusters.froxelCountY = 4;
    clusters.froxelCountZ = 8;
    clusters.activateClusteredShading = true;
    // The quad is a shared instance that outlives a single test, so TearDown pairs this with
    // cleanup while the context still exists.
    FullscreenQuad::instance().initialize();
    m_scene.settings->volumetricsEnabled = true;
    m_scene.settings->volumetricsResolution = {2, 2, 4};
    m_scene.settings->volumetricsResolutionScale = 4;
    m_scene.settings->densityScale = 100.0f;  // extinction coefficient = raw density
  }
  void TearDown() override {
    // The media pass was constructed from the cluster pass, so it has to be destroyed first.
    m_pass.reset();
    m_clusters.reset();
    m_lights.clear();
    // These pointers dangle as soon as m_lights is cleared.
    m_scene.lights.clear();
    FullscreenQuad::instance().cleanup();
    SourceDataGLTest::TearDown();
  }

  ClusteredShadingPass& clusters() {
    if (m_clusters == nullptr) {
      m_clusters = std::make_unique<ClusteredShadingPass>(m_registry);
    }
    return *m_clusters;
  }
  ParticipatingMediaPass& pass() {
    if (m_pass == nullptr) {
      // Calling clusters() here also builds the cluster pass if no test code has asked for it yet.
      m_pass = std::make_unique<ParticipatingMediaPass>(clusters(), m_samplers, m_registry);
    }
    return *m_pass;
  }
  // A perspective camera at the origin looking down -z.
  static quillo::cg::Camera viewCamera(float fov = 0.8f, float nearPlane = 1.0f, float farPlane = 100.0f,
                                       float range = 40.0f) {
    quillo::cg::Camera camera("View");
    camera.applyPerspective(fov, 1.0f, nearPlane, farPlane);
    camera.updateViewMatrix(glm::mat4(1.0f));
    // With the defaults the volumetric range ends at 40, well before the far plane at 100.
    camera.setVolumetricsFarClip(range);
    return camera;
  }
  // The frame step as the renderer runs it: buffers, culling, then the pass.
  void renderFrame(const quillo::cg::Camera& camera, std::int32_t kind = 1, std::int32_t face = -1) {
    // The order matters: culling works from the light buffer filled here, and the media pass uses
    // the cluster pass after culling.
    m_scene.updateBuffers(camera);
    clusters().cullLights(camera, m_scene.lightBuffer);
    RenderOperationContext context;
    context.kind = kind;
    context.faceIndex = face;
    // The context only points at m_frame, so changes a test makes to it apply to the next frame.
    context.frameInfo = &m_frame;
    pass().render(m_scene, camera, m_samplers, context);
    // Blocks until the GPU has completed the frame's commands.
    glFinish();
  }

  static std::vector<glm::vec4> readVolume(const quillo::gl::Texture& texture) {
    // The first factor is widened so that the product is computed in std::size_t. Texel (x, y, z)
    // ends up at x + width * (y + height * z): in an 8 x 8 x 16 texture, (1, 2, 3) is at 1 + 8 *
    // 26 = 209.
    std::vector<glm::vec4> texels(static_cast<std::size_t>(texture.getWidth()) * texture.getHeight() *
                                  texture.getDepth());
    // Reads mip level 0. The size limit is in bytes, 16 for the four floats of a texel, so 1024
    // texels need 16384.
    glGetTextureImage(texture.getTextureId(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * 16),
                      texels.data());
    return texels;
  }
  static std::vector<float> readRed(const quillo::gl::Texture& texture) {
    std::vector<float> texels(static_cast<std::size_t>(texture.getWidth()) * texture.getHeight() * texture.getDepth());
    // One float per texel keeps rows a multiple of 4 bytes, so GL's default pack alignment adds no
    // padding.
    glGetTextureImage(texture.getTextureId(), 0, GL_RED, GL_FLOAT, static_cast<GLsizei>(texels.size() * 4),
                      texels.data());
    return texels;
  }

  // The registry and samplers are declared before the passes built from them, so they are
  // destroyed after them.
  SettingsRegistry m_registry;
  SamplerCache m_samplers;
  FakeMediaScene m_scene;
  FrameInfo m_frame;
  std::vector<std::unique_ptr<FakeLightComponent>> m_lights;
  std::unique_ptr<ClusteredShadingPass> m_clusters;
  std::unique_ptr<ParticipatingMediaPass> m_pass;
};

}  // namespace pryden::test
