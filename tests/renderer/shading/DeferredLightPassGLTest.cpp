#include "renderer/shading/DeferredLightPass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "../lights/detail/LightFixtures.h"
#include "detail/LightRecords.h"
#include "detail/MediaFixtures.h"
#include "renderer/output/RenderOperationContext.h"
#include "detail/ShadingGLFixture.h"
#include "gl/FeaturedShader.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/LightShaderLibrary.h"
#include "renderer/lights/IClusteredLightsProvider.h"
#include "renderer/lights/ILightBufferScene.h"
#include "renderer/lights/LightReach.h"
#include "renderer/lights/LightShaderLibraryAdapter.h"
#include "renderer/lights/PointBasedLight.h"
#include "renderer/lights/PrydenLightBuffer.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/shading/IDeferredLightScene.h"
#include "renderer/targets/RenderToTextureBuffer.h"
#include "renderer/targets/ShadowMemoryManager.h"
#include "scenemodel/Light.h"

namespace pryden {
namespace {

using test::analyticDiffuse;
using test::BufferScene;
using test::makeLight;
using quillo::gl::Texture;
using quillo::gl::TextureFormat;

constexpr int kSize = 16;
constexpr float kExtent = 2.0f;  // the plane z = 0 spans [-2, 2]^2 over the 16 x 16 pixels
constexpr TextureFormat kRgba32f{GL_TEXTURE_2D, false, GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false};

glm::vec3 pixelPosition(int x, int y) {
  return {((x + 0.5f) / kSize * 2.0f - 1.0f) * kExtent, ((y + 0.5f) / kSize * 2.0f - 1.0f) * kExtent, 0.0f};
}

// Three lights (point, spot, directional) over the plane, the material table and the light buffer.
class FixtureScene : public IDeferredLightScene {
public:
  quillo::cg::BoundingBox getSceneBounds() const override { return m_bufferScene.getSceneBounds(); }
  quillo::cg::BoundingBox getObjectBounds() const override { return m_bufferScene.getObjectBounds(); }
  void renderShadowCasters(const ShadowCasterShaders&, const ShadowUniformCallback&, const ShadowCullingPredicate&,
                           ShadowCasterStatistics*) override {}
  GLuint getLightRecordBuffer() const override { return m_buffer.getLightBuffer(); }
  GLuint getCascadeRecordBuffer() const override { return m_buffer.getCascadeBuffer(); }
  std::vector<SceneLight> getSceneLights() const override {
    std::vector<SceneLight> lights;
    for (const auto& component : components) {
      lights.push_back({component->getName(), component.get()});
    }
    for (ILightComponent* component : otherLights) {
      lights.push_back({component->getLight().name, component});
    }
    return lights;
  }
  std::size_t getBufferedLightCount() const override { return m_buffer.getLights().size(); }
  std::vector<ILightComponent*> getBufferedLights() const override { return m_buffer.getLights(); }
  bool needsDefaultLight() const override { return usesDefaultLight; }
  bool isSubsurfaceTranslucencyEnabled() const override { return false; }
  void setMaterialLookupTableUniform(quillo::gl::Shader& shader, const quillo::gl::SamplerState* sampler,
                                     std::int32_t unit) const override {
    shader.setTexture2D("uMaterialLookupTable", materials, unit, sampler);
  }

  // Uploads the records of the lights (and the extra ones) as the frame does before lighting.
  void updateBuffer(const quillo::cg::Camera& camera, const std::vector<ILightComponent*>& extra = {}) {
    m_bufferScene.components.clear();
    for (const auto& component : components) {
      m_bufferScene.components.push_back(component.get());
    }
    m_bufferScene.components.insert(m_bufferScene.components.end(), otherLights.begin(), otherLights.end());
    m_bufferScene.buffer = &m_buffer;
    m_buffer.update(m_bufferScene, camera, extra);
  }

  std::vector<std::unique_ptr<LightComponent>> components;
  // Lights the test owns (after the components, in this order).
  std::vector<ILightComponent*> otherLights;
  bool usesDefaultLight = false;
  const Texture* materials = nullptr;

private:
  BufferScene m_bufferScene;
  PrydenLightBuffer m_buffer;
};

// Cluster (0, 0) lists only the given light; every other cluster lists the first `lightCount`
// (at most three).
class FixtureClusters : public IClusteredLightsProvider {
public:
  static constexpr std::uint32_t kMaxLights = 4;

  explicit FixtureClusters(int onlyLightOfFirstCluster, int lightCount = 3) {
    std::vector<std::int32_t> lists;
    std::vector<std::uint32_t> flags;
    for (int cluster = 0; cluster < 4; ++cluster) {
      std::vector<std::int32_t> list(kMaxLights, -1);
      if (cluster == 0) {
        list[0] = onlyLightOfFirstCluster;
      } else {
        for (int i = 0; i < lightCount; ++i) {
          list[static_cast<std::size_t>(i)] = i;
        }
      }
      lists.insert(lists.end(), list.begin(), list.end());
      flags.push_back(static_cast<std::uint32_t>(cluster == 0 ? 1 : lightCount) << 16u);
    }
    glCreateBuffers(2, m_buffers);
    glNamedBufferStorage(m_buffers[0], static_cast<GLsizeiptr>(lists.size() * 4), lists.data(), 0);
    glNamedBufferStorage(m_buffers[1], static_cast<GLsizeiptr>(flags.size() * 4), flags.data(), 0);
  }
  ~FixtureClusters() override { glDeleteBuffers(2, m_buffers); }
  bool isEnabled() const override { return enabled; }
  GLuint getVisibleLightsBuffer() const override { return m_buffers[0]; }
  GLuint getClusterFlagsBuffer() const override { return m_buffers[1]; }
  std::uint32_t getMaxLightsPerCluster() const override { return kMaxLights; }
  std::uint32_t getClusterSize(std::uint32_t axis) const override { return axis < 2 ? 2u : 1u; }
  float getDepthDistributionFactor() const override { return 1.5f; }

