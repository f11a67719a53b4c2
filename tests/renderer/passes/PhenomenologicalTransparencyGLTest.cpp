#include "renderer/passes/PhenomenologicalTransparency.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "../scene/detail/SceneBuilder.h"
#include "../scene/detail/SceneTestSupport.h"
#include "../shading/detail/LightRecords.h"
#include "base/cg/Camera.h"
#include "detail/PostPassGLFixture.h"
#include "gl/Helper.h"
#include "gl/Shader.h"
#include "renderer/common/ShaderMutator.h"
#include "renderer/lights/IClusteredLightsProvider.h"
#include "renderer/passes/ITransparencyVolumetrics.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/FramebufferObject.h"
#include "renderer/targets/IFramebufferObject.h"
#include "renderer/targets/ImageResourceManager.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::data::Identifier;

constexpr int kSize = 32;

// The opaque image behind the transparent objects: a gradient, so a displaced or blurred lookup
// would show.
glm::vec4 backgroundColour(int x, int y) { return glm::vec4(0.2f + 0.02f * x, 0.5f, 0.9f - 0.02f * y, 1.0f); }

// Pixels the unit quad at z = 0 covers from (0, 0, 3) with 90 degrees: x and y from 11 to 20.
bool isCovered(int x, int y) { return x >= 11 && x <= 20 && y >= 11 && y <= 20; }
bool isClear(int x, int y) { return x <= 9 || x >= 22 || y <= 9 || y >= 22; }

class Consumer : public IRenderBufferConsumer {
public:
  std::string getName() const override { return "MotionBlurStandIn"; }
};

struct TransparentLayer {
  float opacity;
  glm::vec3 transmission;
  glm::vec3 albedo;  // black: diffuse off
  float indexOfRefraction = 1.0f;
  float blurriness = 0.0f;
};

shared::MaterialSettings transparentMaterial(Identifier id, const TransparentLayer& layer) {
  shared::MaterialSettings material(id);
  material.Name = "Glass " + std::to_string(id.value);
  material.Diffuse.Enabled = layer.albedo != glm::vec3(0.0f);
  material.Diffuse.Color = layer.albedo;
  material.Reflectance.Enabled = false;
  material.Transparency.Enabled = true;
  material.Transparency.Amount = layer.opacity;
  material.Transparency.Transmission = layer.transmission;
  material.Transparency.IndexOfRefraction = layer.indexOfRefraction;
  material.Transparency.Blurriness = layer.blurriness;
  return material;
}

// A framebuffer that refuses RGB16F colour attachments, as a driver may, and records what it was
// asked for.
class RefusingRgb16fFramebuffer : public IFramebufferObject {
public:
  bool initializeColorBuffer(int, int, const std::vector<quillo::gl::TextureFormat>& formats) override {
    requests.push_back(formats);
    return std::none_of(formats.begin(), formats.end(),
                        [](const quillo::gl::TextureFormat& f) { return f.internalFormat == GL_RGB16F; });
  }
  bool initializeColorBuffer(int, int, const quillo::gl::TextureFormat&, int) override { return false; }
  bool initializeSingleColorBuffer(int, int, const quillo::gl::TextureFormat&) override { return false; }
  bool attachDepthBuffer(const quillo::gl::TextureFormat&) override { return false; }
  bool attachDefaultDepthBuffer() override { return false; }
  bool resize(int, int, int) override { return false; }

  std::vector<std::vector<quillo::gl::TextureFormat>> requests;
};

// Clustered culling as the light pass leaves it: one list entry per cluster, ended at once.
class FakeClusters : public IClusteredLightsProvider {
public:
  FakeClusters() {
    const std::vector<std::int32_t> lists(4 * 4 * 4, -1);
    glCreateBuffers(1, &m_buffer);
    glNamedBufferStorage(m_buffer, static_cast<GLsizeiptr>(lists.size() * sizeof(std::int32_t)), lists.data(), 0);
  }
  ~FakeClusters() override { glDeleteBuffers(1, &m_buffer); }
  bool isEnabled() const override { return enabled; }
  GLuint getVisibleLightsBuffer() const override { return m_buffer; }
  GLuint getClusterFlagsBuffer() const override { return 0; }
  std::uint32_t getMaxLightsPerCluster() const override { return 1; }
  std::uint32_t getClusterSize(std::uint32_t) const override { return 4; }
  float getDepthDistributionFactor() const override { return 1.7f; }

  bool enabled = true;

private:
  GLuint m_buffer = 0;
};

// Volumetrics with a given number of extinction passes; records what the pass asked for.
class FakeVolumetrics : public ITransparencyVolumetrics {
public:
  bool isEnabled(const PrydenScene&) const override { return true; }
  const quillo::gl::Texture* getScatteringTexture() const override { return nullptr; }
  float getDepthDistributionFactor() const override { return 1.2f; }
  std::uint32_t getClusterSize(std::uint32_t) const override { return 4; }
  float getVolumetricFarPlane(const quillo::cg::Camera&) const override { return 50.0f; }
  glm::vec4 getFroxelProjectionParams(const PrydenScene&, const quillo::cg::Camera&) const override {
    return glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
  }
  void prepareExtinction(const PrydenScene&, std::int32_t) override { ++prepared; }
  std::uint32_t getExtinctionPassCount() const override { return passCount; }
  void setExtinctionParameters(std::uint32_t pass, quillo::gl::Shader& shader, std::int32_t binding,
                               const quillo::gl::SamplerState*) override {
    passes.push_back(pass);
    bindings.push_back(binding);
    shader.setUniform("uCurrentPass", static_cast<GLuint>(pass));
    shader.setUniform("uNumExtinguishedLights", static_cast<GLuint>(0));
  }

  std::uint32_t passCount = 0;
  int prepared = 0;
  std::vector<std::uint32_t> passes;
  std::vector<std::int32_t> bindings;
};

