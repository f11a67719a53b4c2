/*
 * Renders a floor that meets a wall with both GTAO passes and checks the occlusion they produce,
 * along with the state around it: counters per view, history targets, target sizes, requested
 * depth layers and shader definitions. A test builds a pass with makeV1() or makeV2(), which also
 * attaches m_aoInput as the consumer of its output, then calls fillGBuffer() and render(). That
 * order matters, because fillGBuffer() also gives PeelSource the depth texture it answers with.
 * Results are read back through finalAo(), the pass's getters or the uniforms left in its program.
 */
#include "renderer/passes/GtaoPassV1.h"
#include "renderer/passes/GtaoPassV2.h"
#include "renderer/passes/GtaoShaderMutator.h"

#include <cmath>
#include <optional>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "base/cg/Camera.h"
#include "settings/SSAODebugSettings.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/passes/AmbientOcclusionFrame.h"
#include "renderer/passes/AmbientOcclusionPassFactory.h"
#include "renderer/passes/DepthPeelGenerator.h"
#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/passes/NnaoPass.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "scenemodel/RenderSettings.h"
#include "detail/FloorAndWall.h"
#include "detail/FloorAndWallAoFixture.h"
#include "detail/NameRecordingRegistry.h"
#include "support/GlTextures.h"
#include "support/LogCapture.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;

// Records the requests and answers every one with the G-buffer depth.
class PeelSource : public IDepthPeelSource {
public:
  const Texture* getDepthPeel(const quillo::cg::Camera&, const DepthPeelRequest& request) override {
    // Requests pile up over renders until a test clears them.
    requests.push_back(request);
    return depth;
  }
  // Borrowed from the fixture and null until fillGBuffer() has run.
  const Texture* depth = nullptr;
  std::vector<DepthPeelRequest> requests;
};

using Registry = test::NameRecordingRegistry;

// The floor-and-wall scene with the GTAO settings; depth layers are answered with the G-buffer depth.
class GtaoPassGLTest : public test::FloorAndWallAoFixture {
protected:
  void SetUp() override {
    FloorAndWallAoFixture::SetUp();
    m_settings.ambientOcclusionMode = 3;
    m_settings.radiusLimit = 1.0f;
    m_settings.falloffStart = 1.0f;
    m_settings.falloffEnd = 2.0f;
    m_settings.horizonSearchSteps = 16;
    // Equal to the length of the counter cycle, so a final render with this many passes leaves the
    // counter where it was.
    m_settings.filterPasses = 6;
    // With this on, a live render does one pass and relies on the history of earlier frames; the
    // counter test expects exactly that.
    m_settings.temporalFilterForLive = true;
  }
  void releasePasses() override {
    // A test usually builds only one of the two passes; resetting an empty pointer does nothing.
    m_v1.reset();
    m_v2.reset();
  }

  void makeV2() {
    m_v2 = std::make_unique<GTAO_PassV2>(*m_gbuffer, nullptr, m_pool);
    m_v2->initialize(kSize, kSize, m_samplers);
    m_v2->setShaderFeatures(false, false);
    // The wait comes after the features are set, so the readiness check also covers any rebuild
    // they cause.
    for (const Shader* shader : m_v2->getShaders()) {
      const_cast<Shader*>(shader)->waitUntilCompiled();
      ASSERT_TRUE(shader->isReady()) << shader->getName();
    }
    ASSERT_TRUE(m_v2->registerOutputConsumer(m_renderer, m_aoInput));
  }
  void makeV1() {
    m_v1 = std::make_unique<GTAO_PassV1>(*m_gbuffer, m_pool);
    m_v1->initialize(kSize, kSize, m_samplers);
    m_v1->setShaderFeatures(false, false);
    const_cast<Shader*>(m_v1->getShader())->waitUntilCompiled();
    ASSERT_TRUE(m_v1->getShader()->isReady());
    ASSERT_TRUE(m_v1->registerOutputConsumer(m_renderer, m_aoInput));
  }

  void fillGBuffer() {
    FloorAndWallAoFixture::fillGBuffer();
    // Has to follow the base call, and be repeated whenever the scene is filled again, so that the
    // peel source hands out the current depth texture.
    m_peels.depth = m_depthTexture;
  }

  // The view id selects the counter that the pass advances; tests that look at a single view use
  // 0.
  void render(IAmbientOcclusionPass& pass, std::uint32_t viewId = 0) { pass.render(frame(viewId, &m_peels)); }