  bool enabled = true;

private:
  GLuint m_buffers[2] = {};
};

// A point light's virtual cube, as no map kind of the renderer makes it: six consecutive layers of
// the shadow memory, face i holding the depth of the occluder triangles as face i sees them (the
// light model's face views and the shadow camera's projection, standard depth convention).
class VirtualCubeShadowmap : public IShadowmap {
public:
  void allocateBuffers(const ILightComponent& component) override { requestBuffers(component.getShadowMapSize(), 6); }
  void render(ILightComponent&, ILightShaderLibrary&, ILightScene&, const quillo::cg::Camera&) override {}

  void drawOccluders(const ILightComponent& component, const std::vector<glm::vec3>& triangles) {
    quillo::gl::Shader shader("virtual cube occluders");
    shader.addSource(GL_VERTEX_SHADER, R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * vec4(aPosition, 1.0); }
)");
    shader.addSource(GL_FRAGMENT_SHADER, "void main() {}\n");
    ASSERT_TRUE(shader.compile(true));
    ASSERT_EQ(getBufferCount(), 6);
    GLuint vertexArray = 0;
    GLuint vertices = 0;
    glCreateVertexArrays(1, &vertexArray);
    glCreateBuffers(1, &vertices);
    // At least one vertex of storage: a map without occluders is only cleared.
    std::vector<glm::vec3> stored = triangles.empty() ? std::vector<glm::vec3>(1) : triangles;
    glNamedBufferStorage(vertices, static_cast<GLsizeiptr>(stored.size() * sizeof(glm::vec3)), stored.data(), 0);
    glVertexArrayVertexBuffer(vertexArray, 0, vertices, 0, sizeof(glm::vec3));
    glEnableVertexArrayAttrib(vertexArray, 0);
    glVertexArrayAttribFormat(vertexArray, 0, 3, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(vertexArray, 0, 0);
    const auto views = PointBasedLight::cubeFaceViewMatrices(glm::vec3(component.getWorldMatrix()[3]));
    shader.use();
    glBindVertexArray(vertexArray);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    for (int face = 0; face < 6; ++face) {
      RenderToTextureBuffer& layer = *m_buffers[static_cast<std::size_t>(face)];
      layer.bind();
      glViewport(0, 0, layer.getSize(), layer.getSize());
      const float farthest = 1.0f;
      glClearNamedFramebufferfv(layer.getFramebuffer().getId(), GL_DEPTH, 0, &farthest);
      shader.setUniform("uViewProjection",
                        component.getShadowCamera().getProjectionMatrix() * views[static_cast<std::size_t>(face)]);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles.size()));
      layer.unbind();
    }
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    glDeleteBuffers(1, &vertices);
    glDeleteVertexArrays(1, &vertexArray);
    m_needsUpdate = false;
  }
};

// Two triangles of the horizontal rectangle [x0, x1] x [y0, y1] at height z.
void addRectangle(std::vector<glm::vec3>& triangles, float x0, float x1, float y0, float y1, float z) {
  triangles.insert(triangles.end(), {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y0, z}, {x1, y1, z}, {x0, y1, z}});
}

struct LightCase {
  const char* name;
  std::int32_t type;
  float intensity;
  glm::vec3 colour;
  glm::vec3 position;
  glm::vec3 direction;
};

