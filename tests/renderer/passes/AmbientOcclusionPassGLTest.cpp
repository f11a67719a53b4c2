/*
 * Runs the ambient occlusion pass on a GL context and reads its textures back. SetUp builds the
 * G-buffer target and the settings; a test then calls makePass, fillGBuffer and render in that
 * order, and finalAo reads what m_aoInput received. The depth and normal flags reach the camera,
 * the shaders and the G-buffer data through separate helpers, so changing one means running those
 * helpers again. render() also releases the pass's inputs, so a further render needs a new fill.
 */
#include "renderer/passes/AmbientOcclusionPass.h"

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
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/passes/AmbientOcclusionFrame.h"
#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "scenemodel/RenderSettings.h"
#include "detail/FloorAndWall.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;

// Width and height of the G-buffer, the pass and the CPU ray cast alike, so pixel (x, y) is
// element y * kSize + x in all the arrays compared here.
constexpr int kSize = 48;

// Stores registrations in call order so that a test can compare names and producers by position.
// indexOf finds nothing, whatever was added.
class Registry : public IDebugBufferRegistry {
public:
  struct Entry {
    std::string name;
    IRenderResultProducer* producer;
    std::uint8_t attachment;
    DebugBufferDisplay display;
  };
  void add(const std::string& name, IRenderResultProducer& producer, std::uint8_t attachment,
           const DebugBufferDisplay& display) override {
    entries.push_back({name, &producer, attachment, display});
  }
  int indexOf(const std::string&) const override { return -1; }
  std::vector<Entry> entries;
};

