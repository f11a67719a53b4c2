#include "renderer/lights/ParticipatingMediaPass.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "detail/MediaFixtures.h"
#include "renderer/lights/DirectionalLight.h"
#include "renderer/lights/Shadowmap.h"
#include "renderer/targets/RenderToTextureBuffer.h"
#include "renderer/targets/ShadowMemoryManager.h"
#include "gl/Shader.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/targets/FramebufferObject.h"
#include "support/GlTextures.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

class Recorder : public IVolumetricsRecorder {
public:
  void onGenerateMedia(std::int32_t variant, std::uint32_t frame, float jitter) override {
    media.push_back({variant, frame, jitter});
  }
  void onComputeScattering(float reprojection, float jitter, std::uint32_t frame, std::uint32_t passes) override {
    scattering.push_back({reprojection, jitter, frame, passes});
  }
  void onAccumulation(quillo::gl::Shader&) override { ++accumulations; }

  struct Media {
    std::int32_t variant;
    std::uint32_t frame;
    float jitter;
  };
  struct Scattering {
    float reprojection;
    float jitter;
    std::uint32_t frame;
    std::uint32_t passes;
  };
  std::vector<Media> media;
  std::vector<Scattering> scattering;
  int accumulations = 0;
};

class ParticipatingMediaPassGLTest : public test::MediaGLFixture {
protected:
  // Depth of the centre of slice k of n, the froxel mapping of data/Include/froxels.glsl.
  static float sliceCentreDepth(int k, int n, float nearPlane, float range) {
    const float w = (static_cast<float>(k) + 0.5f) / static_cast<float>(n);
    return nearPlane + (range - nearPlane) * std::pow(w, 1.2f);
  }
  // A light of the type in the scene, of colour (1, 0.5, 0.25).
  test::FakeLightComponent& addLight(std::int32_t type, std::uint64_t id, float intensity = 1.0f) {
    m_lights.push_back(test::makeModelledLight(type, id));
    test::FakeLightComponent& light = *m_lights.back();
    light.light.source.intensity = intensity;
    light.light.source.color = glm::vec3(1.0f, 0.5f, 0.25f);
    m_scene.lights.push_back(&light);
    return light;
  }
};

TEST_F(ParticipatingMediaPassGLTest, GridTexturesFollowTheRenderSettings) {
  m_scene.addBox(0.1f, glm::vec3(0.0f), glm::vec3(1000.0f));
  renderFrame(viewCamera());
  const quillo::gl::Texture* scattering = pass().getScatteringTexture();
  ASSERT_NE(scattering, nullptr);
  EXPECT_EQ(scattering->getWidth(), 8);
  EXPECT_EQ(scattering->getHeight(), 8);
  EXPECT_EQ(scattering->getDepth(), 16u);
  EXPECT_EQ(scattering->getFormat().internalFormat, static_cast<GLenum>(GL_RGBA16F));
  GLint format = 0;
  glGetTextureLevelParameteriv(pass().getMediaTarget().getColorTexture(0)->getTextureId(), 0,
                               GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RG16F);
  EXPECT_EQ(pass().getMediaTarget().getDepth(), 16);
  EXPECT_EQ(pass().getClusterSize(2), 16u);

  // A changed resolution rebuilds the grid on the next enabled frame and drops the histories.
  m_scene.settings->volumetricsResolution = {1, 2, 2};
  renderFrame(viewCamera());
  EXPECT_EQ(pass().getScatteringTexture()->getWidth(), 4);
  EXPECT_EQ(pass().getScatteringTexture()->getHeight(), 8);
  EXPECT_EQ(pass().getScatteringTexture()->getDepth(), 8u);
  ASSERT_EQ(pass().getHistory().count(-1), 1u);
  EXPECT_EQ(pass().getHistory().at(-1).scatteringTexture->getDepth(), 8u);
}

