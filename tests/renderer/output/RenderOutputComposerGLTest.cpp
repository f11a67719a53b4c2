/*
 * Follows rendered images from GL textures to the broker that holds them for clients. The composer
 * is given a renderer and a broker, then begins an operation that fixes the scene, the sizes and
 * the clip. During a frame it receives one buffer per target, tunes the colours, reads the pixels
 * back and stores an image under the scene's ticket and the target. Some tests use the downloader
 * alone, others call the storing step directly, and the last ones run whole planar frames. Broker
 * and fake renderer belong to the fixture, while each test makes its own composer.
 */
#include "renderer/output/RenderOutputComposer.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "base/cg/Image.h"
#include "detail/CompositionFakes.h"
#include "settings/FrameInfo.h"
#include "detail/OutputGLFixture.h"
#include "settings/RenderDebugSettings.h"
#include "renderer/output/CubicRenderComposition.h"
#include "renderer/output/PlanarRenderComposition.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/RenderRequestBroker.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

using test::FakeCompositionScene;
using quillo::gl::Texture;

class RenderOutputComposerGLTest : public test::OutputGLFixture {
protected:
  // A request of the scene for the targets, registered with the broker.
  void request(FakeCompositionScene& scene, std::vector<shared::RenderTargetId> targets, std::uint64_t ticket = 11) {
    auto description = std::make_shared<shared::RenderOutputDescription>(scene.uuid, "Scene");
    description->ticket = ticket;
    description->targets = std::move(targets);
    // The broker must accept the ticket as given, because stored images are looked up by it. An
    // ASSERT leaves just this helper, so after a failure the scene stays without an active request
    // and the test goes on.
    ASSERT_EQ(m_broker.registerRequest(description), ticket);
    scene.ticket = ticket;
    scene.activeRequest = true;
  }
  // An operation of no kind on a composer without renderer: only the scene is current.
  void startOperation(RenderOutputComposer& composer, FakeCompositionScene& scene) {
    composer.setupCompositions(nullptr, &m_broker, nullptr, nullptr);
    RenderOperationContext context;
    context.scene = &scene;
    composer.beginRenderOperation(context);
  }
  // One planar engine frame: the renderer's output goes through the exporter's hand-over.
  void planarFrame(RenderOutputComposer& composer, FakeCompositionScene& scene, FrameInfo& frame,
                   const std::vector<shared::RenderTargetId>& exported, bool exportToFile = false) {
    RenderOperationContext context;
    context.kind = 1;
    context.scene = &scene;
    context.frameInfo = &frame;
    context.exportToFile = exportToFile;
    // The order is fixed: the operation sets scene and frame, the scene render encloses the
    // hand-over of the targets, and completion comes last. With an empty target list no buffer is
    // handed over, but the frame still completes.
    composer.beginRenderOperation(context);
    composer.beginSceneRender(-1);
    for (const auto& target : exported) {
      composer.receiveMultiPassResult(m_renderer.getOutput(), target);
    }
    composer.sceneRenderFinished();
    composer.completeRenderOperation(OutputRectangle{0, 0, 20, 10});
  }

  shared::RenderRequestBroker m_broker;
  test::FakeCompositionRenderer m_renderer;
};