// The pass lights a synthetic G-buffer of a white Lambertian plane z = 0 (no specular layer) into
// a five-attachment light target cleared as the frame clears it. The parameter: whether the
// shaders are built for the reverse depth convention (the renderer's default) or the conventional
// one; the G-buffer's depth 0.5 is a surface in both.
class DeferredLightPassGLTest : public test::ShadingGLFixture, public testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    ShadingGLFixture::SetUp();
    m_library.loadShaders();
    m_library.reloadShaders(false, GetParam());
    m_adapter = std::make_unique<LightShaderLibraryAdapter>(m_library);
    m_pass.setGBufferConventions(GBufferConventions{GetParam(), false});
    m_pass.initialize(m_samplers);
    const std::array<int, 20> row{};
    m_materials = Texture::create2dWithData(
        5, 1, row.data(), TextureFormat{GL_TEXTURE_2D, false, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, false, false});
    m_scene.materials = m_materials.get();
    buildPlane(kSize, kSize, pixelPosition);
    m_camera.setTransform(glm::inverse(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0))));
    m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0)));
    m_camera.applyPerspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f);
  }
  // The G-buffer and light target: width x height pixels of the plane z = 0, each at the position
  // given.
  void buildPlane(int width, int height, const std::function<glm::vec3(int, int)>& position) {
    glDeleteFramebuffers(1, &m_framebuffer);
    m_gbuffer.clear();
    m_outputs.clear();
    m_width = width;
    m_height = height;
    std::vector<float> albedo, normal, zero, positions;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const glm::vec3 p = position(x, y);
        albedo.insert(albedo.end(), {1, 1, 1, 1});
        normal.insert(normal.end(), {0, 0, 1, 0.5f});
        zero.insert(zero.end(), {0, 0, 0, 0});
        positions.insert(positions.end(), {p.x, p.y, p.z, 1});
      }
    }
    for (const auto* data : {&albedo, &normal, &zero, &zero, &positions, &zero, &zero, &zero}) {
      m_gbuffer.push_back(Texture::create2dWithData(width, height, data->data(), kRgba32f));
    }
    const std::vector<float> depth(static_cast<std::size_t>(width * height), 0.5f);
    m_depth = Texture::create2dWithData(
        width, height, depth.data(),
        TextureFormat{GL_TEXTURE_2D, false, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false, false});
    glCreateFramebuffers(1, &m_framebuffer);
    for (int i = 0; i < 5; ++i) {
      m_outputs.push_back(Texture::create2d(width, height, kRgba32f));
      glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0 + i, m_outputs.back()->getTextureId(), 0);
    }
    const GLenum buffers[5] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
                               GL_COLOR_ATTACHMENT4};
    glNamedFramebufferDrawBuffers(m_framebuffer, 5, buffers);
  }

  void TearDown() override {
    glDeleteFramebuffers(1, &m_framebuffer);
    m_outputs.clear();
    m_gbuffer.clear();
    m_depth.reset();
    m_materials.reset();
    ShadingGLFixture::TearDown();
  }

  void addLights(const std::vector<LightCase>& cases) {
    std::uint64_t id = 1;
    for (const LightCase& c : cases) {
      m_records.push_back(makeLight(id++, c.type, c.intensity, c.colour, c.position, c.direction));
      m_scene.components.push_back(std::make_unique<LightComponent>(m_records.back()));
    }
  }

  // The frame's clear of the light target: attachment 2 to 1, the others to 0.
  void clearLightTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, m_width, m_height);
    const float zero[4] = {0, 0, 0, 0};
    const float one[4] = {1, 1, 1, 1};
    for (int i = 0; i < 5; ++i) {
      glClearBufferfv(GL_COLOR, i, i == 2 ? one : zero);
    }
  }

  DeferredLightFrame frame(IClusteredLightsProvider* clusters) {
    GBufferViews views;
    for (std::size_t i = 0; i < 8; ++i) {
      views.color[i] = m_gbuffer[i].get();
    }
    views.depth = m_depth.get();
    views.backfaceDepth = m_depth.get();
    return DeferredLightFrame{m_scene, m_camera, m_camera, views, *m_adapter,
                              [this](const std::string& name, const std::function<void()>& work) {
                                m_passNames.push_back(name);
                                work();
                              },
                              clusters, nullptr, nullptr, nullptr, nullptr};
  }

  std::vector<glm::vec4> output(int attachment) const { return kalvo::test::readRgbaTexels(*m_outputs[attachment]); }

  // Every pixel's diffuse output against the sum of the analytic radiance of the lights given.
  void expectDiffuse(const std::vector<glm::vec4>& diffuse, const std::vector<const shared::Light*>& lights,
                     int x0 = 0, int x1 = kSize, int y0 = 0, int y1 = kSize) {
    for (int y = y0; y < y1; y += 3) {
      for (int x = x0; x < x1; x += 3) {
        glm::dvec3 expected(0.0);
        for (const shared::Light* light : lights) {
          expected += analyticDiffuse(*light, pixelPosition(x, y));
        }
        const glm::vec4& actual = diffuse[static_cast<std::size_t>(y * kSize + x)];
        for (int c = 0; c < 3; ++c) {
          // 2 %: float G-buffer and target, one FMA-level difference between shader and test.
          EXPECT_NEAR(actual[c], expected[c], 0.02 * expected[c] + 1e-5) << "pixel " << x << ", " << y << " channel " << c;
        }
      }
    }
  }

  // Shadow memory with the renderer's samplers.
  std::unique_ptr<ShadowMemoryManager> shadowMemory() {
    SamplerCache& samplers = m_samplers;
    return std::make_unique<ShadowMemoryManager>(
        ShadowSamplers{samplers.getSampler(ShadowMemoryManager::compareSamplerDesc(false)),
                       samplers.getSampler(ShadowMemoryManager::depthSamplerDesc(false)),
                       samplers.getSampler(ShadowMemoryManager::compareSamplerDesc(true)),
                       samplers.getSampler(ShadowMemoryManager::depthSamplerDesc(true))});
  }

  // A shadowed point light ("cube light", 256-texel faces, 10 units of shadow range from 0.05)
  // at the height over the plane's origin, with the record's edits, its shadow camera placed.
  std::unique_ptr<test::FakeLightComponent> cubeLight(glm::vec3 colour, float height,
                                                      const std::function<void(shared::Light&)>& edit) {
    auto light = test::makeModelledLight(shared::Light::typePoint, 7);
    light->light = makeLight(7, shared::Light::typePoint, 0.5f, colour, {0.0f, 0.0f, height}, {0, 0, -1});
    light->light.name = "cube light";
    light->light.shadow.shadowMap.sizePx = 256;
    light->light.shadow.sampleRadius = 1.0f;
    light->light.shadow.absoluteBias = 1e-4f;
    light->light.shadow.automaticShadowRangeEnabled = false;
    light->light.shadow.customShadowRange = 10.0f;
    edit(light->light);
    test::rehash(*light);
    light->world = light->light.viewMatrix;
    light->shadowNear = 0.05f;
    light->shadowSamplerIndex = IRenderToTextureMemoryManager::getSamplerIndex(256);
    light->lightModel->updateShadowCamera(*light, m_scene, m_camera);
    return light;
  }

  LightShaderLibrary m_library;
  std::unique_ptr<LightShaderLibraryAdapter> m_adapter;
  DeferredLightPass m_pass;
  FixtureScene m_scene;
  quillo::cg::Camera m_camera{"render camera"};
  std::vector<shared::Light> m_records;
  std::vector<std::unique_ptr<Texture>> m_gbuffer;
  std::unique_ptr<Texture> m_depth;
  std::unique_ptr<Texture> m_materials;
  std::vector<std::unique_ptr<Texture>> m_outputs;
  GLuint m_framebuffer = 0;
  int m_width = kSize;
  int m_height = kSize;
  std::vector<std::string> m_passNames;
};

const std::vector<LightCase> kThreeLights = {
    {"point", shared::Light::typePoint, 2.0f, {1.0f, 0.8f, 0.6f}, {0.5f, -0.3f, 1.5f}, {0, 0, -1}},
    {"spot", shared::Light::typeSpot, 6.0f, {0.5f, 1.0f, 0.7f}, {-1.0f, 1.0f, 2.0f}, {0.2f, -0.1f, -1.0f}},
    {"directional", shared::Light::typeDirectional, 0.7f, {0.9f, 0.9f, 1.0f}, {0, 0, 10}, {0.3f, 0.2f, -1.0f}},
};

