/*
 * Runs the neural ambient occlusion pass on a real GL context and holds its output against a CPU
 * evaluation of the same network. The fixture fills a G-buffer with a ray-cast scene, makePass
 * builds the pass from four filter images, and renderAo draws a frame and reads the occlusion back
 * as one float per pixel, row by row. cpuAo rebuilds view-space positions and normals from the
 * cast depths and runs gatherNnaoTaps and evaluateNnao on them. Scene and convention flags are
 * fixture state: set them first, then rebuild the camera, the pass where shader features change,
 * and the G-buffer.
 */
#include "renderer/passes/NnaoPass.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "base/cg/Camera.h"
#include "base/cg/Image.h"
#include "base/data/Folders.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/passes/AmbientOcclusionPassFactory.h"
#include "renderer/passes/AmbientOcclusionPassSelector.h"
#include "renderer/passes/NnaoNetwork.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/TextureHandle.h"
#include "detail/FloorAndWall.h"
#include "detail/FloorAndWallAoFixture.h"
#include "detail/NameRecordingRegistry.h"
#include "support/GlTextures.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

constexpr int kSize = test::FloorAndWallAoFixture::kSize;
// The index in this array is the filter number: entry i goes to getFilter(i), the sampler _F<i>Tex
// and texture unit 6 + i, so the order must not change.
const std::array<std::string, 4> kShippedFilters{"data/nnao_f0.tga", "data/nnao_f1.tga", "data/nnao_f2.tga",
                                                 "data/nnao_f3.tga"};

// The floor-and-wall scene of the AO tests with AO mode 4, the filters from the test's own image
// manager.
class NnaoPassGLTest : public test::FloorAndWallAoFixture {
protected:
  void SetUp() override {
    FloorAndWallAoFixture::SetUp();
    m_settings.ambientOcclusionMode = 4;
  }
  void releasePasses() override { m_pass.reset(); }

  // May be called again within a test to swap filters or shader features; the new pass takes over
  // the fixture's output handle.
  void makePass(const std::array<std::string, 4>& filters = kShippedFilters) {
    // make_unique builds the new pass before the assignment destroys the old one, so both exist
    // for a moment. The old pass gives up the output handle and its G-buffer inputs first, so that
    // the two are not connected at once.
    if (m_pass) {
      m_aoInput.release();
      m_pass->detachInputs(*m_gbuffer);
    }
    m_pass = std::make_unique<NNAO_Pass>(*m_gbuffer, m_pool, m_images, filters);
    m_pass->initialize(kSize, kSize, m_samplers);
    // The flags are read here and not at render time, so a test that changes them has to call
    // makePass again.
    m_pass->setShaderFeatures(m_isReverseZ, m_isCompressedNormals);
    kalvo::test::waitUntilReady(m_pass->getShader());
    ASSERT_TRUE(m_pass->registerOutputConsumer(m_renderer, m_aoInput));
  }

  // Draws from whatever the G-buffer holds, so a changed scene or camera needs fillGBuffer first.
  // The inputs are handed back before the result is read.
  std::vector<float> renderAo() {
    m_pass->render(frame());
    m_pass->releaseInputs();
    return finalAo();
  }

  // The network as the shipped images hold it.
  std::optional<NnaoNetwork> shippedNetwork() {
    // Holds the images for the whole function: bytes has only raw pointers into them, and
    // decodeImages reads through those at the end.
    std::array<std::shared_ptr<quillo::cg::Image>, 4> images;
    std::array<const std::uint8_t*, 4> bytes{};
    std::array<std::size_t, 4> sizes{};
    for (std::size_t i = 0; i < 4; ++i) {
      images[i] = m_images.loadImage(kShippedFilters[i], false);
      if (!images[i]) {
        // A file that does not load and images that do not decode both come back as an empty
        // optional; the caller asserts on it, and the error text is dropped.
        return std::nullopt;
      }
      bytes[i] = images[i]->data();
      sizes[i] = static_cast<std::size_t>(images[i]->dataSize());
    }
    std::string error;
    return NnaoNetwork::decodeImages(bytes, sizes, error);
  }