TEST_F(ParticipatingMediaPassGLTest, EnableTable) {
  struct Case {
    const char* name;
    bool hasVolume;
    bool volumetricsOn;
    bool clusteringOn;
    bool enabled;
  };
  const Case cases[] = {{"all on", true, true, true, true},
                        {"no volume", false, true, true, false},
                        {"volumetrics off", true, false, true, false},
                        {"clustered shading off", true, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_scene.volumes.clear();
    if (c.hasVolume) {
      m_scene.addBox(0.1f, glm::vec3(0.0f), glm::vec3(10.0f));
    }
    m_scene.settings->volumetricsEnabled = c.volumetricsOn;
    m_registry.get<ClusteredShadingSettings>()->activateClusteredShading = c.clusteringOn;
    const quillo::cg::Camera camera = viewCamera();
    m_scene.updateBuffers(camera);
    clusters().cullLights(camera, m_scene.lightBuffer);
    EXPECT_EQ(pass().isEnabled(m_scene), c.enabled);
  }
}

// A homogeneous medium of extinction sigma: the transmittance the grid holds at every slice is
// exp(-sigma * path length) from the near plane to the slice's centre along the column's ray.
TEST_F(ParticipatingMediaPassGLTest, HomogeneousMediumTransmittanceFollowsBeerLambert) {
  const float sigma = 0.05f;
  m_scene.addBox(sigma, glm::vec3(0.0f), glm::vec3(1000.0f));
  const float fov = 0.8f;
  const quillo::cg::Camera camera = viewCamera(fov, 1.0f, 100.0f, 40.0f);
  renderFrame(camera);
  const std::vector<glm::vec4> texels = readVolume(*pass().getScatteringTexture());
  const int n = 16;
  for (const int x : {0, 3, 4, 7}) {
    const float ndc = (static_cast<float>(x) + 0.5f) / 8.0f * 2.0f - 1.0f;
    const float slope = ndc * std::tan(fov * 0.5f);
    const float rayScale = std::sqrt(1.0f + slope * slope + slope * slope);  // column (x, x)
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(testing::Message() << "column " << x << " slice " << k);
      const float path = (sliceCentreDepth(k, n, 1.0f, 40.0f) - 1.0f) * rayScale;
      const float expected = std::exp(-sigma * path);
      const glm::vec4 texel = texels[static_cast<std::size_t>((k * 8 + x) * 8 + x)];
      // 2 %: half floats hold the transmittance to about 0.1 %.
      EXPECT_NEAR(texel.a, expected, 0.02f * expected);
      EXPECT_EQ(texel.r, 0.0f) << "no light, nothing scattered";
    }
  }
}

// An orthographic view slices its depth evenly and its rays are parallel: exp(-sigma (d - near)).
TEST_F(ParticipatingMediaPassGLTest, OrthographicViewTransmittanceFollowsBeerLambert) {
  const float sigma = 0.05f;
  m_scene.addBox(sigma, glm::vec3(0.0f), glm::vec3(1000.0f));
  quillo::cg::Camera camera("Orthographic view");
  camera.setOrthographic(-10.0f, 10.0f, 10.0f, -10.0f, 2.0f, 100.0f);
  camera.updateViewMatrix(glm::mat4(1.0f));
  camera.setVolumetricsFarClip(34.0f);
  renderFrame(camera);
  const std::vector<glm::vec4> texels = readVolume(*pass().getScatteringTexture());
  for (const int x : {0, 5}) {
    for (int k = 0; k < 16; k += 3) {
      SCOPED_TRACE(testing::Message() << "column " << x << " slice " << k);
      const float depth = 2.0f + 32.0f * (static_cast<float>(k) + 0.5f) / 16.0f;
      const float expected = std::exp(-sigma * (depth - 2.0f));
      EXPECT_NEAR(texels[static_cast<std::size_t>((k * 8 + x) * 8 + x)].a, expected, 0.02f * expected);
    }
  }
}