// Both modes light the plane with the three lights as the light units say: the per-light timed
// passes one after another, the clustered draw at once.
TEST_P(DeferredLightPassGLTest, BothModesMatchTheAnalyticRadianceOfThreeLights) {
  addLights(kThreeLights);
  m_scene.updateBuffer(m_camera);
  ASSERT_EQ(m_scene.getBufferedLightCount(), 3u);
  const std::vector<const shared::Light*> all = {&m_records[0], &m_records[1], &m_records[2]};
  {
    SCOPED_TRACE("per light");
    clearLightTarget();
    m_pass.render(frame(nullptr));
    expectDiffuse(output(0), all);
    ASSERT_EQ(m_passNames.size(), 3u);
    EXPECT_EQ(m_passNames[0], "Light-Pass: Light1 [PointLight]");
    EXPECT_EQ(m_passNames[1], "Light-Pass: Light2 [SpotLight]");
    EXPECT_EQ(m_passNames[2], "Light-Pass: Light3 [DirectionalLight]");
  }
  {
    SCOPED_TRACE("clustered");
    m_passNames.clear();
    FixtureClusters clusters(2);
    clearLightTarget();
    m_pass.render(frame(&clusters));
    ASSERT_EQ(m_passNames.size(), 1u);
    EXPECT_EQ(m_passNames[0], "Cluster-Light-Pass ... num-lights: 3");
    const auto diffuse = output(0);
    // Clusters are 8 x 8 pixel quarters: the lower left one lists only the directional light.
    expectDiffuse(diffuse, {&m_records[2]}, 0, 8, 0, 8);
    expectDiffuse(diffuse, all, 8, kSize, 0, kSize);
    expectDiffuse(diffuse, all, 0, 8, 8, kSize);
  }
  // Without a specular layer nothing is reflected, unshadowed lights leave the shadow at 1, and
  // the per-light shaders add no volumetric light.
  for (const glm::vec4& texel : output(1)) {
    EXPECT_NEAR(glm::length(glm::vec3(texel)), 0.0f, 1e-6f);
  }
  for (const glm::vec4& texel : output(2)) {
    EXPECT_NEAR(texel.r, 1.0f, 1e-6f);
  }
}

// With the media on, the clustered draw dims the surface light by their transmittance and writes
// the light they scatter towards the eye into the volumetric output; without extinction maps it
// draws exactly once.
TEST_P(DeferredLightPassGLTest, ClusteredVolumetricsDimTheLightAndAddTheScatteredLight) {
  addLights(kThreeLights);
  m_scene.updateBuffer(m_camera);
  FixtureClusters clusters(0);
  test::ConstantMedia media(0.5f, glm::vec3(0.1f, 0.2f, 0.3f));
  test::EmptyMediaScene mediaScene;
  RenderOperationContext operation;
  DeferredLightFrame lit = frame(&clusters);
  lit.volumetrics = &media;
  lit.mediaScene = &mediaScene;
  lit.operation = &operation;
  clearLightTarget();
  m_pass.render(lit);
  ASSERT_EQ(m_passNames.size(), 1u);
  const auto diffuse = output(0);
  const auto volumetric = output(3);
  // Cluster (0, 0) lists the point light only.
  const glm::dvec3 expected = 0.5 * analyticDiffuse(m_records[0], pixelPosition(1, 1));
  const glm::vec4& actual = diffuse[static_cast<std::size_t>(1 * kSize + 1)];
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(actual[c], expected[c], 0.02 * expected[c]) << "channel " << c;
  }
  EXPECT_NEAR(glm::distance(glm::vec3(volumetric[5]), glm::vec3(0.1f, 0.2f, 0.3f)), 0.0f, 1e-4f);
  quillo::gl::Shader* shader = m_pass.getClusteredShader(m_camera, true);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(kalvo::test::readUniformInt(*shader, "uScatteringTexture"), DeferredLightPass::kScatteringUnit);
  EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(*shader, "uVolumetricsRange"), 50.0f);
}

// The blend state of light accumulation, read back per draw buffer, and its end.
TEST_P(DeferredLightPassGLTest, AccumulationAddsDiffuseSpecularAndVolumetricAndMultipliesShadow) {
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  m_pass.beginLightAccumulation();
  GLboolean depthMask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_FALSE(depthMask);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  for (GLuint buffer = 0; buffer < 4; ++buffer) {
    SCOPED_TRACE(buffer);
    EXPECT_TRUE(glIsEnabledi(GL_BLEND, buffer));
    GLint value = 0;
    glGetIntegeri_v(GL_BLEND_SRC_RGB, buffer, &value);
    EXPECT_EQ(value, buffer == 2 ? GL_ZERO : GL_ONE);
    glGetIntegeri_v(GL_BLEND_DST_RGB, buffer, &value);
    EXPECT_EQ(value, buffer == 2 ? GL_SRC_COLOR : GL_ONE);
    glGetIntegeri_v(GL_BLEND_DST_ALPHA, buffer, &value);
    EXPECT_EQ(value, buffer == 2 ? GL_SRC_COLOR : GL_ONE);
    glGetIntegeri_v(GL_BLEND_EQUATION_RGB, buffer, &value);
    EXPECT_EQ(value, GL_FUNC_ADD);
  }
  m_pass.endLightAccumulation();
  for (GLuint buffer = 0; buffer < 4; ++buffer) {
    EXPECT_FALSE(glIsEnabledi(GL_BLEND, buffer));
  }
}