  // The CPU evaluation of the network on the fixture, from the depth as the shader reads it.
  std::vector<float> cpuAo(const NnaoNetwork& network) const {
    const glm::mat4 inverseProjection = glm::inverse(m_camera->getProjectionMatrix());
    // The upper 3 x 3 part turns normals correctly only because a view matrix rotates and
    // translates; with a non-uniform scale it would need the inverse transpose.
    const glm::mat3 normalMatrix(m_camera->getViewMatrix());
    const std::size_t count = static_cast<std::size_t>(kSize * kSize);
    std::vector<glm::vec3> positions(count), normals(count);
    std::vector<std::uint8_t> isSurface(count, 0);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * kSize + x);
        const float depth = m_cast.depths[i];
        // The cast depths are window depths from 0 to 1 with 1 as the background, so this
        // comparison and the depth * 2 - 1 below hold for the standard convention only.
        isSurface[i] = depth < 1.0f ? 1 : 0;
        const glm::vec4 clip((x + 0.5f) / kSize * 2.0f - 1.0f, (y + 0.5f) / kSize * 2.0f - 1.0f, depth * 2.0f - 1.0f, 1.0f);
        const glm::vec4 view = inverseProjection * clip;
        // The inverse projection yields homogeneous coordinates; dividing by w gives the
        // view-space point.
        positions[i] = glm::vec3(view) / view.w;
        normals[i] = glm::normalize(normalMatrix * glm::vec3(m_cast.normals[i]));
      }
    }
    NnaoGBufferView view;
    view.width = kSize;
    view.height = kSize;
    view.positions = positions.data();
    view.normals = normals.data();
    view.isSurface = isSurface.data();
    view.radius = m_settings.ambientOcclusionRadius;
    // Pixels covered by a length of 1 at view distance 1: a radius r at distance d spans r *
    // pixelScale / d pixels. With a 90 degree field of view the matrix entry is 1 and the scale is
    // kSize / 2.
    view.pixelScale = 0.5f * m_camera->getProjectionMatrix()[1][1] * kSize;
    // Pixels for which gatherNnaoTaps returns false, such as the background, keep this value and
    // count as fully open.
    std::vector<float> ao(count, 1.0f);
    std::array<NnaoTap, NnaoNetwork::kTaps> taps;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (gatherNnaoTaps(view, x, y, taps)) {
          // The network gives occlusion, while the pass outputs openness, hence the complement.
          ao[static_cast<std::size_t>(y * kSize + x)] = 1.0f - evaluateNnao(network, taps);
        }
      }
    }
    return ao;
  }

  // Declared before m_pass, so it is destroyed after the pass that was built on it.
  ImageResourceManager m_images;
  std::unique_ptr<NNAO_Pass> m_pass;
};

TEST_F(NnaoPassGLTest, TheShippedFiltersLoadIntoTheCacheAndBindOnUnitsSixToNine) {
  makePass();
  ASSERT_TRUE(m_pass->isAvailable());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TextureHandle* filter = m_pass->getFilter(i);
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->getTexture(), nullptr);
    const GLuint id = filter->getTexture()->getTextureId();
    GLint format = 0, width = 0, height = 0;
    glGetTextureLevelParameteriv(id, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTextureLevelParameteriv(id, 0, GL_TEXTURE_WIDTH, &width);
    glGetTextureLevelParameteriv(id, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(format, GL_RGBA8);  // weights: never sRGB-decoded
    EXPECT_EQ(width, NnaoNetwork::kImageWidth);
    EXPECT_EQ(height, NnaoNetwork::kImageHeight);
    // Loaded once and kept in the image cache for the next pass.
    EXPECT_NE(m_images.getImage(quillo::data::makeAbsoluteDataPath(kShippedFilters[static_cast<std::size_t>(i)]).string()),
              nullptr);
  }
  fillGBuffer();
  (void)renderAo();
  const GLuint program = m_pass->getShader()->getProgram();
  const char* names[] = {"_F0Tex", "_F1Tex", "_F2Tex", "_F3Tex"};
  for (int i = 0; i < 4; ++i) {
    // If the sampler is not active in the program, its location is -1 and the query leaves this
    // value alone, so the comparison with 6 + i fails.
    GLint unit = -1;
    glGetUniformiv(program, glGetUniformLocation(program, names[i]), &unit);
    EXPECT_EQ(unit, 6 + i) << names[i];
  }
  test::NameRecordingRegistry registry;
  m_pass->registerDebugBuffers(registry);
  EXPECT_EQ(registry.names, std::vector<std::string>{"SSAO::NNAO::Occlusion"});
  EXPECT_EQ(m_pass->getOutputName(), "SSAO::NNAO::Occlusion");
  EXPECT_EQ(m_pass->getName(), "NNAO-Pass");
}

