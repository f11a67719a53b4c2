/*
 * Draws planes at known distances through a real GL context and compares the depth layers read
 * back with depths computed by formula. A frame starts with beginFrame(), which uploads a made-up
 * G-buffer depth and hands it to the generator; peel() then asks for one layer, and the generator
 * calls back into PlaneScene, which records the GL state it finds before it draws. Host gives the
 * generator its samplers and collects the debug names it registers. Layers live from beginFrame()
 * to endFrame(), so texture pointers may only be compared within one frame.
 */
#include "renderer/passes/DepthPeelGenerator.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "base/cg/Camera.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "detail/NameRecordingRegistry.h"
#include "support/LogCapture.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;

constexpr int kWidth = 24;
constexpr int kHeight = 16;
constexpr float kNear = 0.1f;
constexpr float kFar = 50.0f;

// Window depth of a point at this distance under a standard perspective: 0 at kNear, 1 at kFar. A
// distance of 2 gives 50 * 1.9 / (2 * 49.9), about 0.952, and 4 gives about 0.977.
float standardDepth(float distance) { return kFar * (distance - kNear) / (distance * (kFar - kNear)); }

// Large squares facing the camera at the origin (front faces) and squares turned away (back
// faces), each covering the whole view. One draw is recorded per call with its culling and
// whether a previous layer was bound.
class PlaneScene : public IDepthPeelScene {
public:
  struct Draw {
    GLint culledFaces;
    GLint hasPrevious;
    int width;
  };
  PlaneScene() {
    // Two triangles wound counter-clockwise when seen from +z, so by GL's default winding rule the
    // untransformed square shows its front face to a camera looking down -z.
    const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
    glCreateVertexArrays(1, &m_vao);
    glCreateBuffers(1, &m_buffer);
    glNamedBufferData(m_buffer, sizeof(quad), quad, GL_STATIC_DRAW);
    glVertexArrayVertexBuffer(m_vao, 0, m_buffer, 0, 3 * sizeof(float));
    glEnableVertexArrayAttrib(m_vao, 0);
    glVertexArrayAttribFormat(m_vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(m_vao, 0, 0);
  }
  ~PlaneScene() override {
    glDeleteVertexArrays(1, &m_vao);
    glDeleteBuffers(1, &m_buffer);
  }
  // Cull mode and viewport are read as the caller left them, which is how the tests see the state
  // a peel was drawn with. The second shader is ignored.
  void renderOpaqueObjects(Shader& plain, Shader*, const std::function<void(Shader&)>& setUniforms) override {
    GLint culled = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &culled);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    plain.use();
    setUniforms(plain);
    // Stays -1 if the program has no such active uniform, because the failed query writes nothing;
    // that differs from both values the tests expect.
    GLint hasPrevious = -1;
    // The query reads the value stored in the program, so it has to follow setUniforms() or it
    // would report the previous draw's value.
    glGetUniformiv(plain.getProgram(), glGetUniformLocation(plain.getProgram(), "uHasPrevDepthPeel"), &hasPrevious);
    draws.push_back({culled, hasPrevious, viewport[2]});
    glBindVertexArray(m_vao);
    const auto drawAt = [&](float distance, bool isFacingAway) {
      glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -distance));
      // The square reaches 2 * distance from its centre, while the view at aspect 1.5 and 60
      // degrees needs at most about 0.87 * distance, so every texel is covered at any distance.
      model = glm::scale(model, glm::vec3(distance * 2.0f));
      if (isFacingAway) {
        // Half a turn about the vertical axis reverses the winding seen by the camera, which makes
        // the square a back face at the same depth.
        model = glm::rotate(model, glm::radians(180.0f), glm::vec3(0, 1, 0));
      }
      plain.setUniform("uModelMatrix", model);
      // Same matrix as the current one: the planes do not move between frames.
      plain.setUniform("uPrevModelMatrix", model);
      glDrawArrays(GL_TRIANGLES, 0, 6);
    };
    for (float distance : frontDistances) {
      drawAt(distance, false);
    }
    for (float distance : backDistances) {
      drawAt(distance, true);
    }
    glBindVertexArray(0);
  }

  // Front and back distances interleave: front faces lie at 2, 4 and 6, back faces at 3 and 5. A
  // peel with the wrong culling would therefore land on a depth no test expects of it.
  std::vector<float> frontDistances{2.0f, 4.0f, 6.0f};
  std::vector<float> backDistances{3.0f, 5.0f};
  std::vector<Draw> draws;