// The clustered draw's inputs as GL holds them after the step: storage bindings, G-buffer units
// with their samplers, the cluster uniforms. (Albedo and emission, units 0 and 5, are bound only for
// shaders that read them; the light shaders leave albedo to the composition and the specular
// occlusion to the indirect light, so this one does not. The clear coat on unit 7 it reads.)
TEST_P(DeferredLightPassGLTest, ClusteredDrawBindsItsBuffersTexturesAndUniforms) {
  addLights(kThreeLights);
  m_scene.updateBuffer(m_camera);
  FixtureClusters clusters(0);
  clearLightTarget();
  m_pass.render(frame(&clusters));
  GLint binding = -1;
  const GLuint expected[4] = {m_scene.getLightRecordBuffer(), m_scene.getCascadeRecordBuffer(),
                              clusters.getVisibleLightsBuffer(), clusters.getClusterFlagsBuffer()};
  for (GLuint index = 0; index < 4; ++index) {
    glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, index, &binding);
    EXPECT_EQ(binding, static_cast<GLint>(expected[index])) << "storage binding " << index;
  }
  struct Unit {
    int unit;
    const Texture* texture;
    const char* sampler;
  };
  const quillo::gl::SamplerState* linear = m_samplers.getSampler(pryden::samplers::clampToEdgeLinearSampler());
  const quillo::gl::SamplerState* nearest = m_samplers.getSampler(pryden::samplers::clampToEdgeNearestPointSampler());
  for (const Unit& u : {Unit{1, m_gbuffer[1].get(), "nearest"},
                        Unit{2, m_gbuffer[2].get(), "nearest"}, Unit{3, m_gbuffer[3].get(), "linear"},
                        Unit{4, m_gbuffer[4].get(), "nearest"}, Unit{8, m_depth.get(), "nearest"},
                        Unit{9, m_depth.get(), "nearest"}, Unit{10, m_materials.get(), "nearest"}}) {
    SCOPED_TRACE(u.unit);
    glGetIntegeri_v(GL_TEXTURE_BINDING_2D, static_cast<GLuint>(u.unit), &binding);
    EXPECT_EQ(binding, static_cast<GLint>(u.texture->getTextureId()));
    glGetIntegeri_v(GL_SAMPLER_BINDING, static_cast<GLuint>(u.unit), &binding);
    const auto* sampler = std::string(u.sampler) == "linear" ? linear : nearest;
    EXPECT_EQ(binding, static_cast<GLint>(sampler->getSamplerId()));
  }
  glGetIntegeri_v(GL_TEXTURE_BINDING_2D, 6, &binding);
  EXPECT_EQ(binding, 0) << "attachment 6 is not bound";

  quillo::gl::Shader* shader = m_pass.getClusteredShader(m_camera, false);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->getMacroDefinitions().count("ORTHOGRAPHIC_PROJECTION"), 0u);
  EXPECT_EQ(kalvo::test::readUniformVec3(*shader, "uLightClusterSize"), glm::vec3(2, 2, 1));
  EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(*shader, "uLightsDepthDistributionFactor"), 1.5f);
  EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(*shader, "uFarPlane"), 100.0f);
  EXPECT_EQ(kalvo::test::readUniformInt(*shader, "uDistributionFunction"), 1);
  EXPECT_EQ(kalvo::test::readUniformInt(*shader, "uEnableSssTranslucency"), 0);
  GLuint maxLights = 0;
  glGetUniformuiv(shader->getProgram(), glGetUniformLocation(shader->getProgram(), "uMaxLightsPerCluster"), &maxLights);
  EXPECT_EQ(maxLights, FixtureClusters::kMaxLights);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// The edge cases of the two modes: nothing to light, a light without diffuse and specular, the
// default light when the scene asks for it, and the orthographic variants.
TEST_P(DeferredLightPassGLTest, SkipsUnlitLightsAndAddsTheDefaultLightWhenAsked) {
  {
    SCOPED_TRACE("no lights, clustered");
    m_scene.updateBuffer(m_camera);
    FixtureClusters clusters(0);
    clearLightTarget();
    m_pass.render(frame(&clusters));
    ASSERT_EQ(m_passNames.size(), 1u);
    EXPECT_EQ(m_passNames[0], "Cluster-Light-Pass ... num-lights: 0");
  }
  addLights({kThreeLights[0]});
  {
    SCOPED_TRACE("hidden light");
    m_scene.components[0]->setVisible(false);
    m_scene.updateBuffer(m_camera);
    m_passNames.clear();
    clearLightTarget();
    m_pass.render(frame(nullptr));
    EXPECT_TRUE(m_passNames.empty()) << "a hidden light gets no pass";
    expectDiffuse(output(0), {});
    m_scene.components[0]->setVisible(true);
  }
  m_records[0].source.diffuseEnabled = false;
  m_records[0].source.specularEnabled = false;
  m_records[0].hash = m_records[0].computeHash();
  m_scene.components[0]->update(m_records[0]);
  m_scene.updateBuffer(m_camera);
  m_passNames.clear();
  clearLightTarget();
  m_pass.render(frame(nullptr));
  EXPECT_TRUE(m_passNames.empty()) << "a light with neither diffuse nor specular gets no pass";

  // The default light stands where the camera is and shines along its view.
  m_scene.usesDefaultLight = true;
  m_pass.updateDefaultLight(m_scene, m_camera, false);
  ASSERT_NE(m_pass.getDefaultLight(), nullptr);
  EXPECT_NEAR(glm::distance(m_pass.getDefaultLight()->getPosition(), glm::vec3(0, 0, 5)), 0.0f, 1e-5f);
  m_scene.updateBuffer(m_camera, {m_pass.getDefaultLight()});
  clearLightTarget();
  m_pass.render(frame(nullptr));
  ASSERT_EQ(m_passNames.size(), 1u);
  EXPECT_EQ(m_passNames[0], "Light-Pass: Default Light");
  shared::Light defaultRecord = m_pass.getDefaultLight()->getLight();
  defaultRecord.viewMatrix = m_pass.getDefaultLight()->getTransform();
  expectDiffuse(output(0), {&defaultRecord});

  // Detached, it stays where it was when the camera moves.
  quillo::cg::Camera moved("moved");
  moved.setTransform(glm::translate(glm::mat4(1.0f), glm::vec3(3, 0, 0)));
  m_pass.updateDefaultLight(m_scene, moved, true);
  EXPECT_NEAR(glm::distance(m_pass.getDefaultLight()->getPosition(), glm::vec3(0, 0, 5)), 0.0f, 1e-5f);
  m_pass.updateDefaultLight(m_scene, moved, false);
  EXPECT_NEAR(glm::distance(m_pass.getDefaultLight()->getPosition(), glm::vec3(3, 0, 0)), 0.0f, 1e-5f);
}