TEST_F(NnaoPassGLTest, AMissingOrDamagedFilterIsRefusedAndThePassOccludesNothing) {
  // A 31 x 32 RGBA8 image whose stored floats are not numbers.
  auto damaged = std::make_shared<quillo::cg::Image>();
  damaged->name = "shader://nnao-damaged";
  damaged->width = NnaoNetwork::kImageWidth;
  damaged->height = NnaoNetwork::kImageHeight;
  damaged->depth = 1;
  damaged->channelCount = 4;
  damaged->bitsPerPixel = 32;
  damaged->imageDataType = quillo::cg::ImageDataType::Int8;
  ASSERT_TRUE(damaged->allocateData(damaged->expectedDataSize()));
  // Four 0xff bytes form a float with all exponent bits and a non-zero mantissa, which is a NaN.
  // Size and format are right, so only decoding can reject this image.
  std::fill(damaged->data(), damaged->data() + damaged->dataSize(), std::uint8_t{0xff});
  ASSERT_TRUE(m_images.addImage(damaged));

  struct Case {
    const char* label;
    std::string replacement;  // for filter 2
    const char* message;
  };
  const Case cases[] = {
      {"missing file", "data/nnao_missing.tga", "filter image \"data/nnao_missing.tga\" is missing"},
      {"wrong layout", "data/UV_Grid_Lrg.jpg", "not 31 x 32 RGBA8"},
      {"not a network", "shader://nnao-damaged", "do not hold a network"},
  };
  fillGBuffer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::array<std::string, 4> filters = kShippedFilters;
    // Only one of the four images is bad, yet all four getFilter calls below must return null: the
    // filters are accepted together or not at all.
    filters[2] = c.replacement;
    // Created before makePass to catch its warning, and anew for each case so that an earlier
    // message cannot satisfy a later one.
    kalvo::test::LogCapture log;
    makePass(filters);
    EXPECT_FALSE(m_pass->isAvailable());
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, c.message)) << log.text();
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(m_pass->getFilter(i), nullptr);
    }
    for (float value : renderAo()) {
      ASSERT_EQ(value, 1.0f);
    }
  }
}

TEST_F(NnaoPassGLTest, TheCornerIsDarkerThanOpenGroundAndAnOpenPlaneIsAboutOne) {
  makePass();
  ASSERT_TRUE(m_pass->isAvailable());
  fillGBuffer();
  const std::vector<float> ao = renderAo();
  ASSERT_EQ(ao.size(), static_cast<std::size_t>(kSize * kSize));
  for (float value : ao) {
    ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << value;
  }
  // 16 taps per pixel scatter single pixels: compare means over the crease and the open floor.
  double crease = 0.0, open = 0.0;
  int creaseCount = 0, openCount = 0;
  // Only the middle half of the columns is sampled, which leaves out the image's left and right
  // borders.
  for (int x = kSize / 4; x < 3 * kSize / 4; ++x) {
    const int y = cornerRow(x);
    // The smallest accepted corner row is 5, so the crease rows 4 to 6 stay apart from the open
    // rows 0 to 2.
    ASSERT_GT(y, 4) << "the fixture must show floor below the wall";
    for (int dy = -1; dy <= 1; ++dy) {
      crease += ao[static_cast<std::size_t>((y + dy) * kSize + x)];
      ++creaseCount;
    }
    for (int row = 0; row < 3; ++row) {  // bottom rows: far in front of the wall
      open += ao[static_cast<std::size_t>(row * kSize + x)];
      ++openCount;
    }
  }
  crease /= creaseCount;
  open /= openCount;
  EXPECT_LT(crease, open - 0.15) << "crease " << crease << " open floor " << open;
  EXPECT_GT(open, 0.9);

  // The same pass serves the plane, since only the scene changes and not the shader features.
  m_isPlaneOnly = true;
  makeCamera();
  fillGBuffer();
  const std::vector<float> plane = renderAo();
  double sum = 0.0;
  for (float value : plane) {
    // Single pixels may scatter by 0.15, but the mean below must stay within 0.05, so a general
    // darkening still fails.
    ASSERT_NEAR(value, 1.0f, 0.15f);
    sum += value;
  }
  EXPECT_NEAR(sum / static_cast<double>(plane.size()), 1.0, 0.05);
}