// Single scattering of a directional light of intensity 1 in a homogeneous isotropic medium: each
// froxel scatters phase * E = 1 / (4 pi) * pi = 1/4 per unit of extinction, and the grid holds
// L = 1/4 * (1 - T) in front of each slice centre.
TEST_F(ParticipatingMediaPassGLTest, SingleScatteringOfADirectionalLight) {
  const float sigma = 0.05f;
  m_scene.addBox(sigma, glm::vec3(0.0f), glm::vec3(1000.0f));
  test::FakeLightComponent& light = addLight(shared::Light::typeDirectional, 9);
  light.light.volumetrics.castVolumetricLight = false;  // no volumetric fit needed here
  light.world = glm::rotate(glm::mat4(1.0f), -glm::half_pi<float>(), glm::vec3(1, 0, 0));
  renderFrame(viewCamera());
  const std::vector<glm::vec4> unlit = readVolume(*pass().getScatteringTexture());
  EXPECT_EQ(unlit[(8 * 8 + 4) * 8 + 4].r, 0.0f) << "a light that casts no volumetric light scatters nothing";

  light.light.volumetrics.castVolumetricLight = true;
  m_frame.historyReset = true;
  renderFrame(viewCamera());
  const std::vector<glm::vec4> texels = readVolume(*pass().getScatteringTexture());
  for (const int k : {0, 5, 10, 15}) {
    SCOPED_TRACE(k);
    const glm::vec4 texel = texels[static_cast<std::size_t>((k * 8 + 4) * 8 + 4)];
    const glm::vec3 expected = 0.25f * light.light.source.color * (1.0f - texel.a);
    EXPECT_NEAR(texel.r, expected.r, 0.02f * expected.r + 1e-4f);
    EXPECT_NEAR(texel.g, expected.g, 0.02f * expected.g + 1e-4f);
    EXPECT_NEAR(texel.b, expected.b, 0.02f * expected.b + 1e-4f);
  }
  EXPECT_GT(texels[(15 * 8 + 4) * 8 + 4].r, 0.1f);
}