// Each bit depth with its image data type and GL type, at a width whose rows are not a multiple of
// 4 bytes and at width 1, into a buffer with guard bytes on both sides.
TEST_F(RenderOutputComposerGLTest, ReadBackPerBitDepthKeepsToTheBuffer) {
  // GL pads rows to 4 bytes by default. At width 1366 with one 8-bit channel a row has 1366 bytes,
  // 2 short of a multiple of 4, so with padding the third row would start 4 bytes late and run
  // into the guard. At width 1 the padding would be 3 bytes per row.
  for (const int width : {1366, 1}) {
    const int height = 3;
    const auto texture = makeTexture(width, height, [](int x, int y) {
      return glm::vec4(float(x % 7) / 8.0f, float(y) / 4.0f, 0.5f, 1.0f);
    });
    ASSERT_TRUE(texture);
    quillo::gl::Framebuffer framebuffer;
    framebuffer.create();
    glNamedFramebufferTexture(framebuffer.getId(), GL_COLOR_ATTACHMENT0, texture->getTextureId(), 0);
    struct Case {
      std::uint32_t bits;
      std::uint8_t channels;
    };
    for (const Case c : {Case{8, 1}, Case{8, 3}, Case{8, 4}, Case{16, 1}, Case{16, 3}, Case{16, 4}, Case{32, 1},
                         Case{32, 3}, Case{32, 4}}) {
      SCOPED_TRACE(testing::Message() << "width " << width << " bits " << c.bits << " channels " << int(c.channels));
      // Size without any row padding: 1366 * 3 * 3 channels * 1 byte = 12294 for 8 bits.
      const std::size_t bytes = std::size_t(width) * height * c.channels * (c.bits / 8);
      constexpr std::size_t guard = 64;
      // The image area sits between two runs of 64 bytes with a fixed pattern, so a write on
      // either side of it shows up.
      std::vector<std::uint8_t> buffer(bytes + 2 * guard, 0xA5);
      // Bound again for each case, since the framebuffer is unbound after the read.
      framebuffer.bindForReading();
      glReadBuffer(GL_COLOR_ATTACHMENT0);
      ASSERT_TRUE(TextureDownloader::readPixels(0, 0, width, height, c.channels, c.bits, buffer.data() + guard, bytes));
      framebuffer.unbind();
      for (std::size_t i = 0; i < guard; ++i) {
        ASSERT_EQ(buffer[i], 0xA5) << "before " << i;
        ASSERT_EQ(buffer[guard + bytes + i], 0xA5) << "after " << i;
      }
      // The last texel of the last row, red channel: (width - 1) % 7 / 8.
      const std::size_t last = guard + bytes - std::size_t(c.channels) * (c.bits / 8);
      const float expected = float((width - 1) % 7) / 8.0f;
      float red = 0.0f;
      // Integer depths hold normalised values and are divided by their maximum; 32 bits hold the
      // float itself, copied bytewise.
      if (c.bits == 8) red = buffer[last] / 255.0f;
      if (c.bits == 16) red = *reinterpret_cast<const std::uint16_t*>(&buffer[last]) / 65535.0f;
      if (c.bits == 32) std::memcpy(&red, &buffer[last], 4);
      EXPECT_NEAR(red, expected, 1.0f / 255.0f);
      // Too small a buffer is refused rather than overrun.
      EXPECT_FALSE(TextureDownloader::readPixels(0, 0, width, height, c.channels, c.bits, buffer.data(), bytes - 1));
    }
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "the caller's pack alignment is restored";

    TextureDownloader downloader;
    downloader.create();
    for (const std::uint32_t bits : {8u, 16u, 32u}) {
      // A default clip is disabled, so the whole texture is read.
      auto image = downloader.download(texture.get(), bits, 3, OperationClip{});
      ASSERT_TRUE(image);
      EXPECT_EQ(image->width, width);
      EXPECT_EQ(image->imageDataType, bits == 32 ? quillo::cg::ImageDataType::Float
                                                 : (bits == 16 ? quillo::cg::ImageDataType::Int16
                                                               : quillo::cg::ImageDataType::Int8));
      EXPECT_EQ(image->dataSize(), std::uint64_t(width) * height * 3 * (bits / 8));
    }
    // A depth of 12 bits or 5 channels has no matching pixel format, and the result is null
    // instead of an image.
    EXPECT_EQ(downloader.download(texture.get(), 12, 3, OperationClip{}), nullptr);
    EXPECT_EQ(downloader.download(texture.get(), 8, 5, OperationClip{}), nullptr);
  }
}

// The clip of a 10 % overscan recovers the viewport's pixels.
TEST_F(RenderOutputComposerGLTest, ClippedReadBackReadsTheVisibleRegion) {
  // The viewport of 100 x 50 is enlarged to 110 x 55. The 5 extra rows cannot be halved evenly, so
  // 2 lie before the visible region and 3 after it; the visible rows are 2 to 51.
  const auto texture = makeTexture(110, 55, [](int x, int y) {
    const bool inside = x >= 5 && x < 105 && y >= 2 && y < 52;
    return inside ? glm::vec4(1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  });
  OperationClip clip;
  clip.isEnabled = true;
  // The clip is stored as fractions of the enlarged size: 5 / 110 and 100 / 110 scale back to
  // column 5 and width 100. These fractions are not exact in floats, yet the pixel region must
  // come out exact.
  clip.offset = {5.0f / 110.0f, 2.0f / 55.0f};
  clip.scale = {100.0f / 110.0f, 50.0f / 55.0f};
  TextureDownloader downloader;
  downloader.create();
  auto image = downloader.download(texture.get(), 8, 1, clip);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 100);
  ASSERT_EQ(image->height, 50);
  // With one channel each byte is a red value, and a single texel from the border would read 0.
  for (std::uint64_t i = 0; i < image->dataSize(); ++i) {
    ASSERT_EQ(image->data()[i], 255) << i;
  }
}