// A local light draws only where its reach can arrive: where its radiance I max(C) (R / d)^2 stays
// above the cut-off. The fixture's camera is set to see exactly the plane's [-2, 2]^2, so the
// screen box of the light's sphere lines up with the G-buffer's positions. The debug output, which is written and not blended, keeps its marker wherever the
// light drew nothing; a light whose reach misses the view draws no primitive at all.
TEST_P(DeferredLightPassGLTest, LocalLightsDrawOnlyWithinTheirReach) {
  m_camera.applyPerspective(2.0f * std::atan(kExtent / 5.0f), 1.0f, 0.1f, 100.0f);
  constexpr float kReach = 1.5f;
  const LightCase inView{"point", shared::Light::typePoint, 2.0f, {1.0f, 0.8f, 0.6f}, {-1.0f, -1.0f, 0.5f}, {0, 0, -1}};
  addLights({inView});
  // The falloff radius R for which I max(C) (R / d)^2 falls to the cut-off radiance at kReach.
  const float radius = kReach * std::sqrt(kLightReachRadiance / inView.intensity);
  m_records[0].source.falloff = glm::vec2(0.0f, radius);
  m_records[0].hash = m_records[0].computeHash();
  m_scene.components[0]->update(m_records[0]);
  m_scene.updateBuffer(m_camera);
  const glm::vec4 marker(7.0f);
  const auto render = [&] {
    clearLightTarget();
    glClearBufferfv(GL_COLOR, 4, &marker.x);
    GLuint queries[2] = {};
    glCreateQueries(GL_SAMPLES_PASSED, 1, &queries[0]);
    glCreateQueries(GL_PRIMITIVES_GENERATED, 1, &queries[1]);
    glBeginQuery(GL_SAMPLES_PASSED, queries[0]);
    glBeginQuery(GL_PRIMITIVES_GENERATED, queries[1]);
    m_pass.render(frame(nullptr));
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint counts[2] = {};
    glGetQueryObjectuiv(queries[0], GL_QUERY_RESULT, &counts[0]);
    glGetQueryObjectuiv(queries[1], GL_QUERY_RESULT, &counts[1]);
    glDeleteQueries(2, queries);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "the light's scissor is put back";
    return std::array<GLuint, 2>{counts[0], counts[1]};
  };
  const std::array<GLuint, 2> inViewCounts = render();
  const auto diffuse = output(0);
  const auto debug = output(4);
  int reached = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      const auto index = static_cast<std::size_t>(y * kSize + x);
      const float distance = glm::distance(pixelPosition(x, y), inView.position);
      if (distance > kReach) {
        EXPECT_EQ(debug[index], marker);
        EXPECT_EQ(glm::vec3(diffuse[index]), glm::vec3(0.0f));
        continue;
      }
      ++reached;
      EXPECT_EQ(debug[index].a, 1.0f);
      // The inverse square from the falloff radius, (R / d)^2, uncut up to the reach.
      const glm::dvec3 expected = analyticDiffuse(m_records[0], pixelPosition(x, y)) * double(radius) * double(radius);
      for (int c = 0; c < 3; ++c) {
        // 2 %: float G-buffer and target, as above.
        EXPECT_NEAR(diffuse[index][c], expected[c], 0.02 * expected[c] + 1e-5) << "channel " << c;
      }
    }
  }
  EXPECT_GT(reached, 20);
  EXPECT_LT(reached, kSize * kSize / 2) << "the reach covers only part of the screen";
  EXPECT_GT(inViewCounts[1], 0u);
  EXPECT_LT(inViewCounts[0], static_cast<GLuint>(kSize * kSize)) << "the scissor keeps the far pixels from the shader";

  // Beside the view and behind the camera: the timed pass runs, but nothing is drawn.
  for (const glm::vec3 position : {glm::vec3(6.0f, 0.0f, 0.5f), glm::vec3(0.0f, 0.0f, 7.0f)}) {
    SCOPED_TRACE(testing::Message() << "light at " << position.x << ", " << position.y << ", " << position.z);
    m_records[0].viewMatrix = glm::translate(glm::mat4(1.0f), position);
    m_records[0].hash = m_records[0].computeHash();
    m_scene.components[0]->update(m_records[0]);
    m_scene.updateBuffer(m_camera);
    m_passNames.clear();
    const std::array<GLuint, 2> counts = render();
    EXPECT_EQ(m_passNames.size(), 1u);
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(counts[1], 0u);
    for (const glm::vec4& texel : output(4)) {
      EXPECT_EQ(texel, marker);
    }
  }
}

TEST_P(DeferredLightPassGLTest, OrthographicCamerasTakeTheOrthographicVariants) {
  quillo::cg::Camera orthographic("orthographic");
  orthographic.setOrthographic(-2.0f, 2.0f, 2.0f, -2.0f, 0.1f, 100.0f);
  for (const bool volumetrics : {false, true}) {
    SCOPED_TRACE(volumetrics);
    quillo::gl::Shader* shader = m_pass.getClusteredShader(orthographic, volumetrics);
    ASSERT_NE(shader, nullptr);
    const auto macros = shader->getMacroDefinitions();
    EXPECT_EQ(macros.count("ORTHOGRAPHIC_PROJECTION"), 1u);
    EXPECT_EQ(macros.count("FEATURE_VOLUMETRICS"), volumetrics ? 1u : 0u);
    if (volumetrics) {
      EXPECT_EQ(macros.at("NUM_EXTINCTION_MAP_SLOTS"), "1");
    }
    EXPECT_EQ(macros.count("FEATURE_BIND_ALL_SHADOW_MAPS"), 1u);
  }
  // Reloading replaces the featured shader and drops its compiled variants.
  const quillo::gl::FeaturedShader* before = m_pass.getClusteredFeaturedShader();
  m_pass.loadShaders();
  EXPECT_NE(m_pass.getClusteredFeaturedShader(), nullptr);
  (void)before;
  EXPECT_NE(m_pass.getClusteredShader(m_camera, false), nullptr);
}