// A spot light above a homogeneous isotropic medium whose shadow map holds an occluder over the
// half x < 0 of its view: the froxels of the left image half (x < 0 all along their rays) get no
// in-scattered light, the right half the analytic 1/4 * I * C * (1 - T) of an unshadowed light.
// The light's volumetric shadow switches decide whether and how the occluder counts.
TEST_F(ParticipatingMediaPassGLTest, AnOccluderLeavesTheMediumBehindItWithoutInScatteredLight) {
  quillo::gl::SamplerState compare(ShadowMemoryManager::compareSamplerDesc(false));
  quillo::gl::SamplerState depth(ShadowMemoryManager::depthSamplerDesc(false));
  quillo::gl::SamplerState linearCompare(ShadowMemoryManager::compareSamplerDesc(true));
  quillo::gl::SamplerState linearDepth(ShadowMemoryManager::depthSamplerDesc(true));
  ShadowMemoryManager pool(ShadowSamplers{&compare, &depth, &linearCompare, &linearDepth});

  const float sigma = 0.05f;
  m_scene.addBox(sigma, glm::vec3(0.0f), glm::vec3(1000.0f));
  test::FakeLightComponent& light = addLight(shared::Light::typeSpot, 11);
  light.light.spot.outerAngle = 1.6f;  // every froxel well inside the cone
  light.light.spot.innerAngle = 1.5f;
  light.light.shadow.type = 1;
  light.light.shadow.shadowMap.sizePx = 256;
  light.light.shadow.color = glm::vec3(0.5f, 0.25f, 0.75f);
  light.world = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 50.0f, -20.0f)) *
                glm::rotate(glm::mat4(1.0f), -glm::half_pi<float>(), glm::vec3(1, 0, 0));  // looking down
  light.camera.applyPerspective(1.6f, 1.0f, 1.0f, 200.0f);
  light.camera.updateViewMatrix(glm::inverse(light.world));
  light.shadowMap = std::make_unique<Shadowmap>();
  light.shadowMap->allocateBuffers(light);
  ASSERT_EQ(light.shadowMap->getBuffers().size(), 1u);
  const RenderToTextureBuffer& layer = *light.shadowMap->getBuffers().front();
  ASSERT_NE(layer.getTexture(), nullptr);
  light.shadowSamplerIndex = IRenderToTextureMemoryManager::getSamplerIndex(256);
  // Cleared to the far depth, the left half of the map holds the nearest depth: an occluder at
  // the light that covers its view of world x < 0.
  const float far = 1.0f;
  const float nearest = 0.0f;
  glClearTexSubImage(layer.getTexture()->getTextureId(), 0, 0, 0, layer.getLayer(), 256, 256, 1, GL_DEPTH_COMPONENT,
                     GL_FLOAT, &far);
  glClearTexSubImage(layer.getTexture()->getTextureId(), 0, 0, 0, layer.getLayer(), 128, 256, 1, GL_DEPTH_COMPONENT,
                     GL_FLOAT, &nearest);

  struct Case {
    const char* name;
    bool castObjectShadows;
    bool applyShadowColor;
    std::int32_t shadowType;
    glm::vec3 shadowed;  // the factor of the occluded half
  };
  const Case cases[] = {
      {"shadowed", true, false, 1, glm::vec3(0.0f)},
      {"tinted by the shadow colour", true, true, 1, light.light.shadow.color},
      {"object shadows off", false, false, 1, glm::vec3(1.0f)},
      {"light without shadows", true, false, shared::Light::shadowNone, glm::vec3(1.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    light.light.volumetrics.castObjectShadows = c.castObjectShadows;
    light.light.volumetrics.applyShadowColor = c.applyShadowColor;
    light.light.shadow.type = c.shadowType;
    m_frame.historyReset = true;
    renderFrame(viewCamera());
    const std::vector<glm::vec4> texels = readVolume(*pass().getScatteringTexture());
    for (const int x : {0, 3, 4, 7}) {
      for (const int k : {1, 6, 15}) {
        SCOPED_TRACE(testing::Message() << "column " << x << " slice " << k);
        const glm::vec4 texel = texels[static_cast<std::size_t>((k * 8 + 2) * 8 + x)];
        const glm::vec3 lit = 0.25f * light.light.source.color * (1.0f - texel.a);
        const glm::vec3 expected = x < 4 ? lit * c.shadowed : lit;
        for (int i = 0; i < 3; ++i) {
          EXPECT_NEAR(texel[i], expected[i], 0.02f * expected[i] + 1e-5f) << "channel " << i;
        }
      }
    }
  }
  light.shadowMap.reset();  // its layers go back to the pool before the pool goes
}

// An area light scatters the light of its solid angle, not that of a point: a sphere of radius r
// and radiance I at distance d >> r brings I * pi r^2 / d^2, the light of an inverse-square point
// light whose reference distance is r; a one-sided light leaves the medium behind it dark.
TEST_F(ParticipatingMediaPassGLTest, AreaLightsScatterTheLightOfTheirSolidAngle) {
  m_scene.addBox(0.05f, glm::vec3(0.0f), glm::vec3(1000.0f));
  const glm::mat4 facingDown = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 30.0f, -20.0f)) *
                               glm::rotate(glm::mat4(1.0f), -glm::half_pi<float>(), glm::vec3(1, 0, 0));
  const glm::mat4 facingUp = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 30.0f, -20.0f)) *
                             glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(1, 0, 0));
  const auto scatteringOf = [&](std::int32_t type, const std::function<void(shared::Light&)>& setUp,
                                const glm::mat4& world) {
    m_scene.lights.clear();
    m_lights.clear();
    test::FakeLightComponent& light = addLight(type, 21, 2.0f);
    setUp(light.light);
    light.world = world;
    m_frame.historyReset = true;
    renderFrame(viewCamera());
    return readVolume(*pass().getScatteringTexture());
  };
  const auto sphere = [](shared::Light& l) {
    l.area.shape = 3;
    l.area.size = glm::vec3(2.0f);  // radius 1
  };
  const auto pointAtReference = [](shared::Light& l) {
    l.source.falloffType = 2;  // inverse square from the reference distance r = 1
    l.source.customAttenuation = 1.0f;
    // pi * I * (r / d)^2 = I * pi r^2 / d^2: the same intensity
  };
  const auto square = [](bool isOneSided) {
    return [isOneSided](shared::Light& l) {
      l.area.shape = 1;
      l.area.size = glm::vec3(2.0f, 2.0f, 1.0f);
      l.source.oneSided = isOneSided;
    };
  };
  const std::vector<glm::vec4> area = scatteringOf(shared::Light::typeArea, sphere, facingDown);
  const std::vector<glm::vec4> point = scatteringOf(shared::Light::typePoint, pointAtReference, facingDown);
  const std::vector<glm::vec4> front = scatteringOf(shared::Light::typeArea, square(true), facingDown);
  const std::vector<glm::vec4> behind = scatteringOf(shared::Light::typeArea, square(true), facingUp);
  const std::vector<glm::vec4> twoSided = scatteringOf(shared::Light::typeArea, square(false), facingUp);
  for (const int x : {0, 4, 7}) {
    for (const int k : {2, 9, 15}) {
      SCOPED_TRACE(testing::Message() << "column " << x << " slice " << k);
      const std::size_t i = static_cast<std::size_t>((k * 8 + 5) * 8 + x);
      ASSERT_GT(point[i].r, 0.0f);
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(area[i][c], point[i][c], 0.02f * point[i][c]) << "sphere against point, channel " << c;
        EXPECT_NEAR(twoSided[i][c], front[i][c], 0.01f * front[i][c]) << "two-sided from behind, channel " << c;
      }
      EXPECT_GT(front[i].r, 0.0f);
      EXPECT_EQ(behind[i].r, 0.0f) << "one-sided, seen from behind";
    }
  }
}