private:
  GLuint m_vao = 0;
  GLuint m_buffer = 0;
};

using Registry = test::NameRecordingRegistry;

class Host : public IDepthPeelHost {
public:
  SamplerCache& getSamplerCache() override { return samplers; }
  // Runs the draw without changing the depth mapping, so results stay in the range that
  // standardDepth() computes.
  void withReverseZ(const quillo::cg::Camera&, const std::function<void()>& draw) override { draw(); }
  void registerDebugBuffers() override {
    // Starting from an empty registry leaves only the names of the latest registration, not a sum
    // over all of them.
    registry = Registry();
    generator->registerDebugBuffers(registry);
    ++registrations;
  }
  SamplerCache samplers;
  // Not owned; the fixture sets it before the generator is initialised with this host, since
  // registerDebugBuffers() dereferences it.
  DepthPeelGenerator* generator = nullptr;
  Registry registry;
  int registrations = 0;
};

TEST(DepthPeelKeyTest, KeysPackModeLayerAndLevel) {
  // The request fields are side, layer, level and mode. The key is mode * 65536 + layer * 256 +
  // level and leaves the side out, so front and back layers can share a key.
  EXPECT_EQ(depthPeelKey({1, 0, 0, 1}), 65536);
  EXPECT_EQ(depthPeelKey({2, 3, 1, 2}), 2 * 65536 + 3 * 256 + 1);
  // 65535 is the largest key of mode 0, one below the first key of mode 1; layer and level each
  // have 8 bits.
  EXPECT_EQ(depthPeelKey({1, 255, 255, 0}), 255 * 256 + 255);
  // Ordered by mode, then layer, then level.
  EXPECT_LT(depthPeelKey({1, 7, 3, 0}), depthPeelKey({1, 0, 0, 1}));
  EXPECT_LT(depthPeelKey({1, 1, 5, 1}), depthPeelKey({1, 2, 0, 1}));
}