// A camera 1.5 above a floor (y = 0) looking towards a wall (z = -4, up to y = 2.2) that meets it, sky above; the G-buffer
// is ray-cast on the CPU: world normal in attachment 1, world position in 4, standard depth.
class AmbientOcclusionPassGLTest : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    FullscreenQuad::instance().initialize();
    makeCamera();
    m_gbuffer = std::make_unique<BufferedRenderTarget>("GBuffer", m_pool);
    // Five colour attachments are needed because the positions go into attachment 4.
    ASSERT_TRUE(m_gbuffer->initializeColorBuffer(kSize, kSize, defaultColorFormat(), 5));
    ASSERT_TRUE(m_gbuffer->attachDefaultDepthBuffer());
    m_settings.ambientOcclusionEnabled = true;
    m_settings.ambientOcclusionMode = 1;
    m_settings.ambientOcclusionRadius = 2.0f;
    m_settings.ambientOcclusionPower = 1.0f;
    m_settings.ambientOcclusionSamples = 32;
  }
  void TearDown() override {
    // The pass was built with a reference to the G-buffer, so it goes first. Both go before the
    // base teardown, because deleting GL objects needs a live context.
    m_pass.reset();
    m_gbuffer.reset();
    SourceDataGLTest::TearDown();
  }

  // Builds the camera anew from m_isReverseZ, so it has to run again after that flag changes and
  // before the next fillGBuffer, which casts its rays and depths through this camera.
  void makeCamera() {
    m_camera.emplace(glm::lookAt(glm::vec3(0.0f, 1.5f, 2.0f), glm::vec3(0.0f, 0.6f, -4.0f), glm::vec3(0, 1, 0)));
    m_camera->setReverseDepth(m_isReverseZ);
    m_camera->applyPerspective(glm::radians(70.0f), 1.0f, 0.1f, 50.0f);
  }

  // Builds a pass for the current flags and connects its output to m_aoInput. It waits for all
  // four shaders, so the first render does not depend on how long compilation takes. A failed
  // assertion here leaves this helper but not the test that called it.
  void makePass() {
    m_pass = std::make_unique<AmbientOcclusionPass>(*m_gbuffer, m_pool);
    m_pass->initialize(kSize, kSize, m_samplers);
    m_pass->setShaderFeatures(m_isReverseZ, m_isCompressedNormals);
    for (const Shader* shader : {m_pass->getOcclusionShader(), m_pass->getWorldSpaceShader(), m_pass->getBlurShader(),
                                 m_pass->getBlitShader()}) {
      const_cast<Shader*>(shader)->waitUntilCompiled();
      ASSERT_TRUE(shader->isReady()) << shader->getName();
    }
    ASSERT_TRUE(m_pass->registerOutputConsumer(m_renderer, m_aoInput));
  }

  // Ray-casts the floor and the wall and publishes the G-buffer to its consumers.
  void fillGBuffer() {
    // The cast uses the same camera and flags as the pass, so stored normals and depths match what
    // its shaders were set up to decode. The plain world normals are kept as well, because tests
    // look for the wall in them whatever the encoding.
    const test::FloorAndWallGBuffer g = test::castFloorAndWall(*m_camera, kSize, m_isReverseZ, m_isCompressedNormals);
    m_worldNormals = g.worldNormals;
    m_gbuffer->bind();
    const auto upload = [](const std::shared_ptr<RenderBufferHandle>& buffer, GLenum format, const void* data) {
      ASSERT_TRUE(buffer && buffer->getTexture());
      glTextureSubImage2D(buffer->getTexture()->getTextureId(), 0, 0, 0, kSize, kSize, format, GL_FLOAT, data);
    };
    upload(m_gbuffer->getColorBuffer(1), GL_RGBA, g.normals.data());
    upload(m_gbuffer->getColorBuffer(4), GL_RGBA, g.positions.data());
    upload(m_gbuffer->getDepthBuffer(), GL_DEPTH_COMPONENT, g.depths.data());
    m_depths = g.depths;
    m_gbuffer->unbind();
  }

  void render() {
    // The frame is put together at each call, so changes a test makes to m_settings, m_debug or
    // m_isSpherical take effect at the next render without a new pass.
    const AmbientOcclusionFrame frame{AoViewRecord{0, kSize, kSize}, *m_camera, &m_settings, m_isSpherical, m_debug,
                                      AoFrameState{}, nullptr};
    m_pass->render(frame);
    m_pass->releaseInputs();
  }

  static std::vector<float> readRed(const Texture& texture) {
    std::vector<float> pixels(static_cast<std::size_t>(texture.getWidth() * texture.getHeight()));
    glGetTextureImage(texture.getTextureId(), 0, GL_RED, GL_FLOAT, static_cast<GLsizei>(pixels.size() * 4),
                      pixels.data());
    return pixels;
  }
  std::vector<float> finalAo() {
    // A missing output is recorded as a failure and gives an empty vector, so the caller's size
    // check fails instead of a null texture being read.
    EXPECT_NE(m_aoInput.getTexture(0), nullptr);
    return m_aoInput.getTexture(0) ? readRed(*m_aoInput.getTexture(0)) : std::vector<float>();
  }
  GLint uniformInt(const Shader& shader, const char* name) {
    // If the program has no active uniform of this name, GL leaves the value untouched and -1
    // comes back, which differs from the sample counts expected here.
    GLint value = -1;
    glGetUniformiv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), name), &value);
    return value;
  }

  // Declared ahead of the handles and targets that borrow from it, so it is destroyed after them.
  RenderBufferPool m_pool;
  SamplerCache m_samplers;
  test::OutputConsumer m_renderer;
  ColorConsumerHandle m_aoInput;
  std::optional<quillo::cg::Camera> m_camera;
  std::unique_ptr<BufferedRenderTarget> m_gbuffer;
  std::unique_ptr<AmbientOcclusionPass> m_pass;
  shared::RenderSettings m_settings{quillo::data::Identifier()};
  SSAODebugSettings m_debug;
  // Read by render() through the frame. The two flags below it are built into the camera, the
  // shaders and the G-buffer contents instead.
  bool m_isSpherical = false;
  bool m_isReverseZ = false;
  bool m_isCompressedNormals = false;
  std::vector<float> m_depths;
  std::vector<glm::vec3> m_worldNormals;
};