// What the lighting passes do with the scattering texture: dim the surface behind by the
// transmittance and add the in-scattered light, sampled at the pixel's depth.
class ApplyVolumetricsShader {
public:
  // The text of a data file (test sources are not include-expanded).
  static std::string sourceFile(const std::string& name) {
    std::ifstream file(std::string(std::getenv("KALVO_TEST_DATA")) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()) + "\n";
  }

  ApplyVolumetricsShader() : m_shader("Apply volumetrics (test)") {
    m_shader.addSource(GL_VERTEX_SHADER,
                       "layout(location = 0) in vec3 aPosition;\nlayout(location = 1) in vec2 aTexCoord;\n"
                       "out vec2 vUv;\nvoid main() { vUv = aTexCoord; gl_Position = vec4(aPosition, 1.0); }\n");
    m_shader.addSource(GL_FRAGMENT_SHADER,
                       sourceFile("data/Include/froxels.glsl") +
                       "in vec2 vUv;\nuniform sampler2D uFrame;\nuniform sampler3D uScatteringTexture;\n"
                       "uniform float uDepth;\nuniform float uNearPlane;\nuniform float uVolumetricsRange;\n"
                       "uniform float uVolumetricsDepthDistributionFactor;\nout vec4 outColor;\n"
                       "void main() {\n"
                       "  float w = froxelDepthToW(uDepth, uNearPlane, uVolumetricsRange,\n"
                       "                           uVolumetricsDepthDistributionFactor);\n"
                       "  vec4 s = texture(uScatteringTexture, vec3(vUv, w));\n"
                       "  vec4 frame = texture(uFrame, vUv);\n"
                       "  outColor = vec4(applyVolumetricScattering(frame.rgb, s), frame.a);\n"
                       "}\n");
  }
  quillo::gl::Shader& shader() { return m_shader; }

private:
  quillo::gl::Shader m_shader;
};

TEST_F(ParticipatingMediaPassGLTest, ZeroDensityLeavesTheFrameUnchanged) {
  const quillo::gl::TextureFormat rgba{GL_TEXTURE_2D, false, GL_RGBA16F, GL_RGBA, GL_FLOAT};
  const auto frame = kalvo::test::makeRgbaTexture(16, 16, rgba, [](int x, int y) {
    return glm::vec4(x / 16.0f, y / 16.0f, 0.25f, 1.0f);
  });
  ApplyVolumetricsShader apply;
  ASSERT_TRUE(apply.shader().compile(true));

  const auto applyTo = [&](const quillo::gl::Texture& scattering) {
    FramebufferObject target("Apply target");
    EXPECT_TRUE(target.initializeSingleColorBuffer(16, 16, rgba));
    target.bind();
    glViewport(0, 0, 16, 16);
    apply.shader().use();
    apply.shader().setTexture2D("uFrame", frame.get(), 0);
    apply.shader().setTexture3D("uScatteringTexture", &scattering, 1, m_samplers.getSampler(samplers::clampToEdgeLinearSampler()));
    apply.shader().setUniform("uDepth", 20.0f);
    apply.shader().setUniform("uNearPlane", 1.0f);
    apply.shader().setUniform("uVolumetricsRange", 40.0f);
    apply.shader().setUniform("uVolumetricsDepthDistributionFactor", 1.2f);
    FullscreenQuad::instance().render();
    target.unbind();
    return kalvo::test::readRgbaTexels(*target.getColorTexture(0));
  };
  const std::vector<glm::vec4> original = kalvo::test::readRgbaTexels(*frame);

  m_scene.addBox(0.0f, glm::vec3(0.0f), glm::vec3(1000.0f));
  renderFrame(viewCamera());
  const std::vector<glm::vec4> unchanged = applyTo(*pass().getScatteringTexture());
  for (std::size_t i = 0; i < original.size(); ++i) {
    ASSERT_EQ(unchanged[i], original[i]) << "texel " << i;
  }

  // The same frame behind a medium is dimmed: the check above is not vacuous.
  m_scene.volumes.clear();
  m_scene.addBox(0.05f, glm::vec3(0.0f), glm::vec3(1000.0f), 2);
  m_frame.historyReset = true;  // the new medium replaces the history at once
  renderFrame(viewCamera());
  const std::vector<glm::vec4> dimmed = applyTo(*pass().getScatteringTexture());
  EXPECT_LT(dimmed[8 * 16 + 8].b, 0.25f * 0.7f);
}