class DepthPeelGeneratorGLTest : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    FullscreenQuad::instance().initialize();
    // An identity view puts the camera at the origin looking down -z, where PlaneScene places its
    // squares.
    m_camera.emplace(glm::mat4(1.0f));
    m_camera->applyPerspective(glm::radians(60.0f), static_cast<float>(kWidth) / kHeight, kNear, kFar);
    m_gbuffer = std::make_unique<BufferedRenderTarget>("GBuffer", m_pool);
    ASSERT_TRUE(m_gbuffer->initializeDepthOnly(kWidth, kHeight, defaultDepthFormat()));
    m_scene = std::make_unique<PlaneScene>();
    m_generator = std::make_unique<DepthPeelGenerator>(m_pool);
    m_host.generator = m_generator.get();
    m_generator->initialize(m_host, kWidth, kHeight);
    m_generator->reloadShaders(false);
    // Peels are drawn with these programs, so the tests wait for both to finish compiling; the
    // getters return const pointers, hence the cast.
    for (const Shader* shader : {m_generator->getPeelShader(), m_generator->getDownSampleShader()}) {
      const_cast<Shader*>(shader)->waitUntilCompiled();
      ASSERT_TRUE(shader->isReady()) << shader->getName();
    }
  }
  void TearDown() override {
    // GL resources are released before the base class tears down, in the reverse order of their
    // creation.
    m_generator.reset();
    m_scene.reset();
    m_gbufferDepth.reset();
    m_gbuffer.reset();
    SourceDataGLTest::TearDown();
  }

  // The G-buffer sees the nearest front plane everywhere, with a nearer spot in one corner.
  void beginFrame() {
    std::vector<float> depths(kWidth * kHeight, standardDepth(2.0f));
    depths[0] = standardDepth(1.0f);
    depths[1] = standardDepth(1.0f);
    // Indices 0, 1, 24 and 25 form a 2 x 2 block at the origin, exactly the area of one texel at
    // half resolution.
    depths[kWidth] = standardDepth(1.0f);
    depths[kWidth + 1] = standardDepth(1.0f);
    m_gbuffer->bind();
    m_gbufferDepth = m_gbuffer->getDepthBuffer();
    glTextureSubImage2D(m_gbufferDepth->getTexture()->getTextureId(), 0, 0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT,
                        GL_FLOAT, depths.data());
    m_gbuffer->unbind();
    m_generator->beginFrame(m_gbufferDepth);
  }

  // Side 1 is front and 2 is back. Mode 1 renders the layer from geometry, mode 2 down-samples a
  // finer level.
  const Texture* peel(std::int32_t side, std::int32_t layer, std::int32_t level, std::int32_t mode) {
    return m_generator->getDepthPeel(*m_scene, *m_camera, DepthPeelRequest{side, layer, level, mode});
  }

  static std::vector<float> readDepth(const Texture& texture) {
    std::vector<float> depths(static_cast<std::size_t>(texture.getWidth() * texture.getHeight()));
    // The buffer size is in bytes, four for each float.
    glGetTextureImage(texture.getTextureId(), 0, GL_DEPTH_COMPONENT, GL_FLOAT, static_cast<GLsizei>(depths.size() * 4),
                      depths.data());
    return depths;
  }
  // skipFirst is the side length of a square left out at the origin, not a number of texels: 2
  // skips the four texels with x and y below 2.
  static void expectEverywhere(const Texture& texture, float expected, std::size_t skipFirst = 0) {
    const std::vector<float> depths = readDepth(texture);
    for (std::size_t i = 0; i < depths.size(); ++i) {
      const int x = static_cast<int>(i) % texture.getWidth();
      const int y = static_cast<int>(i) / texture.getWidth();
      if (x < static_cast<int>(skipFirst) && y < static_cast<int>(skipFirst)) {
        continue;
      }
      // The closest two planes, at 5 and 6, still differ by about 0.003 in depth, so this
      // tolerance cannot mistake one for the other.
      ASSERT_NEAR(depths[i], expected, 2e-6f) << "texel " << x << ", " << y;
    }
  }

  RenderBufferPool m_pool;
  std::optional<quillo::cg::Camera> m_camera;
  std::unique_ptr<BufferedRenderTarget> m_gbuffer;
  std::shared_ptr<RenderBufferHandle> m_gbufferDepth;
  std::unique_ptr<PlaneScene> m_scene;
  std::unique_ptr<DepthPeelGenerator> m_generator;
  Host m_host;
};

TEST_F(DepthPeelGeneratorGLTest, FrontLayerZeroIsTheGBufferDepthWhateverTheMode) {
  beginFrame();
  // 7 is no mode used elsewhere in these tests; layer 0 at full size must not depend on the mode
  // at all.
  for (std::int32_t mode : {1, 0, 2, 7}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(peel(1, 0, 0, mode), m_gbufferDepth->getTexture());
  }
  EXPECT_TRUE(m_scene->draws.empty());
  // The G-buffer depth itself counts as the first front layer.
  EXPECT_EQ(m_generator->getFrontLayerCount(), 1u);
}