TEST_F(NnaoPassGLTest, TheShaderComputesTheNetworkOfTheImagesPixelForPixel) {
  // Both sides decode the same bytes, so this checks the layout, the orientation of the filters
  // and the packed floats end to end; float differences in the spiral may move a rare tap.
  const std::optional<NnaoNetwork> network = shippedNetwork();
  ASSERT_TRUE(network.has_value());
  makePass();
  for (const bool isPlaneOnly : {false, true}) {
    SCOPED_TRACE(isPlaneOnly);
    m_isPlaneOnly = isPlaneOnly;
    makeCamera();
    fillGBuffer();
    const std::vector<float> gpu = renderAo();
    const std::vector<float> cpu = cpuAo(*network);
    ASSERT_EQ(gpu.size(), cpu.size());
    double difference = 0.0;
    int close = 0;
    for (std::size_t i = 0; i < gpu.size(); ++i) {
      difference += std::fabs(gpu[i] - cpu[i]);
      close += std::fabs(gpu[i] - cpu[i]) < 0.01f ? 1 : 0;
    }
    EXPECT_LT(difference / static_cast<double>(gpu.size()), 0.005);
    // The mean alone could hide a small group of wrong pixels, so more than 97 in 100 must also
    // agree within 0.01: of 10000 pixels, at least 9701.
    EXPECT_GT(close, static_cast<int>(gpu.size() * 97 / 100));
  }
}

TEST_F(NnaoPassGLTest, ReverseDepthAndCompressedNormalsGiveTheSameOcclusion) {
  makePass();
  fillGBuffer();
  // Taken with the fixture's initial flags, before the loop changes them; the cases are compared
  // with this image.
  const std::vector<float> reference = renderAo();
  struct Case {
    bool reverseZ;
    bool compressed;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "reverse " << c.reverseZ << " compressed " << c.compressed);
    // Both flags come first, because makePass hands them to the shader; the G-buffer is filled
    // again after that.
    m_isReverseZ = c.reverseZ;
    m_isCompressedNormals = c.compressed;
    makeCamera();
    makePass();
    fillGBuffer();
    const std::vector<float> ao = renderAo();
    ASSERT_EQ(ao.size(), reference.size());
    double difference = 0.0;
    int far = 0;
    for (std::size_t i = 0; i < ao.size(); ++i) {
      difference += std::fabs(ao[i] - reference[i]);
      far += std::fabs(ao[i] - reference[i]) > 0.05f ? 1 : 0;
    }
    // Depth precision differs between the conventions and may move a tap by a pixel; the image
    // must not change.
    EXPECT_LT(difference / static_cast<double>(ao.size()), 0.005);
    // The limit is an integer division: with 10000 pixels, at most 99 may differ by more than
    // 0.05.
    EXPECT_LT(far, static_cast<int>(ao.size() / 100));
  }
}

// The renderer's side of the AO choice, over the test's G-buffer.
class Host : public IAmbientOcclusionHost {
public:
  // Keeps references only, so the G-buffer and the sampler cache must outlive the host.
  Host(IRenderResultProducer& gbuffer, SamplerCache& samplers) : m_gbuffer(gbuffer), m_samplers(samplers) {}
  IRenderResultProducer& getGBufferTarget() override { return m_gbuffer; }
  unsigned getRenderWidth() const override { return kSize; }
  unsigned getRenderHeight() const override { return kSize; }
  SamplerCache& getSamplerCache() override { return m_samplers; }
  void connectAmbientOcclusionOutput(IAmbientOcclusionPass&) override {}
  void registerDebugBuffers() override {}
  // This host keeps no list of debug buffers, so whatever name is asked for is reported as not
  // found.
  int indexOfDebugBuffer(const std::string&) const override { return -1; }
  void selectDebugBuffer(int) override {}

private:
  IRenderResultProducer& m_gbuffer;
  SamplerCache& m_samplers;
};

TEST_F(NnaoPassGLTest, TheSelectorMakesTheNeuralNetworkPassForModeFour) {
  Host host(*m_gbuffer, m_samplers);
  AmbientOcclusionPassSelector selector(makeAmbientOcclusionPassCreator(*m_gbuffer, nullptr));
  EXPECT_TRUE(selector.update(host, &m_settings, std::nullopt, m_debug));
  // The cast gives null if the selector made another kind of pass, so the assertion below checks
  // the type as well as the existence.
  auto* pass = dynamic_cast<NNAO_Pass*>(selector.getPass());
  ASSERT_NE(pass, nullptr);
  EXPECT_TRUE(pass->isAvailable());  // the process's image manager finds the shipped filters
  EXPECT_EQ(pass->getOutputTarget()->getWidth(), kSize);
  EXPECT_EQ(m_debug.outputBufferName, "SSAO::NNAO::Occlusion");
  EXPECT_EQ(selector.getMode(), std::optional<std::int32_t>(4));
  // Reset while the G-buffer that the selector's pass was created on still exists, before the
  // fixture is torn down.
  selector.reset(*m_gbuffer);
}

}  // namespace
}  // namespace pryden