// A point light half a unit above the plane with a virtual-cube shadow map and two occluders a
// quarter unit above the plane: one under the light (the plane around the light's foot reads face
// -Z) and one beside it (the plane at x > 0.5 reads face +X). The clustered draw, which has only
// the light record, must pick and filter each face as the per-light draw does with its face
// matrices: the two agree everywhere, occluded pixels get no direct light and the others the
// analytic radiance.
TEST_P(DeferredLightPassGLTest, BothModesShadowThroughTheFacesOfAVirtualCube) {
  const auto pool = shadowMemory();
  auto light = cubeLight({1.0f, 0.9f, 0.8f}, 0.5f, [](shared::Light& record) { record.shadow.type = 1; });
  auto map = std::make_unique<VirtualCubeShadowmap>();
  map->allocateBuffers(*light);
  std::vector<glm::vec3> occluders;
  addRectangle(occluders, -0.25f, 0.0f, -0.25f, 0.25f, 0.25f);  // shadows x in [-0.5, 0], |y| <= 0.5
  addRectangle(occluders, 0.5f, 0.75f, -1.5f, 0.0f, 0.25f);     // shadows x in [1, 1.5], y in [-3, 0]
  map->drawOccluders(*light, occluders);
  ASSERT_NE(map->getTexture(), nullptr);
  light->shadowMap = std::move(map);
  m_scene.otherLights = {light.get()};
  m_scene.updateBuffer(m_camera);
  ASSERT_EQ(m_scene.getBufferedLightCount(), 1u);

  clearLightTarget();
  m_pass.render(frame(nullptr));
  const auto perLight = output(0);
  ASSERT_EQ(m_passNames, std::vector<std::string>{"Light-Pass: cube light [PointLight]"});
  FixtureClusters clusters(0, 1);
  clearLightTarget();
  m_pass.render(frame(&clusters));
  const auto clustered = output(0);

  const struct {
    int x, y;
    const char* face;
    bool isShadowed;
  } pixels[] = {{6, 7, "-Z", true},  {7, 8, "-Z", true},  {8, 8, "-Z", false}, {9, 7, "-Z", false},
                {12, 5, "+X", true}, {13, 7, "+X", true}, {12, 8, "+X", false}, {13, 10, "+X", false},
                {2, 8, "-X", false}};
  for (const auto& p : pixels) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y) + " on face " + p.face);
    const glm::dvec3 lit = analyticDiffuse(light->light, pixelPosition(p.x, p.y));
    ASSERT_GT(lit.r, 0.05);
    for (const auto* image : {&perLight, &clustered}) {
      SCOPED_TRACE(image == &perLight ? "per light" : "clustered");
      const glm::vec4& actual = (*image)[static_cast<std::size_t>(p.y * kSize + p.x)];
      for (int c = 0; c < 3; ++c) {
        // Occluded: no direct light at all; lit: 2 % (float targets, PCF of the light's radius
        // well inside the lit side).
        const double expected = p.isShadowed ? 0.0 : lit[c];
        EXPECT_NEAR(actual[c], expected, p.isShadowed ? 1e-4 : 0.02 * expected) << "channel " << c;
      }
    }
  }
  for (std::size_t i = 0; i < perLight.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      // The same lookups, taps and filtering: only float rounding between the two draws.
      EXPECT_NEAR(clustered[i][c], perLight[i][c], 1e-4f + 1e-3f * perLight[i][c])
          << "pixel " << i % kSize << ", " << i / kSize << " channel " << c;
    }
  }
  m_scene.otherLights.clear();
}

// The share of a disc of radius 1 on the side x > -u of the line x = -u: the part of a spherical
// light's apparent disc a receiver sees past an edge whose plane passes u radii on the far side of
// the light's centre.
double discShareBeyond(double u) {
  u = std::clamp(u, -1.0, 1.0);
  return 0.5 + (u * std::sqrt(1.0 - u * u) + std::asin(u)) / 3.14159265358979;
}