TEST_F(DepthPeelGeneratorGLTest, FrontLayerTwoPeelsLayerOneFirstAndIsMadeOncePerFrame) {
  beginFrame();
  const Texture* second = peel(1, 2, 0, 1);
  ASSERT_NE(second, nullptr);
  // Layer 1 against the G-buffer depth, then layer 2 against layer 1; both with back faces culled.
  ASSERT_EQ(m_scene->draws.size(), 2u);
  for (const auto& draw : m_scene->draws) {
    EXPECT_EQ(draw.culledFaces, GL_BACK);
    EXPECT_EQ(draw.hasPrevious, 1);
    EXPECT_EQ(draw.width, kWidth);
  }
  EXPECT_EQ(m_generator->getLayerKeys(1),
            (std::vector<std::int32_t>{depthPeelKey({1, 0, 0, 1}), depthPeelKey({1, 1, 0, 1}), depthPeelKey({1, 2, 0, 1})}));
  const Texture* first = peel(1, 1, 0, 1);
  ASSERT_NE(first, nullptr);
  // Pointer equality shows that the texture was reused rather than made again with equal content.
  EXPECT_EQ(peel(1, 2, 0, 1), second);
  EXPECT_EQ(m_scene->draws.size(), 2u) << "cached layers draw nothing";
  // Behind the nearer corner spot the first peel finds the 2 m plane; elsewhere the 4 m one.
  const std::vector<float> layer1 = readDepth(*first);
  EXPECT_NEAR(layer1[0], standardDepth(2.0f), 2e-6f);
  expectEverywhere(*first, standardDepth(4.0f), 2);
  // The corner lags one plane behind: there the layers run 1, 2, 4 instead of 2, 4, 6, so layer 2
  // holds the 4 m plane in the skipped texels.
  expectEverywhere(*second, standardDepth(6.0f), 2);
}

TEST_F(DepthPeelGeneratorGLTest, BackLayersCullFrontFacesAndStartWithoutAPreviousLayer) {
  beginFrame();
  const Texture* back0 = peel(2, 0, 0, 1);
  ASSERT_NE(back0, nullptr);
  ASSERT_EQ(m_scene->draws.size(), 1u);
  EXPECT_EQ(m_scene->draws[0].culledFaces, GL_FRONT);
  EXPECT_EQ(m_scene->draws[0].hasPrevious, 0);
  // No texels are skipped: without a previous layer the nearer corner spot of the G-buffer has no
  // influence here.
  expectEverywhere(*back0, standardDepth(3.0f));
  const Texture* back1 = peel(2, 1, 0, 1);
  ASSERT_NE(back1, nullptr);
  EXPECT_EQ(m_scene->draws.size(), 2u);
  EXPECT_EQ(m_scene->draws[1].hasPrevious, 1);
  expectEverywhere(*back1, standardDepth(5.0f));
  // Back layer 1 asked first in a new frame makes back layer 0 before it.
  m_generator->endFrame();
  beginFrame();
  m_scene->draws.clear();
  ASSERT_NE(peel(2, 1, 0, 1), nullptr);
  EXPECT_EQ(m_scene->draws.size(), 2u);
  EXPECT_EQ(m_generator->getBackLayerCount(), 2u);
}

TEST_F(DepthPeelGeneratorGLTest, ReducedLevelsDownSampleTheNextFinerLevel) {
  beginFrame();
  const Texture* half = peel(1, 0, 1, 2);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->getWidth(), kWidth / 2);
  EXPECT_EQ(half->getHeight(), kHeight / 2);
  EXPECT_TRUE(m_scene->draws.empty()) << "down-sampling draws no geometry";
  // The nearer 2 x 2 spot of the corner survives as one texel.
  const std::vector<float> halfDepths = readDepth(*half);
  EXPECT_NEAR(halfDepths[0], standardDepth(1.0f), 1e-7f);
  expectEverywhere(*half, standardDepth(2.0f), 1);
  const Texture* quarter = peel(1, 0, 2, 2);
  ASSERT_NE(quarter, nullptr);
  EXPECT_EQ(quarter->getWidth(), kWidth / 4);
  EXPECT_EQ(quarter->getHeight(), kHeight / 4);
  // Of the four half-size texels below this one, one is at 1 m and three are at 2 m. The nearer
  // depth is expected unchanged; an average would give about 0.939 instead of 0.902.
  EXPECT_NEAR(readDepth(*quarter)[0], standardDepth(1.0f), 1e-7f);
  // Layer 0 is looked up, and stored, under its mode-1 key whatever mode made it.
  EXPECT_EQ(m_generator->getLayerKeys(1), (std::vector<std::int32_t>{depthPeelKey({1, 0, 0, 1}), depthPeelKey({1, 0, 1, 1}),
                                                                   depthPeelKey({1, 0, 2, 1})}));
  // A mode-1 request finds the texture that mode 2 made, because both use the same key.
  EXPECT_EQ(peel(1, 0, 1, 1), half);
}