TEST_F(RenderOutputComposerGLTest, EmptyResultStoresBlackImageOfTheViewportSize) {
  FakeCompositionScene scene;
  // The second number of a target is part of its identity: {128, 3} is requested, stored and
  // looked up with the 3.
  request(scene, {{1, 0}, {256, 0}, {128, 3}}, 7);
  scene.settings.viewport.width = 33;
  scene.settings.viewport.height = 5;
  RenderOutputComposer composer;
  startOperation(composer, scene);

  struct Case {
    std::uint64_t bpp;
    shared::RenderTargetId target;
    int channels;
    quillo::cg::ImageDataType type;
    int bits;
  };
  // A depth of 0 selects 32-bit float. The channel count follows from the target: 4 for type 1,
  // and 1 for types 256 and 128.
  const Case cases[] = {
      {0, {1, 0}, 4, quillo::cg::ImageDataType::Float, 32},
      {16, {256, 0}, 1, quillo::cg::ImageDataType::Int16, 16},
      {8, {128, 3}, 1, quillo::cg::ImageDataType::Int8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    scene.settings.imageBpp = c.bpp;
    // A null buffer means there is no result, so the size comes from the viewport.
    composer.downloadAndStoreRenderComposition(nullptr, c.target);
    auto stored = m_broker.getRenderComposition(7, c.target);
    ASSERT_TRUE(stored && stored->image);
    const quillo::cg::Image& image = *stored->image;
    EXPECT_EQ(image.width, 33);
    EXPECT_EQ(image.height, 5);
    EXPECT_EQ(image.channelCount, c.channels);
    EXPECT_EQ(image.imageDataType, c.type);
    // Counts all channels together: 4 channels of 32 bits give 128.
    EXPECT_EQ(image.bitsPerPixel, c.bits * c.channels);
    ASSERT_EQ(image.dataSize(), 33u * 5u * c.channels * (c.bits / 8));
    EXPECT_EQ(stored->ticket, 7u);
    EXPECT_EQ(stored->target, c.target);
    // Every byte is 0, alpha included, so the image is fully transparent as well as black.
    for (std::uint64_t i = 0; i < image.dataSize(); ++i) {
      ASSERT_EQ(image.data()[i], 0) << i;
    }
  }
}

TEST_F(RenderOutputComposerGLTest, PlanarBeginStoresSizesAndResizesTheRenderer) {
  test::FakeCompositionRenderer renderer;
  FakeCompositionScene scene;
  scene.settings.viewport.width = 1000;
  scene.settings.viewport.height = 500;
  // 10 % on each axis turns 1000 x 500 into 1100 x 550. The renderer draws the larger size, and
  // the enabled clip later cuts the viewport out of it.
  scene.settings.viewport.overscanPercent = {10, 10};
  RenderOutputComposer composer;
  composer.setupCompositions(&renderer, nullptr, nullptr, nullptr);
  RenderOperationContext context;
  // Kind 1 makes the planar composition the current handler.
  context.kind = 1;
  context.scene = &scene;
  composer.beginRenderOperation(context);
  EXPECT_EQ(composer.getCurrentHandler(), composer.getPlanar());
  ASSERT_EQ(renderer.resizes.size(), 1u);
  EXPECT_EQ(renderer.resizes[0], std::make_pair(1100, 550));
  // The total for both sides, 1100 - 1000.
  EXPECT_EQ(composer.getOperation().overscanWidth, 100);
  EXPECT_TRUE(composer.getOperation().clip.isEnabled);
}

// Bit depths and sizes come from the client: nothing is allocated or stored for values the
// read-back cannot honour.
TEST_F(RenderOutputComposerGLTest, RefusesBitDepthsAndViewportsOutOfRange) {
  FakeCompositionScene scene;
  request(scene, {{1, 0}}, 9);
  RenderOutputComposer composer;
  startOperation(composer, scene);
  struct Case {
    std::uint64_t bpp;
    int width, height;
  };
  // The first four have unsupported depths, the others unusable sizes: zero, negative, or too
  // large. 4 * (1 << 30) is 1 << 32 texels, which no longer fits in 32 bits, and 16385 is refused
  // for its width alone although the image has a single row.
  const Case cases[] = {{1, 4, 4}, {7, 4, 4}, {12, 4, 4}, {64, 4, 4}, {8, 0, 4}, {8, -3, 4},
                        {8, 4, 1 << 30}, {32, 16385, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " " << c.width << "x" << c.height);
    scene.settings.imageBpp = c.bpp;
    scene.settings.viewport.width = c.width;
    scene.settings.viewport.height = c.height;
    composer.downloadAndStoreRenderComposition(nullptr, {1, 0});
    // All cases share ticket 9, so an image stored by one of them would make the later ones fail
    // too.
    EXPECT_EQ(m_broker.getRenderComposition(9, {1, 0}), nullptr);
  }
  for (std::uint64_t bits : {0, 8, 16, 32}) {
    EXPECT_TRUE(TextureDownloader::isSupportedBitDepth(bits));
  }
}


// A frame of a request stores the beauty result through the colour tuner, finishes the request,
// calls the renderer's hook and ends the debug-buffer selection.
TEST_F(RenderOutputComposerGLTest, PlanarFrameStoresTheRequestAndFinishesIt) {
  const auto output = makeTexture(20, 10, [](int, int) { return glm::vec4(0.5f, 0.25f, 1.0f, 1.0f); });
  // The handle borrows the texture without owning it, so the texture has to outlive the frames
  // below.
  m_renderer.output = [&](int) { return RenderBufferHandle::makeBorrowed(*output, RenderBufferType::Color); };
  FakeCompositionScene scene;
  scene.settings.viewport.width = 20;
  scene.settings.viewport.height = 10;
  scene.settings.imageBpp = 8;
  scene.settings.multiPassTargets = 1;
  FrameInfo frame;
  frame.renderMode = 3;
  frame.outputRequested = true;
  RenderOutputComposer composer;
  composer.setupCompositions(&m_renderer, &m_broker, nullptr, nullptr);

  struct Case {
    const char* name;
    std::int32_t profile;
    bool previewGamma;
    std::int32_t renderTarget;
    std::uint8_t red;
  };
  // Linear keeps 0.5 (128); the preview gamma outside the render-output target encodes sRGB (188).
  const Case cases[] = {{"linear", 2, false, 4, 128}, {"preview gamma ignored for output", 2, true, 4, 128},
                        {"preview gamma", 2, true, 1, 188}};
  std::uint64_t ticket = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene.settings.outputColorProfile = c.profile;
    scene.settings.applyPreviewGamma = c.previewGamma;
    scene.renderTarget = c.renderTarget;
    // A new ticket per case, 21 to 23, so an image from an earlier case cannot satisfy the lookup.
    request(scene, {{1, 0}}, ++ticket);
    // The counter keeps growing over the cases, so the check compares it with its value before the
    // frame.
    const int finishedBefore = m_renderer.finished;
    planarFrame(composer, scene, frame, {{1, 0}});
    const auto stored = m_broker.getRenderComposition(ticket, {1, 0});
    ASSERT_TRUE(stored && stored->image);
    EXPECT_EQ(stored->image->width, 20);
    EXPECT_EQ(stored->image->channelCount, 4);
    // 0.5 * 255 = 127.5 and 0.7354 * 255 = about 187.5 lie between two byte values, hence the
    // tolerance of 1.
    EXPECT_NEAR(stored->image->data()[0], c.red, 1);
    EXPECT_EQ(stored->image->data()[3], 255);
    EXPECT_EQ(m_broker.getCompositionStatus(ticket, {}), shared::RenderRequestBroker::statusFinished);
    EXPECT_EQ(m_renderer.finished, finishedBefore + 1);
    EXPECT_EQ(m_renderer.selected, -1);
  }
}