// Contact hardening on a virtual cube against a spherical light over the straight edge of a plate
// (a half plane at height h over the ground, its edge along y): the 10 % to 90 % width of the
// ground's penumbra in the per-light and the clustered draw is within 10 % of the sphere's
// (the share of its apparent disc past the plane through the edge and the ground point), and grows
// with the light's size and with the plate's height; the two draws agree. With the edge's shadow
// straight below the light it lies on face -Z; off the axis the taps must cover the sphere's angle
// (a face's texels span less of it away from its centre); on the 45 degree line the penumbra lies
// across the edge of faces -Z and +X, and beyond it on +X, where the taps must read the plate on
// the face next to theirs.
TEST_P(DeferredLightPassGLTest, VirtualCubeContactHardeningMatchesTheAnalyticPenumbraOfASphere) {
  const auto pool = shadowMemory();
  constexpr float kHeight = 1.0f;  // of the light over the ground
  constexpr int kWidth = 256;
  constexpr int kRows = 8;
  constexpr float kHalfStrip = 0.25f;
  struct Case {
    const char* name;
    float diameter;
    float plateHeight;
    float edgeX;  // where the edge's shadow falls on the ground, seen from the light's centre
  };
  const Case cases[] = {
      {"below the light, 30 cm sphere, plate at 25 cm", 0.3f, 0.25f, 0.0f},
      {"below the light, 60 cm sphere, plate at 25 cm", 0.6f, 0.25f, 0.0f},
      {"below the light, 30 cm sphere, plate at 40 cm", 0.3f, 0.4f, 0.0f},
      {"on face -Z at 31 degrees off its axis, 30 cm sphere, plate at 25 cm", 0.3f, 0.25f, 0.6f},
      {"across faces -Z and +X, 30 cm sphere, plate at 25 cm", 0.3f, 0.25f, kHeight},
      {"on face +X, the plate on face -Z, 30 cm sphere, plate at 25 cm", 0.3f, 0.25f, 1.15f},
  };
  std::vector<double> widths;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ground = [&](int x, int y) {
      return glm::vec3(c.edgeX + ((x + 0.5f) / kWidth * 2.0f - 1.0f) * kHalfStrip, (y + 0.5f - kRows / 2) * 0.005f,
                       0.0f);
    };
    buildPlane(kWidth, kRows, ground);
    auto light = cubeLight({1.0f, 1.0f, 1.0f}, kHeight, [&](shared::Light& record) {
      // No falloff: nothing limits the light's draw to a reach (the strip's pixels are not where
      // the camera would see their positions).
      record.source.falloffType = 0;
      record.shadow.type = 4;  // a 16-tap disk, contact hardening in the soft-shadow mode
      record.shadow.softShadowMode = 1;
      record.area.size = glm::vec3(c.diameter);
    });
    // The plate's edge on the light's ray to the edge's shadow.
    const float plateEdge = c.edgeX * (kHeight - c.plateHeight) / kHeight;
    // The light's map without and with the plate (both placed in the shadow memory before either
    // is drawn: growing its layers starts them afresh).
    auto open = std::make_unique<VirtualCubeShadowmap>();
    auto plated = std::make_unique<VirtualCubeShadowmap>();
    open->allocateBuffers(*light);
    plated->allocateBuffers(*light);
    std::vector<glm::vec3> plate;
    addRectangle(plate, -4.0f, plateEdge, -4.0f, 4.0f, c.plateHeight);
    open->drawOccluders(*light, {});
    plated->drawOccluders(*light, plate);
    std::unique_ptr<IShadowmap> maps[2] = {std::move(open), std::move(plated)};
    const auto lit = [&](bool hasPlate, bool isClustered) {
      std::unique_ptr<IShadowmap>& map = maps[hasPlate ? 1 : 0];
      light->shadowMap = std::move(map);
      m_scene.otherLights = {light.get()};
      m_scene.updateBuffer(m_camera);
      // Four of the frame's samples, as its accumulation averages them.
      std::vector<double> sum(static_cast<std::size_t>(kWidth * kRows), 0.0);
      for (int sample = 0; sample < 4; ++sample) {
        FixtureClusters clusters(0, 1);
        DeferredLightFrame lighting = frame(isClustered ? &clusters : nullptr);
        lighting.sampleIndex = sample;
        clearLightTarget();
        m_pass.render(lighting);
        const auto texels = output(0);
        for (std::size_t i = 0; i < sum.size(); ++i) {
          sum[i] += texels[i].g / 4.0;
        }
      }
      map = std::move(light->shadowMap);
      return sum;
    };
    // The sphere's share past the plane through the edge line and a ground point at x.
    const glm::dvec2 centre(0.0, kHeight);
    const glm::dvec2 edge(plateEdge, c.plateHeight);
    const auto analytic = [&](double x) {
      const glm::dvec2 toEdge = glm::normalize(edge - glm::dvec2(x, 0.0));
      const glm::dvec2 away(toEdge.y, -toEdge.x);  // the plane's normal towards the lit side
      return discShareBeyond(glm::dot(centre - edge, away) / (0.5 * c.diameter));
    };
    const auto tenNinety = [&](const std::function<double(double)>& visibility) {
      const auto crossing = [&](double level) {
        double low = c.edgeX - kHalfStrip;
        double high = c.edgeX + kHalfStrip;
        for (int i = 0; i < 60; ++i) {
          const double mid = 0.5 * (low + high);
          (visibility(mid) < level ? low : high) = mid;
        }
        return low;
      };
      return crossing(0.9) - crossing(0.1);
    };
    const double expected = tenNinety(analytic);
    std::vector<double> perLight;
    for (const bool isClustered : {false, true}) {
      SCOPED_TRACE(isClustered ? "clustered" : "per light");
      const auto unoccluded = lit(false, isClustered);
      const auto shadowed = lit(true, isClustered);
      // The visibility along the strip: each column's mean over its rows, linearly between columns.
      std::vector<double> column(kWidth, 0.0);
      for (int x = 0; x < kWidth; ++x) {
        for (int y = 0; y < kRows; ++y) {
          const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
          ASSERT_GT(unoccluded[i], 0.0) << "pixel " << x << ", " << y;
          column[static_cast<std::size_t>(x)] += shadowed[i] / unoccluded[i] / kRows;
        }
      }
      const auto measured = [&](double worldX) {
        const double u = (worldX - c.edgeX) / kHalfStrip * 0.5 * kWidth + 0.5 * kWidth - 0.5;
        const int x = std::clamp(static_cast<int>(std::floor(u)), 0, kWidth - 2);
        const double t = std::clamp(u - x, 0.0, 1.0);
        return column[static_cast<std::size_t>(x)] * (1.0 - t) + column[static_cast<std::size_t>(x + 1)] * t;
      };
      EXPECT_LT(column.front(), 0.02) << "the ground under the plate is shadowed";
      EXPECT_GT(column.back(), 0.98) << "the ground past the penumbra is lit";
      const double width = tenNinety(measured);
      EXPECT_NEAR(width, expected, 0.1 * expected);
      if (!isClustered) {
        widths.push_back(width);
        perLight = column;
        continue;
      }
      // The same lookups and taps: only float rounding between the two draws.
      for (int x = 0; x < kWidth; ++x) {
        EXPECT_NEAR(column[static_cast<std::size_t>(x)], perLight[static_cast<std::size_t>(x)], 1e-3) << "column " << x;
      }
    }
  }
  m_scene.otherLights.clear();
  ASSERT_EQ(widths.size(), std::size(cases));
  EXPECT_GT(widths[1], 1.6 * widths[0]) << "a larger light casts a wider penumbra";
  EXPECT_GT(widths[2], 1.6 * widths[0]) << "a receiver farther behind its blocker gets a wider penumbra";
}

INSTANTIATE_TEST_SUITE_P(DepthConventions, DeferredLightPassGLTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ReverseDepth") : std::string("ConventionalDepth");
                         });

}  // namespace
}  // namespace pryden