TEST_F(DepthPeelGeneratorGLTest, MissingAndImpossibleLayersYieldNothing) {
  beginFrame();
  {
    kalvo::test::LogCapture log;
    // Unlike front layer 0, back layer 0 has no G-buffer depth to start from, so there is nothing
    // to down-sample until mode 1 has rendered it.
    EXPECT_EQ(peel(2, 0, 0, 2), nullptr);
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                             "Requested down-sampled depth-peel for layer 0 of size 24x16 but high-res depth-texture "
                             "is not available for down-sampling"))
        << log.text();
  }
  EXPECT_EQ(peel(1, -1, 0, 1), nullptr);
  EXPECT_EQ(peel(1, 1, -1, 1), nullptr);
  // A layer of 256 would take the key of mode + 1.
  EXPECT_EQ(peel(1, 256, 0, 1), nullptr);
  // The requests were turned down before any geometry was drawn.
  EXPECT_TRUE(m_scene->draws.empty());
}

TEST_F(DepthPeelGeneratorGLTest, EndFrameRegistersTheLayersOfTheFrameAndDropsThem) {
  beginFrame();
  ASSERT_NE(peel(1, 1, 0, 1), nullptr);
  ASSERT_NE(peel(2, 0, 0, 1), nullptr);
  const std::size_t inUse = m_pool.getInUseCount();
  m_generator->endFrame();
  EXPECT_EQ(m_host.registrations, 1);
  EXPECT_EQ(m_host.registry.names,
            (std::vector<std::string>{"G-Depth-Peel[0]::Front", "G-Depth-Peel[1]::Front", "G-Depth-Peel[0]::zBack"}));
  EXPECT_EQ(m_generator->getFrontLayerCount(), 0u);
  EXPECT_LT(m_pool.getInUseCount(), inUse) << "the peels went back to the pool";
  // The getters outlive the frame they were registered in and must give null once its layers are
  // gone.
  for (const auto& getter : m_host.registry.getters) {
    EXPECT_EQ(getter(), nullptr) << "no layers between frames";
  }
  // The same layers next frame: no new registration; the getters see the new layers.
  beginFrame();
  const Texture* front1 = peel(1, 1, 0, 1);
  const Texture* back0 = peel(2, 0, 0, 1);
  // Each getter looks its layer up when called rather than holding a texture, which is why one
  // registration can serve several frames.
  EXPECT_EQ(m_host.registry.getters[0](), m_gbufferDepth->getTexture());
  EXPECT_EQ(m_host.registry.getters[1](), front1);
  EXPECT_EQ(m_host.registry.getters[2](), back0);
  m_generator->endFrame();
  EXPECT_EQ(m_host.registrations, 1);
  // A frame without peels changes the counts again.
  beginFrame();
  m_generator->endFrame();
  // Registration follows a change in the number of layers: from two front and one back to the
  // G-buffer layer alone.
  EXPECT_EQ(m_host.registrations, 2);
  EXPECT_EQ(m_host.registry.names, (std::vector<std::string>{"G-Depth-Peel[0]::Front"}));
}

}  // namespace
}  // namespace pryden