TEST_F(AmbientOcclusionPassGLTest, TargetsAreRedHalfFloatsOfTheRenderSize) {
  makePass();
  fillGBuffer();
  render();
  for (BufferedRenderTarget* target : {&m_pass->getOcclusionTarget(), &m_pass->getPingPongTarget(), m_pass->getOutputTarget()}) {
    SCOPED_TRACE(target->getName());
    EXPECT_EQ(target->getColorFormats().at(0), AmbientOcclusionPass::targetFormat());
    EXPECT_EQ(target->getWidth(), kSize);
  }
  const Texture* output = m_aoInput.getTexture(0);
  ASSERT_NE(output, nullptr);
  GLint format = 0, width = 0, height = 0;
  glGetTextureLevelParameteriv(output->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glGetTextureLevelParameteriv(output->getTextureId(), 0, GL_TEXTURE_WIDTH, &width);
  glGetTextureLevelParameteriv(output->getTextureId(), 0, GL_TEXTURE_HEIGHT, &height);
  EXPECT_EQ(format, GL_R16F);
  EXPECT_EQ(width, kSize);
  EXPECT_EQ(height, kSize);

  const Texture* noise = m_pass->getNoiseTexture();
  ASSERT_NE(noise, nullptr);
  glGetTextureLevelParameteriv(noise->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGB32F);
  std::vector<glm::vec3> texels(16);
  // The buffer size is in bytes: 16 texels of three 4-byte floats, 192 in all.
  glGetTextureImage(noise->getTextureId(), 0, GL_RGB, GL_FLOAT, 16 * 12, texels.data());
  const auto expected = AoKernel::makeRotationNoise();
  for (int i = 0; i < 16; ++i) {
    // Exact comparison is right here, because a 32-bit float format returns the uploaded values
    // unchanged.
    EXPECT_EQ(texels[i], expected[i]) << i;
  }

  // Unequal sides would expose swapped width and height, which the square size above cannot.
  m_pass->resize(32, 16);
  EXPECT_EQ(m_pass->getOutputTarget()->getWidth(), 32);
  EXPECT_EQ(m_pass->getOutputTarget()->getHeight(), 16);
}

TEST_F(AmbientOcclusionPassGLTest, TheCornerIsDarkerThanTheOpenFloorAndTheSkyIsOpen) {
  makePass();
  fillGBuffer();
  render();
  const std::vector<float> ao = finalAo();
  ASSERT_EQ(ao.size(), static_cast<std::size_t>(kSize * kSize));
  // The corner: the lowest wall pixel of the middle column.
  const int x = kSize / 2;
  int cornerRow = -1;
  for (int y = 0; y < kSize && cornerRow < 0; ++y) {
    // Rows count from the bottom. The floor's normal points up, so its z is 0; the wall's points
    // towards the camera at z = 2. The first row with z above 0.5 is therefore where the two meet.
    if (m_worldNormals[y * kSize + x].z > 0.5f) {
      cornerRow = y;
    }
  }
  ASSERT_GT(cornerRow, 4) << "the fixture must show floor below the wall";
  const float corner = ao[cornerRow * kSize + x];
  const float openFloor = ao[1 * kSize + x];  // bottom row: floor in front of the camera, far from the wall
  const float sky = ao[(kSize - 1) * kSize + x];
  EXPECT_LT(corner, openFloor - 0.1f) << "corner " << corner << " open floor " << openFloor;
  // A flat floor occludes nothing and the blur of ones is one (half-float 1.0 is exact).
  EXPECT_FLOAT_EQ(openFloor, 1.0f);
  EXPECT_FLOAT_EQ(sky, 1.0f);
  for (float value : ao) {
    EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << value;
  }
}

TEST_F(AmbientOcclusionPassGLTest, ReverseDepthAndCompressedNormalsSeeTheSameCorner) {
  makePass();
  fillGBuffer();
  render();
  const std::vector<float> reference = finalAo();
  struct Case {
    bool reverseZ;
    bool compressed;
  };
  // The reference image came from standard depth and plain normals; these are the other three
  // combinations of the two flags.
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "reverse " << c.reverseZ << " compressed " << c.compressed);
    m_isReverseZ = c.reverseZ;
    m_isCompressedNormals = c.compressed;
    makeCamera();
    // The old output is let go before the pass that produced it is destroyed; makePass then
    // registers the same handle with the new pass.
    m_aoInput.release();
    m_pass.reset();
    makePass();
    fillGBuffer();
    render();
    const std::vector<float> ao = finalAo();
    ASSERT_EQ(ao.size(), reference.size());
    float largest = 0.0f;
    for (std::size_t i = 0; i < ao.size(); ++i) {
      // Keeps the largest difference of a single pixel, so a small wrong area cannot be averaged
      // away.
      largest = std::max(largest, std::abs(ao[i] - reference[i]));
    }
    // Depth precision differs between the conventions; the image must not.
    EXPECT_LT(largest, 0.05f);
  }
}

TEST_F(AmbientOcclusionPassGLTest, SampleCountsZeroHugeAndNegative) {
  makePass();
  fillGBuffer();
  struct Case {
    std::int32_t samples;
    GLint expected;
  };
  // The count is clamped to the range from 0 to kMaxKernelSize: -7 becomes 0, 100000 becomes the
  // maximum and 5 stays. The kernel and the shader's uniform must agree on the result.
  for (const Case c : {Case{0, 0}, Case{100000, AoKernel::kMaxKernelSize}, Case{-7, 0}, Case{5, 5}}) {
    SCOPED_TRACE(c.samples);
    m_settings.ambientOcclusionSamples = c.samples;
    fillGBuffer();
    render();
    EXPECT_EQ(m_pass->getKernel().size(), static_cast<std::size_t>(c.expected));
    EXPECT_EQ(uniformInt(*m_pass->getOcclusionShader(), "numberOfSamples"), c.expected);
    const std::vector<float> ao = finalAo();
    if (c.expected == 0) {
      // Still drawn and blurred: no samples, no occlusion.
      for (float value : ao) {
        ASSERT_EQ(value, 1.0f);
      }
    }
  }
}