class PhenomenologicalTransparencyGLTest : public test::PostPassGLFixture {
protected:
  void SetUp() override {
    PostPassGLFixture::SetUp();
    m_gbuffer = std::make_unique<BufferedRenderTarget>("GBuffer", m_pool);
    std::vector<quillo::gl::TextureFormat> formats(5, defaultColorFormat());
    formats[4] = floatFormat();
    ASSERT_TRUE(m_gbuffer->initializeColorBuffer(kSize, kSize, formats));
    m_pass = std::make_unique<PhenomenologicalTransparency>(*m_gbuffer, m_pool);
    m_pass->initialize(kSize, kSize, m_samplers);
    m_transparentGBuffer = std::make_unique<FramebufferObject>("Transparent GBuffer");
    ASSERT_TRUE(m_pass->initializeTransparentGBuffer(kSize, kSize, *m_transparentGBuffer));
    m_camera = quillo::cg::Camera(glm::lookAt(glm::vec3(0, 0, 3), glm::vec3(0.0f), glm::vec3(0, 1, 0)));
    m_camera.applyPerspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f);
    m_background = makeInput(kSize, kSize, backgroundColour);
  }
  void TearDown() override {
    m_pass.reset();
    m_transparentGBuffer.reset();
    m_gbuffer.reset();
    DefaultMaterials::release();
    PostPassGLFixture::TearDown();
  }

  // Publishes an empty G-buffer (background everywhere) to the pass's registration.
  void publishGBuffer() {
    m_gbuffer->bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_gbuffer->unbind();
  }

  // One quad per layer, the first nearest to the eye (at z = 0, each next 0.5 behind), with the given
  // object ids (which fix the draw order).
  std::shared_ptr<PrydenScene> buildScene(const std::vector<TransparentLayer>& layers,
                                          const std::vector<std::uint64_t>& instanceIds,
                                          const std::function<void(shared::RenderSettings&)>& edit = {},
                                          const std::function<void(test::SceneBuilder&)>& add = {}) {
    test::SceneBuilder builder;
    if (add) {
      add(builder);
    }
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const Identifier material(50 + i);
      builder.material(transparentMaterial(material, layers[i]));
      builder.mesh(Identifier(10 + i), Identifier(1 + i), material);
      builder.instance(Identifier(instanceIds[i]), Identifier(1 + i),
                       glm::vec3(0.0f, 0.0f, -0.5f * static_cast<float>(i)));
    }
    builder.renderSettings([&](shared::RenderSettings& settings) {
      settings.ambientColor = glm::vec3(0.5f);
      if (edit) {
        edit(settings);
      }
    });
    return builder.build();
  }

  std::vector<glm::vec4> renderAndResolve(PrydenScene& scene) {
    scene.getLightBuffer().update(scene, m_camera, {});
    publishGBuffer();
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, kSize, kSize);
    EXPECT_TRUE(m_pass->renderTransparentGBufferStep(scene, m_camera, *m_transparentGBuffer, {}, {}));
    return read(m_pass->resolveScene(m_camera, m_background.get(), *m_transparentGBuffer));
  }

  // Largest colour difference over the pixels the quad surely covers.
  static float coveredDifference(const std::vector<glm::vec4>& a, const std::vector<glm::vec4>& b) {
    float worst = 0.0f;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (isCovered(x, y)) {
          worst = std::max(worst, glm::length(glm::vec3(a[y * kSize + x]) - glm::vec3(b[y * kSize + x])));
        }
      }
    }
    return worst;
  }
  std::vector<glm::vec4> backgroundTexels() const { return kalvo::test::readRgbaTexels(*m_background); }

  std::unique_ptr<BufferedRenderTarget> m_gbuffer;
  std::unique_ptr<PhenomenologicalTransparency> m_pass;
  std::unique_ptr<FramebufferObject> m_transparentGBuffer;
  quillo::cg::Camera m_camera;
  std::shared_ptr<quillo::gl::Texture> m_background;
};