  // The lowest wall pixel of the middle column, where the wall meets the floor.
  int cornerIndex() const {
    // A negative row means that no corner was found. It becomes -1, which
    // expectCornerAndOpenFloor() rejects before it indexes anything.
    const int y = cornerRow(kSize / 2);
    return y < 0 ? -1 : y * kSize + kSize / 2;
  }

  void expectCornerAndOpenFloor(const std::vector<float>& ao) {
    ASSERT_EQ(ao.size(), static_cast<std::size_t>(kSize * kSize));
    const int corner = cornerIndex();
    // Holds from row 4 upwards, which also keeps the index one row below the corner inside the
    // image. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_GT(corner, 4 * kSize) << "the fixture must show floor below the wall";
    // Just below the corner on the floor and on the wall just above: both in the crease.
    const float crease = std::min({ao[corner], ao[corner - kSize], ao[corner + kSize]});
    const float openFloor = ao[1 * kSize + kSize / 2];  // bottom row: far in front of the wall
    // Compares the two areas with each other, so a uniformly dark or bright result cannot pass.
    EXPECT_LT(crease, openFloor - 0.15f) << "crease " << crease << " open floor " << openFloor;
    EXPECT_GT(openFloor, 0.93f);
    for (float value : ao) {
      // Written as a condition that must hold, so a NaN fails too: each comparison with it is
      // false.
      ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << value;
    }
  }

  std::unique_ptr<GTAO_PassV1> m_v1;
  std::unique_ptr<GTAO_PassV2> m_v2;
  PeelSource m_peels;
};

TEST_F(GtaoPassGLTest, NoiseTexelsReadBackAsTheTable) {
  makeV2();
  const Texture* noise = m_v2->getNoiseTexture();
  ASSERT_NE(noise, nullptr);
  GLint format = 0;
  glGetTextureLevelParameteriv(noise->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RG8);
  // Room for 16 texels of two one-byte channels.
  std::vector<std::uint8_t> texels(32);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(noise->getTextureId(), 0, GL_RG, GL_UNSIGNED_BYTE, 32, texels.data());
  // Back to GL's default, since pack alignment is context state that later read-backs would
  // inherit.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  const std::vector<std::uint8_t> expected = {0,   0,   63,  63,  127, 127, 191, 191,  //
                                              79,  191, 143, 0,   207, 63,  15,  127,  //
                                              159, 127, 223, 191, 31,  0,   95,  63,   //
                                              239, 63,  47,  127, 111, 191, 175, 0};
  EXPECT_EQ(texels, expected);
}

TEST_F(GtaoPassGLTest, CountersCycleSixStepsPerViewAndTheHistoryPingPongs) {
  makeV2();
  fillGBuffer();
  std::vector<int> destinations;
  // Seven frames are one more than the cycle, so the loop also covers the wrap from 5 to 0.
  for (int frame = 0; frame < 7; ++frame) {
    EXPECT_EQ(m_v2->getCounter(4), frame % 6);
    render(*m_v2, 4);
    // Counter 0 writes target 1, counter 1 writes target 0, and so on. As the cycle length is
    // even, the alternation survives the wrap: counter 5 writes target 0, which counter 0 then
    // reads.
    destinations.push_back(m_v2->getCurrentDestination());
    EXPECT_EQ(m_v2->getLastPassCount(), 1);
  }
  EXPECT_EQ(m_v2->getCounter(4), 1);
  // Counter c reads history c mod 2 and writes the other one.
  EXPECT_EQ(destinations, (std::vector<int>{1, 0, 1, 0, 1, 0, 1}));
  // Another view starts at 0 and does not move the first.
  EXPECT_EQ(m_v2->getCounter(9), 0);
  render(*m_v2, 9);
  render(*m_v2, 9);
  // Two renders moved view 9 from 0 to 2 while view 4 kept its 1.
  EXPECT_EQ(m_v2->getCounter(9), 2);
  EXPECT_EQ(m_v2->getCounter(4), 1);

  // A final render never accumulates: "FilterPasses" passes within the frame.
  m_frame.isOutputRequested = true;
  render(*m_v2, 4);
  EXPECT_EQ(m_v2->getLastPassCount(), 6);
  EXPECT_EQ(m_v2->getCounter(4), 1);  // six more steps come back round
}