TEST_F(ParticipatingMediaPassGLTest, AnOutputRenderRunsEightScatteringIterationsInOneFrame) {
  m_scene.addBox(0.05f, glm::vec3(0.0f), glm::vec3(1000.0f));
  m_scene.settings->temporalJitterRadius = 0.5f;
  Recorder recorder;
  pass().setRecorder(&recorder);
  m_frame.outputRequested = true;
  renderFrame(viewCamera());
  ASSERT_EQ(recorder.scattering.size(), 8u);
  ASSERT_EQ(recorder.media.size(), 8u);
  const float factors[] = {0.0f, 1.0f / 2, 2.0f / 3, 3.0f / 4, 4.0f / 5, 5.0f / 6, 6.0f / 7, 7.0f / 8};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recorder.media[i].variant, 0);
    EXPECT_EQ(recorder.media[i].frame, i);
    EXPECT_FLOAT_EQ(recorder.scattering[i].reprojection, factors[i]);
    EXPECT_FLOAT_EQ(recorder.scattering[i].jitter, 0.5f);
    EXPECT_EQ(recorder.scattering[i].passes, 1u) << "no extinguished light: one pass";
  }
  EXPECT_EQ(recorder.accumulations, 1);

  // The eight jittered samples of one homogeneous medium average to the same transmittance.
  const std::vector<glm::vec4> texels = readVolume(*pass().getScatteringTexture());
  const float path = (sliceCentreDepth(8, 16, 1.0f, 40.0f) - 1.0f);
  EXPECT_NEAR(texels[static_cast<std::size_t>((8 * 8 + 4) * 8 + 4)].a, std::exp(-0.05f * path), 0.03f);
}

TEST_F(ParticipatingMediaPassGLTest, LiveFramesResetOnAFieldOfViewChangeButNotOnAMove) {
  m_scene.addBox(0.05f, glm::vec3(0.0f), glm::vec3(1000.0f));
  Recorder recorder;
  pass().setRecorder(&recorder);
  quillo::cg::Camera camera = viewCamera();
  renderFrame(camera);  // first frame: no history yet
  camera.updateViewMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.0f, 0.0f)));
  renderFrame(camera);  // moved: reprojected
  quillo::cg::Camera wider = viewCamera(1.0f);
  renderFrame(wider);  // other field of view: reset
  m_frame.historyReset = true;
  renderFrame(wider);
  ASSERT_EQ(recorder.scattering.size(), 4u);
  EXPECT_FLOAT_EQ(recorder.scattering[0].reprojection, 0.0f);
  EXPECT_FLOAT_EQ(recorder.scattering[1].reprojection, 0.95f);
  EXPECT_EQ(recorder.scattering[1].frame, 1u);
  EXPECT_FLOAT_EQ(recorder.scattering[2].reprojection, 0.0f);
  EXPECT_FLOAT_EQ(recorder.scattering[2].jitter, 0.0f);
  EXPECT_FLOAT_EQ(recorder.scattering[3].reprojection, 0.0f);
}

TEST_F(ParticipatingMediaPassGLTest, ACubicCompositionKeepsOneHistoryPerFaceAndDropsThePlanarOne) {
  m_scene.addBox(0.05f, glm::vec3(0.0f), glm::vec3(1000.0f));
  renderFrame(viewCamera());
  EXPECT_EQ(pass().getHistory().count(-1), 1u);
  for (int face = 0; face < 6; ++face) {
    renderFrame(viewCamera(), 2, face);
  }
  EXPECT_EQ(pass().getHistory().size(), 6u);
  EXPECT_EQ(pass().getHistory().count(-1), 0u);
  // The face's result was copied into its history.
  const std::vector<glm::vec4> history = readVolume(*pass().getHistory().at(5).scatteringTexture);
  EXPECT_GT(history[static_cast<std::size_t>((8 * 8 + 4) * 8 + 4)].a, 0.0f);
  renderFrame(viewCamera());
  EXPECT_EQ(pass().getHistory().size(), 1u);
}