// Every attachment of the transparent G-buffer: its internal format read from the texture, the
// value a pass without objects leaves (the clear), and the blend factors the accumulation set.
TEST_F(PhenomenologicalTransparencyGLTest, AttachmentsHaveTheirFormatsClearValuesAndBlendFactors) {
  const struct {
    GLenum internalFormat;
    glm::vec4 clear;
    GLenum srcRgb, dstRgb, srcAlpha, dstAlpha;
  } expected[] = {
      {GL_RGBA16F, glm::vec4(0, 0, 0, 0), GL_ONE, GL_ONE, GL_ONE, GL_ONE},
      {GL_RGBA16F, glm::vec4(0, 0, 0, 0), GL_ONE, GL_ONE, GL_ONE, GL_ONE},
      {GL_RGBA16F, glm::vec4(1, 1, 1, 0), GL_ZERO, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE},
      {GL_RGB16F, glm::vec4(0, 0, 0, 1), GL_ONE, GL_ONE, GL_ONE, GL_ONE},
      {GL_RGBA16F, glm::vec4(0, 0, 0, 0), GL_ONE, GL_ONE, GL_ONE, GL_ONE},
      {GL_RGBA16F, glm::vec4(1, 1, 1, 1), GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_SRC_COLOR},
      {GL_RGBA16F, glm::vec4(0, 0, 0, 0), GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
  };
  ASSERT_EQ(m_transparentGBuffer->getColorTextureCount(), 7u);
  // Scene without objects: the accumulation only clears and sets its blend state.
  const auto scene = buildScene({}, {});
  publishGBuffer();
  m_pass->render(*scene, m_camera, *m_transparentGBuffer, {});
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE("attachment " + std::to_string(i));
    const auto texture = m_transparentGBuffer->getColorTexture(static_cast<std::uint8_t>(i));
    ASSERT_TRUE(texture);
    GLint format = 0;
    glGetTextureLevelParameteriv(texture->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(static_cast<GLenum>(format), expected[i].internalFormat);
    GLint levels = 0;
    glGetTextureParameteriv(texture->getTextureId(), GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
    EXPECT_EQ(levels, 1);
    EXPECT_EQ(texture->getWidth(), kSize);
    const auto texels = kalvo::test::readRgbaTexels(*texture);
    for (const glm::vec4& texel : {texels.front(), texels[texels.size() / 2], texels.back()}) {
      EXPECT_EQ(texel, expected[i].clear);
    }
    const GLuint buffer = static_cast<GLuint>(i);
    GLint srcRgb = 0, dstRgb = 0, srcAlpha = 0, dstAlpha = 0, equation = 0;
    glGetIntegeri_v(GL_BLEND_SRC_RGB, buffer, &srcRgb);
    glGetIntegeri_v(GL_BLEND_DST_RGB, buffer, &dstRgb);
    glGetIntegeri_v(GL_BLEND_SRC_ALPHA, buffer, &srcAlpha);
    glGetIntegeri_v(GL_BLEND_DST_ALPHA, buffer, &dstAlpha);
    glGetIntegeri_v(GL_BLEND_EQUATION_RGB, buffer, &equation);
    EXPECT_EQ(static_cast<GLenum>(srcRgb), expected[i].srcRgb);
    EXPECT_EQ(static_cast<GLenum>(dstRgb), expected[i].dstRgb);
    EXPECT_EQ(static_cast<GLenum>(srcAlpha), expected[i].srcAlpha);
    EXPECT_EQ(static_cast<GLenum>(dstAlpha), expected[i].dstAlpha);
    EXPECT_EQ(static_cast<GLenum>(equation), GL_FUNC_ADD);
    // The pass leaves blending off for whatever draws next.
    EXPECT_EQ(glIsEnabledi(GL_BLEND, buffer), GL_FALSE);
    PhenomenologicalTransparency::setAttachmentBlendState(buffer);
    EXPECT_EQ(glIsEnabledi(GL_BLEND, buffer), GL_TRUE);
    glDisablei(GL_BLEND, buffer);
  }
}

// Where RGB16F is not colour-renderable the refraction layer falls back to RGBA16F (warning); the
// other six keep their formats.
TEST_F(PhenomenologicalTransparencyGLTest, RefusedRgb16fRefractionLayerFallsBackToRgba16f) {
  RefusingRgb16fFramebuffer framebuffer;
  kalvo::test::LogCapture log;
  EXPECT_TRUE(m_pass->initializeTransparentGBuffer(kSize, kSize, framebuffer));
  ASSERT_EQ(framebuffer.requests.size(), 2u);
  ASSERT_EQ(framebuffer.requests[1].size(), 7u);
  EXPECT_EQ(framebuffer.requests[0][3].internalFormat, static_cast<GLenum>(GL_RGB16F));
  EXPECT_EQ(framebuffer.requests[1][3].internalFormat, static_cast<GLenum>(GL_RGBA16F));
  EXPECT_EQ(framebuffer.requests[1][3].pixelFormat, static_cast<GLenum>(GL_RGBA));
  for (int i : {0, 1, 2, 4, 5, 6}) {
    EXPECT_EQ(framebuffer.requests[1][i], framebuffer.requests[0][i]) << i;
  }
  EXPECT_TRUE(log.contains("refused RGB16F"));
}

TEST_F(PhenomenologicalTransparencyGLTest, OwnTargetsHaveTheirFormatsAndTheBackgroundCopyIsMipmapped) {
  EXPECT_EQ(m_pass->getBackfaceDepthTarget().getName(), "OIT-BackfaceDepth");
  EXPECT_EQ(m_pass->getFrontfaceDepthTarget().getName(), "OIT-FrontfaceDepth");
  for (BufferedRenderTarget* target : {&m_pass->getBackfaceDepthTarget(), &m_pass->getFrontfaceDepthTarget()}) {
    ASSERT_TRUE(target->getDepthFormat().has_value());
    EXPECT_EQ(target->getDepthFormat()->internalFormat, static_cast<GLenum>(GL_DEPTH_COMPONENT32F));
    EXPECT_EQ(target->getColorFormats().at(0), defaultColorFormat());
  }
  EXPECT_TRUE(m_pass->getBackgroundTarget().getColorFormats().at(0).generateMipmaps);
  EXPECT_FALSE(m_pass->getResultTarget().getColorFormats().at(0).generateMipmaps);
  EXPECT_EQ(m_pass->getName(), "TransparencyPass");
  EXPECT_TRUE(m_pass->resize(16, 8));
  EXPECT_EQ(m_pass->getResultTarget().getWidth(), 16);
  EXPECT_EQ(m_pass->getBackgroundTarget().getHeight(), 8);
}

// Each featured shader holds the seven variants; every one of them and the resolve build.
TEST_F(PhenomenologicalTransparencyGLTest, EveryVariantAndShaderBuilds) {
  for (const bool tessellated : {false, true}) {
    auto& featured = m_pass->getFeaturedShader(tessellated);
    for (const char* name : {"No Clustering", "Perspective Clustering", "Perspective Volumetrics",
                             "Perspective Volumetrics Only Extinction", "Orthographic Clustering",
                             "Orthographic Clustering with Volumetrics", "Orthographic Volumetrics Only Extinction"}) {
      SCOPED_TRACE(std::string(name) + (tessellated ? " tessellated" : ""));
      quillo::gl::Shader* shader = featured.getShader(name);
      ASSERT_NE(shader, nullptr);
      shader->waitUntilCompiled();
      EXPECT_TRUE(shader->isReady());
      EXPECT_EQ(shader->getMacroDefinitions().count("FEATURE_BIND_ALL_SHADOW_MAPS"), 1u);
    }
  }
  EXPECT_TRUE(m_pass->reloadShaders());
  auto* orthographic = m_pass->getFeaturedShader(false).getShader("Orthographic Clustering");
  ASSERT_NE(orthographic, nullptr);
  EXPECT_EQ(orthographic->getMacroDefinitions().count("ORTHOGRAPHIC_PROJECTION"), 1u);
}

// One layer over a known background resolves to the blend of the model: coverage a, transmission
// t, radiance L (albedo times the ambient light here): C = a (1 - t) L + (1 - a (1 - t)) B for
// grey t, and B t for an opaque coloured filter. Pixels no layer covers keep the background.
// Tolerance: the buffers are half floats (relative error about 1e-3 on values up to 1).
TEST_F(PhenomenologicalTransparencyGLTest, OneLayerResolvesToItsBlendOverTheBackground) {
  const struct {
    const char* name;
    TransparentLayer layer;
  } cases[] = {
      {"partly covering, no transmission", {0.6f, glm::vec3(0.0f), glm::vec3(1.0f, 0.2f, 0.1f)}},
      {"fully covering coloured filter", {1.0f, glm::vec3(1.0f, 0.5f, 0.0f), glm::vec3(0.0f)}},
      {"half covering grey filter", {0.5f, glm::vec3(0.4f), glm::vec3(0.8f)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto scene = buildScene({c.layer}, {100});
    const auto texels = renderAndResolve(*scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    const glm::vec3 radiance = c.layer.albedo * 0.5f;
    const glm::vec3 hidden = c.layer.opacity * (glm::vec3(1.0f) - c.layer.transmission);
    const float meanHidden = c.layer.opacity * (1.0f - (c.layer.transmission.r + c.layer.transmission.g +
                                                        c.layer.transmission.b) / 3.0f);
    float worst = 0.0f;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec3 background = glm::vec3(backgroundColour(x, y));
        const glm::vec3 got = glm::vec3(texels[y * kSize + x]);
        glm::vec3 want = background;
        if (isCovered(x, y)) {
          // The weighted average of one layer is its own radiance (premultiplied by a (1 - t)).
          const glm::vec3 average = meanHidden > 0.0f ? c.layer.opacity * (glm::vec3(1.0f) - c.layer.transmission) *
                                                            radiance / meanHidden
                                                      : glm::vec3(0.0f);
          want = average * hidden + (glm::vec3(1.0f) - hidden) * background;
        } else if (!isClear(x, y)) {
          continue;  // the quad's edge pixels
        }
        worst = std::max(worst, glm::length(got - want));
        if (glm::length(got - want) > 4e-3f) {
          ADD_FAILURE() << "pixel " << x << ", " << y << ": got " << got.r << " " << got.g << " " << got.b
                        << ", want " << want.r << " " << want.g << " " << want.b;
          return;
        }
      }
    }
    RecordProperty(std::string("worst error ") + c.name, std::to_string(worst));
  }
}

// Two layers drawn in either order give the same image (within half-float rounding), and the
// frontmost surface does not simply win: both colours show.
TEST_F(PhenomenologicalTransparencyGLTest, TwoLayersResolveIndependentlyOfTheirDrawOrder) {
  const TransparentLayer red{0.5f, glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f)};
  const TransparentLayer blue{0.5f, glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f)};
  const auto first = renderAndResolve(*buildScene({red, blue}, {100, 101}));
  const auto second = renderAndResolve(*buildScene({red, blue}, {101, 100}));
  ASSERT_EQ(first.size(), second.size());
  float worst = 0.0f;
  for (std::size_t i = 0; i < first.size(); ++i) {
    worst = std::max(worst, glm::length(first[i] - second[i]));
  }
  EXPECT_LE(worst, 1e-3f);
  const glm::vec4 centre = first[16 * kSize + 16];
  const glm::vec3 background = glm::vec3(backgroundColour(16, 16));
  // A quarter of the background shows through both; the other three quarters are the layers'.
  EXPECT_GT(centre.r, 0.25f * background.r + 0.05f);
  EXPECT_GT(centre.b, 0.25f * background.b + 0.05f);
  EXPECT_NEAR(centre.g, 0.25f * background.g, 4e-3f);
}

// The "transparent-gbuffer" step: the depth pre-passes (and the renderer's depth-convention
// wrapper) run only with motion blur active; the front depth is then published to the motion
// blur's handle. Without transparent materials the step does nothing.
TEST_F(PhenomenologicalTransparencyGLTest, DepthPrepassRunsOnlyWithMotionBlur) {
  const TransparentLayer glass{0.5f, glm::vec3(0.0f), glm::vec3(0.5f)};
  const struct {
    const char* name;
    bool motionBlur;
    std::int32_t renderTarget;
    bool expectPrepass;
  } cases[] = {
      {"motion blur off", false, 0, false},
      {"motion blur on", true, 0, true},
      {"material preview", true, 1, false},
      {"viewport render", true, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Consumer motionBlur;
    DepthConsumerHandle frontDepth;
    m_pass->addFrontfaceDepthConsumer(motionBlur, frontDepth);
    test::SceneBuilder builder;
    builder.material(transparentMaterial(Identifier(50), glass));
    builder.mesh(Identifier(10), Identifier(1), Identifier(50));
    builder.instance(Identifier(100), Identifier(1));
    builder.renderSettings([&](shared::RenderSettings& settings) { settings.motionBlurEnabled = c.motionBlur; });
    shared::SceneSettings sceneSettings(test::sceneUuid(1));
    sceneSettings.renderTarget = c.renderTarget;
    builder.repository().setSceneSettings(sceneSettings);
    const auto scene = builder.build();
    publishGBuffer();
    int wrapped = 0;
    EXPECT_TRUE(m_pass->renderTransparentGBufferStep(*scene, m_camera, *m_transparentGBuffer, {},
                                                     [&](const std::function<void()>& body) {
                                                       ++wrapped;
                                                       body();
                                                     }));
    EXPECT_EQ(wrapped, c.expectPrepass ? 1 : 0);
    ASSERT_EQ(frontDepth.getTexture() != nullptr, c.expectPrepass);
    if (c.expectPrepass) {
      // The quad at z = 0 seen from 3 units: window depth of view depth 3 with near 0.1, far 100.
      const float ndc = (100.0f + 0.1f - 2.0f * 100.0f * 0.1f / 3.0f) / (100.0f - 0.1f);
      std::vector<float> depth(kSize * kSize);
      glGetTextureImage(frontDepth.getTexture()->getTextureId(), 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                        static_cast<GLsizei>(depth.size() * sizeof(float)), depth.data());
      EXPECT_NEAR(depth[16 * kSize + 16], 0.5f * ndc + 0.5f, 1e-4f);
      EXPECT_EQ(depth[0], 1.0f);
    }
    // Later samples of the frame draw no pre-pass.
    wrapped = 0;
    publishGBuffer();
    EXPECT_TRUE(m_pass->renderTransparentGBufferStep(
        *scene, m_camera, *m_transparentGBuffer, {},
        [&](const std::function<void()>& body) {
          ++wrapped;
          body();
        },
        false));
    EXPECT_EQ(wrapped, 0);
    frontDepth.release();
  }
  // No transparent material: no step at all.
  const auto opaque = test::SceneBuilder().build();
  EXPECT_FALSE(m_pass->renderTransparentGBufferStep(*opaque, m_camera, *m_transparentGBuffer, {}, {}));
}

// The tessellated variant draws: with displacement on, a material with a white height map (type 1,
// height 0.5) goes through the tessellated masked shader, whose front depth then lies at the
// displaced plane z = 0.5 (view depth 2.5) instead of z = 0, and the nearer quad covers one pixel
// more on each side. Without the render settings' displacement the plain shader keeps z = 0.
TEST_F(PhenomenologicalTransparencyGLTest, TessellatedVariantDrawsTheDisplacedSurface) {
  ASSERT_NE(m_pass->getMaskedShader(true), nullptr);
  ASSERT_FALSE(m_pass->getMaskedShader(true)->hasFailed());
  auto height = test::makeImage("shader://height", 1, 4, 0xFF);
  ASSERT_TRUE(ImageResourceManager::getInstance().addImage(height));
  const auto windowDepth = [](float viewDepth) {
    const float ndc = (100.0f + 0.1f - 2.0f * 100.0f * 0.1f / viewDepth) / (100.0f - 0.1f);
    return 0.5f * ndc + 0.5f;
  };
  const struct {
    const char* name;
    bool displacementEnabled;
    float viewDepth;
    int firstCovered;  // the quad covers pixels firstCovered .. kSize - 1 - firstCovered
  } cases[] = {
      {"displaced", true, 2.5f, 10},
      {"displacement off", false, 3.0f, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Consumer motionBlur;
    DepthConsumerHandle frontDepth;
    m_pass->addFrontfaceDepthConsumer(motionBlur, frontDepth);
    shared::MaterialSettings material = transparentMaterial(Identifier(50), {0.5f, glm::vec3(0.0f), glm::vec3(0.5f)});
    material.Displacement.Enabled = true;
    material.Displacement.Texture.Href = "shader://height";
    material.Displacement.Type = 1;
    material.Displacement.Height = 0.5f;
    material.Displacement.Strength = 1.0f;
    material.Displacement.Steps = 4;
    test::SceneBuilder builder;
    builder.material(material);
    builder.mesh(Identifier(10), Identifier(1), Identifier(50));
    builder.instance(Identifier(100), Identifier(1));
    builder.renderSettings([&](shared::RenderSettings& settings) {
      settings.motionBlurEnabled = true;
      settings.displacementEnabled = c.displacementEnabled;
    });
    const auto scene = builder.build();
    publishGBuffer();
    EXPECT_TRUE(m_pass->renderTransparentGBufferStep(*scene, m_camera, *m_transparentGBuffer, {}, {}));
    ASSERT_NE(frontDepth.getTexture(), nullptr);
    std::vector<float> depth(kSize * kSize);
    glGetTextureImage(frontDepth.getTexture()->getTextureId(), 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                      static_cast<GLsizei>(depth.size() * sizeof(float)), depth.data());
    const int first = c.firstCovered;
    const int last = kSize - 1 - first;
    for (const auto& [x, y] : {std::pair{16, 16}, std::pair{first, 16}, std::pair{last, 16}, std::pair{16, first},
                               std::pair{16, last}}) {
      EXPECT_NEAR(depth[static_cast<std::size_t>(y * kSize + x)], windowDepth(c.viewDepth), 1e-4f)
          << "covered " << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{first - 1, 16}, std::pair{last + 1, 16}, std::pair{16, first - 1}}) {
      EXPECT_EQ(depth[static_cast<std::size_t>(y * kSize + x)], 1.0f) << "uncovered " << x << ", " << y;
    }
    frontDepth.release();
  }
  ImageResourceManager::getInstance().clear();
}

// A directional light straight onto the quad adds albedo * I * C (no specular layer): the layer's
// radiance is then albedo * (I * C + ambient), blended by its coverage.
TEST_F(PhenomenologicalTransparencyGLTest, LightsShadeTheTransparentSurface) {
  const TransparentLayer layer{0.5f, glm::vec3(0.0f), glm::vec3(0.2f, 0.4f, 0.6f)};
  auto light = test::makeLight(Identifier(7), 2);
  light.source.intensity = 1.5f;
  light.source.color = glm::vec3(1.0f, 0.5f, 0.25f);
  const auto scene = buildScene({layer}, {100}, {}, [&](test::SceneBuilder& builder) { builder.light(light); });
  ASSERT_EQ(scene->getLightBuffer().getLights().size(), 0u);
  const auto texels = renderAndResolve(*scene);
  ASSERT_EQ(scene->getLightBuffer().getLights().size(), 1u);
  const glm::vec3 radiance = layer.albedo * (1.5f * light.source.color + glm::vec3(0.5f));
  const glm::vec3 background = glm::vec3(backgroundColour(16, 16));
  const glm::vec3 want = 0.5f * radiance + 0.5f * background;
  const glm::vec3 got = glm::vec3(texels[16 * kSize + 16]);
  EXPECT_LE(glm::length(got - want), 4e-3f) << got.r << " " << got.g << " " << got.b;
}

// The shader gathers the lights that can reach a fragment before it shades them, in batches: every
// light that reaches it must still be shaded, wherever it stands in the list and however many
// there are, and the lights that cannot (from behind, beyond their reach, outside their cone) add
// nothing. Ten directional lights of 0.15 facing the quad, with lights that cannot reach it
// between them, give the picture of one light of 1.5.
TEST_F(PhenomenologicalTransparencyGLTest, EveryLightThatReachesTheSurfaceIsShadedWhereverItIsListed) {
  using shared::Light;
  const TransparentLayer layer{0.5f, glm::vec3(0.0f), glm::vec3(0.2f, 0.4f, 0.6f)};
  const glm::vec3 colour(1.0f, 0.5f, 0.25f);
  const glm::vec3 front(0.0f, 0.0f, -1.0f);
  // What cannot reach the quad at z = 0 facing +z (its points lie within 0.5 of the origin): a
  // directional light from behind, a point light beyond its reach, a spot turned away, a point
  // light behind it.
  const auto unreachable = [&](int kind, std::uint64_t id) {
    switch (kind) {
      case 0:
        return test::makeLight(id, Light::typeDirectional, 5.0f, colour, glm::vec3(0.0f), -front);
      case 1: {
        Light far = test::makeLight(id, Light::typePoint, 5.0f, colour, glm::vec3(0.0f, 0.0f, 3.0f), front);
        // 5 (R / d)^2 falls to the cut-off radiance 0.001 at d = 2.1, short of the quad.
        far.source.falloff = glm::vec2(0.0f, 0.03f);
        return far;
      }
      case 2:
        return test::makeLight(id, Light::typeSpot, 5.0f, colour, glm::vec3(0.0f, 0.0f, 1.0f), -front);
      default:
        return test::makeLight(id, Light::typePoint, 5.0f, colour, glm::vec3(0.0f, 0.0f, -1.0f), front);
    }
  };
  const auto scene = buildScene({layer}, {100}, {}, [&](test::SceneBuilder& builder) {
    std::uint64_t id = 200;
    for (int i = 0; i < 10; ++i) {
      builder.light(test::makeLight(id++, Light::typeDirectional, 0.15f, colour, glm::vec3(0.0f), front));
      // One or two that cannot reach after each, so the batches hold some of each.
      for (int j = 0; j <= i % 2; ++j) {
        builder.light(unreachable((i + j) % 4, id++));
      }
    }
  });
  const auto texels = renderAndResolve(*scene);
  ASSERT_EQ(scene->getLightBuffer().getLights().size(), 25u);
  const glm::vec3 radiance = layer.albedo * (1.5f * colour + glm::vec3(0.5f));
  for (const auto& [x, y] : {std::pair{16, 16}, std::pair{12, 19}, std::pair{19, 12}}) {
    const glm::vec3 want = 0.5f * radiance + 0.5f * glm::vec3(backgroundColour(x, y));
    const glm::vec3 got = glm::vec3(texels[static_cast<std::size_t>(y * kSize + x)]);
    EXPECT_LE(glm::length(got - want), 4e-3f) << x << ", " << y << ": " << got.r << " " << got.g << " " << got.b;
  }
}

// The accumulation is built without the paths no light of the scene takes: a scene of directional
// lights gets the variant without area lights, and a scene with one gets the area path back. A
// one-sided area light then lights the glass in front of it and leaves it to the ambient light when
// turned away (the point-light path, which the area code replaces, would light it either way).
TEST_F(PhenomenologicalTransparencyGLTest, AccumulationLeavesOutOnlyTheLightPathsTheSceneLacks) {
  using shared::Light;
  const TransparentLayer layer{0.5f, glm::vec3(0.0f), glm::vec3(0.2f, 0.4f, 0.6f)};
  const glm::vec3 front(0.0f, 0.0f, -1.0f);
  const auto sceneWith = [&](const std::function<void(test::SceneBuilder&)>& add) {
    return buildScene({layer}, {100}, {}, add);
  };
  const auto ambientOnly = renderAndResolve(*sceneWith({}));
  const std::string withoutEveryPath = m_pass->getLastVariantName() + " without area lights, paraboloid shadows, " +
                                       "virtual-cube shadows (no shadow slot)";
  EXPECT_EQ(m_pass->getFeaturedShader(false).featureMacros(withoutEveryPath).count("NO_AREA_LIGHTS"), 1u);
  const auto areaFacing = [&](glm::vec3 direction) {
    auto scene = sceneWith([&](test::SceneBuilder& builder) {
      Light area = test::makeLight(300, Light::typeArea, 2.0f, glm::vec3(1.0f), glm::vec3(0.0f, 0.0f, 1.0f), direction);
      area.area.shape = 1;
      area.area.size = glm::vec3(2.0f, 2.0f, 1.0f);
      area.source.oneSided = true;
      builder.light(area);
    });
    auto texels = renderAndResolve(*scene);
    EXPECT_NE(scene->getLightBuffer().getShadingPaths() & PrydenLightBuffer::kAreaLightPath, 0u);
    return texels;
  };
  const auto lit = areaFacing(front);
  const auto turnedAway = areaFacing(-front);
  EXPECT_GT(coveredDifference(lit, ambientOnly), 0.05f);
  EXPECT_LE(coveredDifference(turnedAway, ambientOnly), 4e-3f);
}

// Clear glass (full coverage, full transmission) shows the background unchanged at an index of 1;
// at 1.5 it shows it displaced away from the centre, where the view ray meets the quad head on.
TEST_F(PhenomenologicalTransparencyGLTest, ClearGlassRefractsTheBackgroundByItsIndex) {
  const auto background = backgroundTexels();
  const TransparentLayer plain{1.0f, glm::vec3(1.0f), glm::vec3(0.0f), 1.0f};
  const auto through = renderAndResolve(*buildScene({plain}, {100}));
  EXPECT_LE(coveredDifference(through, background), 4e-3f);

  TransparentLayer glass = plain;
  glass.indexOfRefraction = 1.5f;
  const auto refracted = renderAndResolve(*buildScene({glass}, {100}));
  // Near the edges the bent ray moves the lookup by about a pixel (0.02 a pixel on this gradient),
  // well above the half-float error of the pass-through.
  EXPECT_GT(coveredDifference(refracted, background), 0.01f);
  // Near the centre the offset is below a texel: the lookup stays within the centre texel's
  // bilinear neighbourhood.
  EXPECT_LE(glm::length(glm::vec3(refracted[16 * kSize + 16] - background[16 * kSize + 16])), 0.025f);
}

// Frosted glass blurs the background behind it: over a checkerboard the covered pixels lose most
// of their contrast; clear glass keeps it.
TEST_F(PhenomenologicalTransparencyGLTest, FrostedGlassBlursTheBackground) {
  m_background = makeInput(kSize, kSize, [](int x, int y) {
    const float v = (x + y) % 2 == 0 ? 1.0f : 0.0f;
    return glm::vec4(v, v, v, 1.0f);
  });
  const auto contrast = [](const std::vector<glm::vec4>& texels) {
    float low = 1e9f, high = -1e9f;
    for (int y = 13; y <= 18; ++y) {
      for (int x = 13; x <= 18; ++x) {
        low = std::min(low, texels[y * kSize + x].g);
        high = std::max(high, texels[y * kSize + x].g);
      }
    }
    return high - low;
  };
  const TransparentLayer clear{1.0f, glm::vec3(1.0f), glm::vec3(0.0f), 1.0f, 0.0f};
  TransparentLayer frosted = clear;
  frosted.blurriness = 1.0f;
  EXPECT_GT(contrast(renderAndResolve(*buildScene({clear}, {100}))), 0.99f);
  EXPECT_LT(contrast(renderAndResolve(*buildScene({frosted}, {100}))), 0.2f);
}

// An object whose material the scene lacks falls back on the default material, which is not
// transparent: it is not drawn into the transparent buffers.
TEST_F(PhenomenologicalTransparencyGLTest, ObjectsWithoutTheirMaterialAreNotDrawn) {
  const TransparentLayer layer{1.0f, glm::vec3(0.0f), glm::vec3(1.0f)};
  // The transparent quad far to the side (out of view), the unknown-material quad in front.
  const auto scene = buildScene({}, {}, {}, [&](test::SceneBuilder& builder) {
    builder.material(transparentMaterial(Identifier(50), layer));
    builder.mesh(Identifier(10), Identifier(1), Identifier(50));
    builder.instance(Identifier(100), Identifier(1), glm::vec3(40.0f, 0.0f, 0.0f));
    builder.mesh(Identifier(11), Identifier(2), Identifier(999));
    builder.instance(Identifier(101), Identifier(2));
  });
  ASSERT_TRUE(scene->hasTransparentMaterials());
  EXPECT_LE(coveredDifference(renderAndResolve(*scene), backgroundTexels()), 2e-3f);
}

// The accumulation's variant: with clustering the projection decides (and only a perspective
// camera gets the depth distribution); without it "No Clustering", and volumetrics stay off even
// when the media report them on.
TEST_F(PhenomenologicalTransparencyGLTest, VariantFollowsClusteringProjectionAndVolumetrics) {
  const TransparentLayer layer{0.5f, glm::vec3(0.0f), glm::vec3(0.5f)};
  const auto scene = buildScene({layer}, {100});
  FakeClusters clusters;
  FakeVolumetrics volumetrics;
  PhenomenologicalTransparency::LightingInputs inputs;
  inputs.clusteredLights = &clusters;
  // The value, or -1 where the program has no such uniform.
  const auto distribution = [](quillo::gl::Shader* shader) {
    const GLint location = glGetUniformLocation(shader->getProgram(), "uLightsDepthDistributionFactor");
    float value = -1.0f;
    if (location >= 0) {
      glGetUniformfv(shader->getProgram(), location, &value);
    }
    return value;
  };

  publishGBuffer();
  m_pass->render(*scene, m_camera, *m_transparentGBuffer, inputs);
  auto* perspective = m_pass->getFeaturedShader(false).getShader("Perspective Clustering");
  ASSERT_NE(perspective, nullptr);
  EXPECT_FLOAT_EQ(distribution(perspective), 1.7f);

  quillo::cg::Camera orthographic(glm::lookAt(glm::vec3(0, 0, 3), glm::vec3(0.0f), glm::vec3(0, 1, 0)));
  orthographic.setOrthographic(-2.0f, 2.0f, 2.0f, -2.0f, 0.1f, 100.0f);
  publishGBuffer();
  m_pass->render(*scene, orthographic, *m_transparentGBuffer, inputs);
  auto* ortho = m_pass->getFeaturedShader(false).getShader("Orthographic Clustering");
  ASSERT_NE(ortho, nullptr);
  // The parallel variant slices depth evenly: it has no distribution to set.
  EXPECT_FLOAT_EQ(distribution(ortho), -1.0f);
  EXPECT_GE(glGetUniformLocation(ortho->getProgram(), "uLightClusterSize"), 0);

  clusters.enabled = false;
  inputs.volumetrics = &volumetrics;
  volumetrics.passCount = 3;
  publishGBuffer();
  m_pass->render(*scene, m_camera, *m_transparentGBuffer, inputs);
  EXPECT_EQ(volumetrics.prepared, 0) << "no media without clustering";
  EXPECT_EQ(m_pass->getExtinctionDrawCount(), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// With volumetrics, each transparent object draws once per extinction pass: pass 0 in its main
// draw, every further pass in an extra extinction-only draw; with a single pass there is no
// extra draw. The pass buffers go to storage binding 3.
TEST_F(PhenomenologicalTransparencyGLTest, ExtinctionPassesAddOneDrawPerFurtherPass) {
  const TransparentLayer layer{0.5f, glm::vec3(0.0f), glm::vec3(0.5f)};
  const auto scene = buildScene({layer, layer}, {100, 101});
  FakeClusters clusters;
  PhenomenologicalTransparency::LightingInputs inputs;
  inputs.clusteredLights = &clusters;
  for (const std::uint32_t passCount : {1u, 3u}) {
    SCOPED_TRACE(passCount);
    FakeVolumetrics volumetrics;
    volumetrics.passCount = passCount;
    inputs.volumetrics = &volumetrics;
    publishGBuffer();
    m_pass->render(*scene, m_camera, *m_transparentGBuffer, inputs);
    const std::vector<std::uint32_t> perObject = passCount == 1 ? std::vector<std::uint32_t>{0}
                                                                : std::vector<std::uint32_t>{0, 1, 2};
    std::vector<std::uint32_t> expected;
    for (int object = 0; object < 2; ++object) {
      expected.insert(expected.end(), perObject.begin(), perObject.end());
    }
    EXPECT_EQ(volumetrics.passes, expected);
    EXPECT_EQ(m_pass->getExtinctionDrawCount(), passCount == 1 ? 0 : 4);
    for (const std::int32_t binding : volumetrics.bindings) {
      EXPECT_EQ(binding, 3);
    }
    // The extra draws leave the standard blend state of buffers 0 and 1 behind them.
    GLint destinationAlpha = 0;
    glGetIntegeri_v(GL_BLEND_DST_ALPHA, 0, &destinationAlpha);
    EXPECT_EQ(static_cast<GLenum>(destinationAlpha), static_cast<GLenum>(GL_ONE));
    GLint sourceAlpha = 0;
    glGetIntegeri_v(GL_BLEND_SRC_ALPHA, 1, &sourceAlpha);
    EXPECT_EQ(static_cast<GLenum>(sourceAlpha), static_cast<GLenum>(GL_ONE));
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PhenomenologicalTransparencyGLTest, ResolveWithoutOpaqueImageWarnsAndReturnsNothing) {
  kalvo::test::LogCapture log;
  EXPECT_EQ(m_pass->resolveScene(m_camera, nullptr, *m_transparentGBuffer), nullptr);
  EXPECT_TRUE(log.contains("Transparency Resolve: OpaqueComposition empty!"));
}

// Where no transparent surface was drawn the resolve hands back the opaque image.
TEST_F(PhenomenologicalTransparencyGLTest, UntouchedPixelsPassTheBackgroundThrough) {
  const auto scene = buildScene({}, {});
  publishGBuffer();
  m_pass->render(*scene, m_camera, *m_transparentGBuffer, {});
  const auto texels = read(m_pass->resolveScene(m_camera, m_background.get(), *m_transparentGBuffer));
  ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
  for (int y = 0; y < kSize; y += 7) {
    for (int x = 0; x < kSize; x += 5) {
      EXPECT_LE(glm::length(texels[y * kSize + x] - backgroundColour(x, y)), 2e-3f) << x << ", " << y;
    }
  }
}

// With the opaque depth in the inputs the accumulation is depth tested against it: where an opaque
// surface lies in front (the left half, at the near plane) the quad is dropped although the
// G-buffer positions are empty and the shader's own test would keep it; elsewhere it shows as
// without the depth. Both depth conventions; a depth of another size is not attached. Afterwards
// the transparent G-buffer has no depth attachment and the depth state is as before.
TEST_F(PhenomenologicalTransparencyGLTest, OpaqueDepthDropsTheFragmentsBehindIt) {
  const TransparentLayer layer{1.0f, glm::vec3(0.0f), glm::vec3(1.0f, 0.2f, 0.1f)};
  const auto scene = buildScene({layer}, {100});
  const auto unoccluded = renderAndResolve(*scene);
  const struct {
    const char* name;
    bool reverseDepth;
    int size;
    bool leftDropped;
  } cases[] = {
      {"standard depth", false, kSize, true},
      {"reverse depth", true, kSize, true},
      {"a depth of another size", false, kSize / 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FramebufferObject opaque("Opaque Depth");
    ASSERT_TRUE(opaque.initializeSingleColorBuffer(c.size, c.size, defaultColorFormat()));
    ASSERT_TRUE(opaque.attachDepthBuffer(defaultDepthFormat()));
    const float nearDepth = c.reverseDepth ? 1.0f : 0.0f;
    const float farDepth = 1.0f - nearDepth;
    opaque.bind();
    glDepthMask(GL_TRUE);
    glClearBufferfv(GL_DEPTH, 0, &farDepth);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kSize / 2, kSize);
    glClearBufferfv(GL_DEPTH, 0, &nearDepth);
    glDisable(GL_SCISSOR_TEST);
    opaque.unbind();

    PhenomenologicalTransparency::LightingInputs inputs;
    inputs.opaqueDepth = opaque.getDepthTexture().get();
    scene->getLightBuffer().update(*scene, m_camera, {});
    publishGBuffer();
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glViewport(0, 0, kSize, kSize);
    int wrapped = 0;
    EXPECT_TRUE(m_pass->renderTransparentGBufferStep(*scene, m_camera, *m_transparentGBuffer, inputs,
                                                     [&](const std::function<void()>& body) {
                                                       ++wrapped;
                                                       quillo::gl::Helper::applyDepthConvention(m_camera,
                                                                                                c.reverseDepth);
                                                       body();
                                                       quillo::gl::Helper::applyDepthConvention(m_camera, false);
                                                     }));
    EXPECT_EQ(wrapped, 1) << "the accumulation draws in the depth's convention";
    GLint attached = -1;
    glGetNamedFramebufferAttachmentParameteriv(m_transparentGBuffer->getId(), GL_DEPTH_ATTACHMENT,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(attached, 0);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthFunction, GL_LESS);

    const auto texels = read(m_pass->resolveScene(m_camera, m_background.get(), *m_transparentGBuffer));
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    for (int y = 12; y <= 19; ++y) {
      for (int x = 12; x <= 19; ++x) {
        const bool dropped = c.leftDropped && x < kSize / 2;
        const glm::vec4 want = dropped ? backgroundColour(x, y) : unoccluded[y * kSize + x];
        EXPECT_LE(glm::length(glm::vec3(texels[y * kSize + x]) - glm::vec3(want)), 4e-3f) << x << ", " << y;
      }
    }
  }
  EXPECT_GT(glm::length(glm::vec3(unoccluded[16 * kSize + 12]) - glm::vec3(backgroundColour(12, 16))), 0.1f)
      << "the quad shows where nothing hides it";
}

// In the reverse depth convention the accumulation weighs the nearer of two equal layers more (its
// depth weight is larger), as in the standard one: the red layer in front outweighs the blue one
// behind it by about 1.4 (equal weights would give 1).
TEST_F(PhenomenologicalTransparencyGLTest, NearerLayerWeighsMoreInTheReverseDepthConvention) {
  const TransparentLayer red{0.5f, glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f)};
  const TransparentLayer blue{0.5f, glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f)};
  const auto scene = buildScene({red, blue}, {100, 101});
  // The accumulation shaders in the reverse convention, as the renderer sets them up.
  const ReverseZShaderMutator reverseZ(m_pass->getDepthConventionShaders());
  ASSERT_TRUE(m_pass->reloadShaders());
  FramebufferObject opaque("Opaque Depth");
  ASSERT_TRUE(opaque.initializeSingleColorBuffer(kSize, kSize, defaultColorFormat()));
  ASSERT_TRUE(opaque.attachDepthBuffer(defaultDepthFormat()));
  const float farDepth = 0.0f;
  opaque.bind();
  glDepthMask(GL_TRUE);
  glClearBufferfv(GL_DEPTH, 0, &farDepth);
  opaque.unbind();

  PhenomenologicalTransparency::LightingInputs inputs;
  inputs.opaqueDepth = opaque.getDepthTexture().get();
  scene->getLightBuffer().update(*scene, m_camera, {});
  publishGBuffer();
  glViewport(0, 0, kSize, kSize);
  EXPECT_TRUE(m_pass->renderTransparentGBufferStep(*scene, m_camera, *m_transparentGBuffer, inputs,
                                                   [&](const std::function<void()>& body) {
                                                     quillo::gl::Helper::applyDepthConvention(m_camera, true);
                                                     body();
                                                     quillo::gl::Helper::applyDepthConvention(m_camera, false);
                                                   }));
  const auto texels = read(m_pass->resolveScene(m_camera, m_background.get(), *m_transparentGBuffer));
  ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
  const glm::vec3 centre = glm::vec3(texels[16 * kSize + 16]);
  const glm::vec3 background = glm::vec3(backgroundColour(16, 16));
  // A quarter of the background shows through both layers; the rest is their weighted average.
  const float redShare = centre.r - 0.25f * background.r;
  const float blueShare = centre.b - 0.25f * background.b;
  ASSERT_GT(blueShare, 0.05f);
  EXPECT_GT(redShare / blueShare, 1.25f);
  EXPECT_LT(redShare / blueShare, 1.6f);
}

}  // namespace
}  // namespace pryden
