#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cg/Image.h"
#include "base/imageio/IImageLoader.h"
#include "base/imageio/OpenImageLoader.h"
#include "engine/OfflineFrame.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsRegistry.h"
#include "renderer/core/RenderSceneLoading.h"
#include "scenemodel/VersionInformation.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 90;
// Written again instead of compared when KALVO_UPDATE_GOLDEN is set (then look at it).
constexpr const char* kGolden = "tests/engine/golden/anchor-160x90.png";

class ExampleSceneGoldenGLTest : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    SettingsRegistry::instance().reset();
    SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation(), 3);
  }
  void TearDown() override {
    SettingsRegistry::instance().reset();
    SourceDataGLTest::TearDown();
  }
};

// The bundled example scene with its own settings, rendered by the whole frame as the offline
// render and the fidelity test drive it (two frames, as the window shows it once the temporal
// filters have a history): a change of any step shows up as a changed picture.
TEST_F(ExampleSceneGoldenGLTest, ExampleSceneMatchesTheGoldenImage) {
  const std::filesystem::path root(std::getenv("KALVO_TEST_DATA"));
  OfflineFrameRequest request;
  request.sceneFolder = (root / "data/scenes/anchor").string();
  request.width = kWidth;
  request.height = kHeight;
  request.isLinear = false;
  const std::optional<OfflineFrame> frame = renderOfflineFrame(request);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->unavailableSteps.empty());
  ASSERT_EQ(frame->width, kWidth);
  ASSERT_EQ(frame->height, kHeight);
  const std::vector<std::uint8_t> pixels = encodeRgba8(frame->rgba, true);
  const int width = frame->width;
  const int height = frame->height;

  const auto golden = root / kGolden;
  if (std::getenv("KALVO_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(golden.parent_path());
    ASSERT_TRUE(quillo::imageio::OpenImageLoader::saveImage(golden.string(), pixels.data(), width, height, 4, false,
                                                            false, true));
    GTEST_SKIP() << "wrote " << golden;
  }
  quillo::cg::Image image;
  quillo::imageio::OpenImageLoader loader;
  ASSERT_TRUE(loader.loadImage(golden.string(), image, quillo::imageio::loadFlipVertically, true)) << golden;
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);
  ASSERT_EQ(image.channelCount, 4);
  ASSERT_EQ(image.dataSize(), pixels.size());
  // llvmpipe renders the same picture on every run; the tolerance only absorbs rounding of the
  // sRGB encoding and of the float reductions: at most 3 levels per channel, 0.25 on average.
  int maxDifference = 0;
  double sum = 0.0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const int difference = std::abs(static_cast<int>(pixels[i]) - static_cast<int>(image.data()[i]));
    maxDifference = std::max(maxDifference, difference);
    sum += difference;
  }
  EXPECT_LE(maxDifference, 3);
  EXPECT_LE(sum / static_cast<double>(pixels.size()), 0.25);
}

}  // namespace
}  // namespace pryden