TEST_F(GtaoPassGLTest, HalfResolutionHalvesEveryTargetAndAsksForHalfSizeLayers) {
  makeV2();
  fillGBuffer();
  m_debug.halfResolution = true;
  render(*m_v2);
  for (BufferedRenderTarget* target : {&m_v2->getBaseTarget(), &m_v2->getSpatialTarget(), &m_v2->getTemporalTarget(0),
                                       &m_v2->getTemporalTarget(1), m_v2->getOutputTarget()}) {
    SCOPED_TRACE(target->getName());
    EXPECT_EQ(target->getWidth(), kSize / 2);
    EXPECT_EQ(target->getHeight(), kSize / 2);
  }
  ASSERT_EQ(m_v2->getLastLayerRequests().size(), 1u);
  // The four numbers are side, layer, level and mode: front layer 0 at level 1, made by
  // down-sampling. At full size the same layer is asked for as level 0 in mode 1.
  EXPECT_EQ(m_v2->getLastLayerRequests()[0], (std::array<std::int32_t, 4>{1, 0, 1, 2}));
  GLint width = 0;
  // The consumer must have received the half-size texture too, not just the pass's own targets.
  glGetTextureLevelParameteriv(m_aoInput.getTexture(0)->getTextureId(), 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, kSize / 2);
  // Switching back checks that the targets grow again on the next render and do not keep their
  // first reduced size.
  m_debug.halfResolution = false;
  render(*m_v2);
  EXPECT_EQ(m_v2->getBaseTarget().getWidth(), kSize);
  EXPECT_EQ(m_v2->getOutputTarget()->getHeight(), kSize);
  EXPECT_EQ(m_v2->getLastLayerRequests()[0], (std::array<std::int32_t, 4>{1, 0, 0, 1}));
}

TEST_F(GtaoPassGLTest, DepthLayersAlternateFrontAndBackOnUnitsFromThree) {
  makeV2();
  fillGBuffer();
  m_settings.depthPeelsEnabled = true;
  m_settings.depthLayers = 4;
  m_settings.backfacePeelsEnabled = true;
  render(*m_v2);
  // Layer k asks for side 1 + k mod 2 and layer k / 2, so k = 3 gives back layer 1.
  const std::vector<std::array<std::int32_t, 4>> expected = {{1, 0, 0, 1}, {2, 0, 0, 1}, {1, 1, 0, 1}, {2, 1, 0, 1}};
  EXPECT_EQ(m_v2->getLastLayerRequests(), expected);
  ASSERT_EQ(m_peels.requests.size(), 4u);
  const GLuint program = m_v2->getShaders()[0]->getProgram();
  for (int k = 0; k < 4; ++k) {
    GLint unit = -1;
    glGetUniformiv(program, glGetUniformLocation(program, ("uDepth[" + std::to_string(k) + "]").c_str()), &unit);
    // The first depth sampler sits on unit 3; units 0 to 2 are kept for the other inputs.
    EXPECT_EQ(unit, 3 + k) << k;
  }
  GLint count = 0;
  glGetUniformiv(program, glGetUniformLocation(program, "uDepthLayerCount"), &count);
  EXPECT_EQ(count, 4);

  // More layers than texture units stay within the units.
  m_settings.depthLayers = 100000;
  // The four requests of the first render would otherwise be counted as well.
  m_peels.requests.clear();
  render(*m_v2);
  EXPECT_EQ(static_cast<std::int32_t>(m_peels.requests.size()), m_v2->getMutator()->getMaxDepthLayers());
  // Equal falloff distances are pulled apart.
  m_settings.falloffEnd = m_settings.falloffStart;
  render(*m_v2);
  // The gap is about eight float steps at 1.0, while this comparison allows four, so an end
  // distance left at 1.0 would fail.
  EXPECT_FLOAT_EQ(m_v2->getLastFalloffEnd(), m_settings.falloffStart + 0.000001f);
}