TEST_F(AmbientOcclusionPassGLTest, NoiseVersionsRegenerateAndTheSphericalCameraUsesTheWorldSpaceShader) {
  makePass();
  fillGBuffer();
  render();
  EXPECT_EQ(m_pass->getLastOcclusionShader(), m_pass->getOcclusionShader());
  const auto mersenne = m_pass->getNoise();
  m_debug.noiseVersion = 1;
  fillGBuffer();
  render();
  EXPECT_NE(m_pass->getNoise(), mersenne);
  m_debug.noiseVersion = 0;
  m_isSpherical = true;
  fillGBuffer();
  render();
  // Going back to version 0 gives the first noise again, so the generation is repeatable. The same
  // render also switches to the spherical camera, which must change the shader and not the noise.
  EXPECT_EQ(m_pass->getNoise(), mersenne);
  EXPECT_EQ(m_pass->getLastOcclusionShader(), m_pass->getWorldSpaceShader());
  // The world-space form sees the same corner.
  const std::vector<float> ao = finalAo();
  EXPECT_FLOAT_EQ(ao[1 * kSize + kSize / 2], 1.0f);
  EXPECT_FLOAT_EQ(ao[(kSize - 1) * kSize + kSize / 2], 1.0f);
  // The darkest pixel is searched for in the whole image, so this check does not depend on where
  // the corner appears.
  float darkest = 1.0f;
  for (float value : ao) {
    darkest = std::min(darkest, value);
  }
  EXPECT_LT(darkest, 0.9f);
}

TEST_F(AmbientOcclusionPassGLTest, ExportIsAGreyRgb8ImageAndDebugBuffersAreNamed) {
  makePass();
  fillGBuffer();
  render();
  const std::vector<float> ao = finalAo();
  auto exported = m_pass->exportResult(m_aoInput.getBuffer(0));
  ASSERT_TRUE(exported && exported->getTexture());
  GLint format = 0;
  glGetTextureLevelParameteriv(exported->getTexture()->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGB8);
  std::vector<unsigned char> rgb(kSize * kSize * 3);
  // With the default alignment of 4, GL pads rows whose byte length is not a multiple of 4. Here a
  // row is 48 * 3 = 144 bytes and would fit, but another kSize might not.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(exported->getTexture()->getTextureId(), 0, GL_RGB, GL_UNSIGNED_BYTE,
                    static_cast<GLsizei>(rgb.size()), rgb.data());
  // Pack alignment belongs to the context, so the default is put back for later reads.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // A stride of 37 checks 63 of the 2304 pixels; as it shares no factor with 48, the samples
  // wander across the columns.
  for (int i = 0; i < kSize * kSize; i += 37) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rgb[i * 3], rgb[i * 3 + 1]);
    EXPECT_EQ(rgb[i * 3], rgb[i * 3 + 2]);
    // One 8-bit step is about 0.0039; the extra 0.001 leaves room for float rounding.
    EXPECT_NEAR(rgb[i * 3] / 255.0f, ao[i], 1.0f / 255.0f + 1e-3f);  // 8-bit quantisation
  }
  EXPECT_FALSE(m_pass->exportResult(nullptr));

  Registry registry;
  m_pass->registerDebugBuffers(registry);
  ASSERT_EQ(registry.entries.size(), 3u);
  EXPECT_EQ(registry.entries[0].name, "SSAO::Hemisphere::Occlusion");
  EXPECT_EQ(registry.entries[1].name, "SSAO::Hemisphere::Blur");
  EXPECT_EQ(registry.entries[2].name, "SSAO::Hemisphere::Final");
  EXPECT_EQ(registry.entries[2].producer, m_pass->getOutputTarget());
  EXPECT_EQ(registry.entries[2].display.swizzle, (std::array<std::int32_t, 4>{0, 0, 0, 3}));
  EXPECT_EQ(m_pass->getOutputName(), "SSAO::Hemisphere::Final");
}

}  // namespace
}  // namespace pryden

namespace pryden {
namespace {

TEST_F(AmbientOcclusionPassGLTest, DetachedPassNoLongerReceivesTheGBuffer) {
  makePass();
  fillGBuffer();
  render();
  // The test's own handle holds a pooled buffer and would be counted below, so it is released
  // before the pass is detached.
  m_aoInput.release();
  m_pass->detachInputs(*m_gbuffer);
  // Another G-buffer frame publishes to nobody: the living pass holds none of its textures.
  fillGBuffer();
  // Zero covers both sides: the pass received nothing from this fill, and the G-buffer keeps no
  // buffer of its own after unbinding.
  EXPECT_EQ(m_pool.getInUseCount(), 0u);
  m_pass.reset();
}

}  // namespace
}  // namespace pryden