// Without an output the planar result is the UV test grid; the developer buffer view is not the
// final image; nothing at all leaves the debug export without a buffer.
TEST_F(RenderOutputComposerGLTest, PlanarResultBufferAndTestGrid) {
  RenderOutputComposer composer;
  composer.setupCompositions(&m_renderer, &m_broker, nullptr, nullptr);
  const Texture* grid = composer.getTestTexture();
  ASSERT_NE(grid, nullptr) << "data/UV_Grid_Lrg.jpg";
  EXPECT_EQ(grid->getWidth(), 1024);
  EXPECT_EQ(grid->getHeight(), 1024);
  EXPECT_FALSE(grid->getFormat().generateMipmaps);

  FakeCompositionScene scene;
  scene.settings.viewport.width = 20;
  scene.settings.viewport.height = 10;
  FrameInfo frame;
  frame.renderMode = 3;
  RenderOperationContext context;
  context.kind = 1;
  context.scene = &scene;
  context.frameInfo = &frame;
  composer.beginRenderOperation(context);
  // The fake renderer has been given no output yet, so the test grid takes its place and still
  // counts as the final image.
  CompositionResult result = composer.getPlanar()->getResultBuffer(composer);
  ASSERT_TRUE(result.buffer);
  EXPECT_EQ(result.buffer->getTexture(), grid);
  EXPECT_TRUE(result.isFinalImage);

  const auto output = makeTexture(20, 10, [](int, int) { return glm::vec4(1.0f); });
  m_renderer.output = [&](int) { return RenderBufferHandle::makeBorrowed(*output, RenderBufferType::Color); };
  composer.getDebugSettings().selectedFramebuffer = 3;
  frame.renderMode = 3;
  result = composer.getPlanar()->getResultBuffer(composer);
  EXPECT_EQ(result.buffer->getTexture(), output.get()) << "mode 3 shows buffer 0 whatever is selected";
  EXPECT_TRUE(result.isFinalImage);
  // The context holds a pointer to the frame, so the new mode takes effect without beginning
  // another operation. In mode 2 the selected buffer 3 is asked for instead of buffer 0.
  frame.renderMode = 2;
  result = composer.getPlanar()->getResultBuffer(composer);
  EXPECT_FALSE(result.isFinalImage);
  EXPECT_EQ(result.buffer->getTexture(), grid) << "the fake has no debug buffer 3";

  // Releasing the composer also drops the grid texture.
  composer.release();
  EXPECT_EQ(composer.getTestTexture(), nullptr);
}