TEST_F(GtaoPassGLTest, TheMutatorLeavesThreeUnitsForTheInputs) {
  struct Case {
    std::int32_t units;
    const char* layers;
    bool warns;
  };
  // The limit is the number of units minus three, without clamping at zero: 32 gives 29, 3 gives 0
  // and -1 gives -4. The warning is expected once no layer is left.
  for (const Case c : {Case{32, "29", false}, Case{3, "0", true}, Case{-1, "-4", true}}) {
    SCOPED_TRACE(c.units);
    // A fresh shader for each case keeps the definitions of the previous one out of the lookup
    // below.
    auto shader = Shader::createFromFiles("probe", "data/fullscreen.vs", "data/Passes/SSAO/gtao_2.fs", {}, {});
    // Capturing starts before the mutator is built, so a warning from its constructor is seen as
    // well.
    kalvo::test::LogCapture log;
    GTAO_ShaderMutator mutator({shader.get()}, c.units);
    mutator.setReverseZ(false);
    const auto definitions = shader->getMacroDefinitions();
    // Without this flag a missing definition would pass unnoticed, as the loop would compare
    // nothing.
    bool found = false;
    for (const auto& [name, value] : definitions) {
      if (name == "GTAO_MAX_DEPTH_LAYERS") {
        EXPECT_EQ(value, c.layers);
        found = true;
      }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(log.contains(quillo::logging::Level::Warning,
                           "Not enough GPU texture-units available to perform SSAO/GTAO depth-peeling"),
              c.warns);
  }
}

TEST_F(GtaoPassGLTest, V2TheCornerIsDarkerThanOpenGroundAndAnOpenPlaneIsAboutOne) {
  makeV2();
  fillGBuffer();
  m_frame.isOutputRequested = true;  // converge within the frame
  render(*m_v2);
  expectCornerAndOpenFloor(finalAo());

  m_isPlaneOnly = true;
  // The plane-only scene needs a new camera and a refilled G-buffer; the pass itself is kept, so
  // this also shows that it takes up changed inputs.
  makeCamera();
  fillGBuffer();
  render(*m_v2);
  for (float value : finalAo()) {
    // With nothing above the plane to block light, each pixel should be close to fully open.
    ASSERT_NEAR(value, 1.0f, 0.04f);
  }
}

TEST_F(GtaoPassGLTest, V1TheCornerIsDarkerThanOpenGroundAndAnOpenPlaneIsAboutOne) {
  makeV1();
  fillGBuffer();
  render(*m_v1);
  expectCornerAndOpenFloor(finalAo());
  m_isPlaneOnly = true;
  makeCamera();
  fillGBuffer();
  render(*m_v1);
  // Two slices per pixel and no denoise: single pixels scatter about 1, their mean does not.
  const std::vector<float> ao = finalAo();
  double sum = 0.0;
  for (float value : ao) {
    ASSERT_NEAR(value, 1.0f, 0.1f);
    sum += value;
  }
  // The mean is held to a tighter bound than the pixels, which catches a general darkening that
  // the loose limit of 0.1 would let through.
  EXPECT_NEAR(sum / static_cast<double>(ao.size()), 1.0, 0.03);
}

TEST_F(GtaoPassGLTest, DebugBuffersAndTheCreatorOfEachMode) {
  makeV2();
  fillGBuffer();
  render(*m_v2);
  Registry registry;
  m_v2->registerDebugBuffers(registry);
  EXPECT_EQ(registry.names,
            (std::vector<std::string>{"SSAO::GTAO::Occlusion", "SSAO::GTAO::Spatial-Denoise",
                                      "SSAO::GTAO::Temporal-Denoise[0]", "SSAO::GTAO::Temporal-Denoise[1]",
                                      "SSAO::GTAO::Temporal-Denoise Final", "SSAO::GTAO::Final-AO"}));
  // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
  // registered.
  ASSERT_FALSE(registry.getters.empty());
  // The final output exists only because a frame was rendered before this.
  EXPECT_NE(registry.getters.back()(), nullptr);
  EXPECT_EQ(m_v2->getOutputName(), "SSAO::GTAO::Final-AO");

  const AoPassCreator creator = makeAmbientOcclusionPassCreator(*m_gbuffer, nullptr);
  auto v1 = creator(ambientOcclusionPassKind(2));
  auto v2 = creator(ambientOcclusionPassKind(3));
  // dynamic_cast gives null for any other type, so these checks tie mode 2 to V1, mode 3 to V2 and
  // mode 4 to the NNAO pass.
  EXPECT_NE(dynamic_cast<GTAO_PassV1*>(v1.get()), nullptr);
  EXPECT_NE(dynamic_cast<GTAO_PassV2*>(v2.get()), nullptr);
  auto nn = creator(ambientOcclusionPassKind(4));
  EXPECT_NE(dynamic_cast<NNAO_Pass*>(nn.get()), nullptr);
  // Detached while both sides still exist: the three passes end with this scope, whereas the
  // G-buffer belongs to the fixture.
  v1->detachInputs(*m_gbuffer);
  v2->detachInputs(*m_gbuffer);
  nn->detachInputs(*m_gbuffer);
}

}  // namespace
}  // namespace pryden