// The media programs are shared by every pass and extinction map; a pass that goes first must not
// take them from the others.
TEST_F(ParticipatingMediaPassGLTest, MediaShadersOutliveAPassThatOthersStillUse) {
  const std::shared_ptr<MediaShaders> held = ParticipatingMediaPass::acquireMediaShaders();
  const GLuint program = held->programs[0][1]->getProgram();
  pass();
  {
    ParticipatingMediaPass second(clusters(), m_samplers, m_registry);
    EXPECT_EQ(ParticipatingMediaPass::acquireMediaShaders(), held);
  }
  m_pass.reset();
  EXPECT_EQ(glIsProgram(program), GL_TRUE);
  EXPECT_EQ(ParticipatingMediaPass::acquireMediaShaders()->programs[0][1]->getProgram(), program);
}

// The froxels cover the scene camera's image without its overscan; other cameras as they are.
TEST_F(ParticipatingMediaPassGLTest, FroxelFrustumLeavesOutTheSceneCamerasOverscan) {
  m_scene.settings->viewport.overscanPercent = {10, 20};
  quillo::cg::Camera camera = viewCamera(0.8f);
  camera.setId(quillo::data::Identifier(77));
  const FroxelFrustum other = ParticipatingMediaPass::froxelFrustum(camera, m_scene);
  EXPECT_FLOAT_EQ(other.verticalFov, 0.8f);
  EXPECT_FLOAT_EQ(other.aspect, 1.0f);
  m_scene.cameraId = quillo::data::Identifier(77);
  const FroxelFrustum scene = ParticipatingMediaPass::froxelFrustum(camera, m_scene);
  EXPECT_FLOAT_EQ(scene.verticalFov, 2.0f * std::atan(std::tan(0.4f) * 100.0f / 120.0f));
  EXPECT_FLOAT_EQ(scene.aspect, (100.0f / 110.0f) / (100.0f / 120.0f));

  quillo::cg::Camera orthographic("Orthographic");
  orthographic.setOrthographic(-11.0f, 11.0f, 6.0f, -6.0f, 1.0f, 50.0f);
  orthographic.setId(quillo::data::Identifier(77));
  const FroxelFrustum box = ParticipatingMediaPass::froxelFrustum(orthographic, m_scene);
  EXPECT_TRUE(box.isOrthographic);
  EXPECT_FLOAT_EQ(box.size.x, 22.0f * 100.0f / 110.0f);
  EXPECT_FLOAT_EQ(box.size.y, 12.0f * 100.0f / 120.0f);
}

TEST_F(ParticipatingMediaPassGLTest, VolumetricRangeAndClipRectangle) {
  quillo::cg::Camera camera = viewCamera(0.8f, 2.0f, 100.0f, 6000.0f);
  EXPECT_FLOAT_EQ(pass().getVolumetricFarPlane(camera), 100.0f) << "beyond the far plane: the far plane";
  camera.setVolumetricsFarClip(1.0f);
  EXPECT_FLOAT_EQ(pass().getVolumetricFarPlane(camera), 2.0f) << "before the near plane: the near plane";

  RenderOperationContext context;
  context.kind = 1;
  EXPECT_EQ(pass().getFroxelProjectionParams(context, m_scene, camera), glm::vec4(0, 0, 1, 1));
  context.clip.isEnabled = true;
  context.clip.offset = {0.25f, 0.5f};
  context.clip.scale = {0.5f, 0.25f};
  EXPECT_EQ(pass().getFroxelProjectionParams(context, m_scene, camera), glm::vec4(0.25f, 0.5f, 0.5f, 0.25f));
  context.clip.isEnabled = false;
  context.kind = 2;
  m_scene.settings->viewport.width = 100;
  m_scene.settings->viewport.height = 100;
  m_scene.settings->viewport.overscanPercent = {10, 20};
  const glm::vec4 rect = pass().getFroxelProjectionParams(context, m_scene, camera);
  EXPECT_FLOAT_EQ(rect.z, 100.0f / 110.0f);
  EXPECT_FLOAT_EQ(rect.w, 100.0f / 120.0f);
}

}  // namespace
}  // namespace pryden