// The debug export goes into a folder only the user can reach, never the working directory.
TEST_F(RenderOutputComposerGLTest, DebugExportGoesToThePrivateFolder) {
  kalvo::test::ScratchFolder scratch;
  const char* saved = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the string returned by getenv. The old
  // pointer is used afterwards just to tell "unset" from "empty".
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("TMPDIR", scratch.path().c_str(), 1);
  // 22 x 11 is the viewport of 20 x 10 with its 10 % overscan.
  const auto output = makeTexture(22, 11, [](int x, int) { return glm::vec4(float(x) / 22.0f, 0.0f, 0.0f, 1.0f); });
  m_renderer.output = [&](int) { return RenderBufferHandle::makeBorrowed(*output, RenderBufferType::Color); };
  FakeCompositionScene scene;
  scene.settings.viewport.width = 20;
  scene.settings.viewport.height = 10;
  scene.settings.viewport.overscanPercent = {10, 10};
  FrameInfo frame;
  frame.renderMode = 3;
  RenderOutputComposer composer;
  composer.setupCompositions(&m_renderer, &m_broker, nullptr, nullptr);
  // A file of that name may already lie in the working directory, so the test requires that its
  // presence does not change, not that it is absent.
  const auto before = std::filesystem::exists("test.exr");
  // No target is handed over and no request is active; the frame runs for the file export alone.
  planarFrame(composer, scene, frame, {}, true);
  // The environment belongs to the whole process, so it is restored right after the frame, before
  // any check.
  if (saved != nullptr) {
    setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  const std::filesystem::path expected = scratch.path() / "debug-export" / "test.exr";
  EXPECT_EQ(composer.getPlanar()->getLastExportPath(), expected.string());
  EXPECT_TRUE(std::filesystem::is_regular_file(expected));
  // The folder must give its owner full access and nobody else any. The mask drops the special
  // bits such as sticky, which are not part of this rule.
  const auto permissions = std::filesystem::status(scratch.path() / "debug-export").permissions();
  EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  EXPECT_EQ(std::filesystem::exists("test.exr"), before);
}

}  // namespace
}  // namespace pryden
