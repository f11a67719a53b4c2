#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ImageComparison.h"
#include "base/data/Folders.h"
#include "engine/OfflineFrame.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsRegistry.h"
#include "scenemodel/VersionInformation.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

using kalvo::refcompare::ComparisonFigures;
using kalvo::refcompare::LinearImage;

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kSamples = 4;

// The rasteriser's own error against the reference at this size, both box-downsampled from their
// 1280 x 720 files by refcompare (tests/fidelity/data/README.md): linear MAE 0.0290, bias -2.50 %
// (RMSE 0.126). The test measures it again from the committed copies.
constexpr double kRasteriserMae = 0.0290;
// What Kalvo reaches at this size with 4 samples: MAE 0.0482, bias -5.73 % (RMSE 1.64), 0.019 and
// 3.2 points behind the rasteriser (at 1280 x 720 with 16 samples: 0.0387 and -7.38 % against
// 0.0305 and -2.50 %). Each light alone lights open ground as its analytic radiance says (within
// 1 %; 4 % where the floor also reflects a lit object); what is missing is what the records do not
// carry or the frame does not compute: the point lights are spheres of 30 cm in the path tracer,
// whose reflections in the mirror cube, the chrome and gold spheres and the glossy floor are bright
// discs where Kalvo's punctual lights leave dots (the pixels above 10 hold 0.0069 of Kalvo's MAE at
// 1280 x 720, 0.0031 of the rasteriser's), light bounced between surfaces, and the floor the metal
// cubes' reflection rays meet beyond the bottom of the view or behind other objects (see
// README.md). Until Kalvo reaches the rasteriser the bar is what it reaches now, so a change that
// moves it further from the reference fails; one that brings it closer lowers these figures, down
// to the rasteriser's. The margin covers rounding only (llvmpipe renders the same frame on every
// run). The bias was -5.54 % while the reflections of every sample after the first marched the
// first sample's depth pyramid against their own jittered depth: hits one jitter off, which lit
// the mirror cube's faces 13 % brighter in 4 samples than the same frame shows in one (where the
// rays pass behind the green cube, whose floor the screen does not hold). Each sample now marches
// its own depth, and the 4-sample frame keeps the 1-sample frame's mean.
constexpr double kKalvoMae = 0.0482;
constexpr double kKalvoBias = -0.0573;
constexpr double kMargin = 0.0005;

class ExampleSceneFidelityGLTest : public kalvo::test::GlTestContext {
protected:
  void SetUp() override {
    GlTestContext::SetUp();
    const char* root = std::getenv("KALVO_TEST_DATA");
    ASSERT_NE(root, nullptr) << "KALVO_TEST_DATA names the source tree";
    m_root = root;
    quillo::data::setDataRoot(m_root);
    SettingsRegistry::instance().reset();
    SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation(), 3);
  }
  void TearDown() override {
    SettingsRegistry::instance().reset();
    quillo::data::setDataRoot(std::nullopt);
    GlTestContext::TearDown();
  }

  LinearImage read(const std::string& name) const {
    std::string error;
    LinearImage image = kalvo::refcompare::readLinearImage((m_root / "tests/fidelity/data" / name).string(), &error);
    EXPECT_FALSE(image.isEmpty()) << error;
    return image;
  }

  std::filesystem::path m_root;
};

// The frame's linear output, top row first, as the reference files hold it.
LinearImage linearImage(const OfflineFrame& frame) {
  LinearImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.rgb.reserve(static_cast<std::size_t>(frame.width * frame.height * 3));
  for (int y = frame.height - 1; y >= 0; --y) {
    for (int x = 0; x < frame.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + x) * 4;
      image.rgb.insert(image.rgb.end(), {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]});
    }
  }
  return image;
}

// The example scene with its own settings (tone mapping off: fidelity is judged on linear values)
// through the renderer's whole frame at 320 x 180 with 4 samples, against the path-traced reference
// box-downsampled to that size.
TEST_F(ExampleSceneFidelityGLTest, TheExampleSceneStaysAsCloseToThePathTracedReferenceAsItGets) {
  const LinearImage reference = read("pathtraced_512spp-320x180.exr");
  const LinearImage rasteriser = read("rasteriser_16spp-320x180.exr");
  ASSERT_EQ(reference.width, kWidth);
  ASSERT_EQ(reference.height, kHeight);
  const std::optional<ComparisonFigures> bar = kalvo::refcompare::compareImages(rasteriser, reference);
  ASSERT_TRUE(bar);
  EXPECT_NEAR(bar->meanAbsoluteError[3], kRasteriserMae, 5e-4) << "the committed copies are not the ones described";

  OfflineFrameRequest request;
  request.sceneFolder = (m_root / "data/scenes/anchor").string();
  request.width = kWidth;
  request.height = kHeight;
  request.samples = kSamples;
  const std::optional<OfflineFrame> frame = renderOfflineFrame(request);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->unavailableSteps.empty());
  const std::optional<ComparisonFigures> figures = kalvo::refcompare::compareImages(linearImage(*frame), reference);
  ASSERT_TRUE(figures);
  const double mae = figures->meanAbsoluteError[3];
  const double bias = figures->meanBias[3];
  RecordProperty("MAE", std::to_string(mae));
  RecordProperty("bias", std::to_string(bias));
  RecordProperty("rasteriser MAE", std::to_string(bar->meanAbsoluteError[3]));
  std::cout << "Kalvo against the reference at " << kWidth << " x " << kHeight << ":\n"
            << kalvo::refcompare::formatFigures(*figures) << "the rasteriser:\n"
            << kalvo::refcompare::formatFigures(*bar);
  EXPECT_LE(mae, std::max(kKalvoMae, kRasteriserMae) + kMargin);
  EXPECT_GE(bias, std::min(kKalvoBias, -0.05) - kMargin);
  EXPECT_LE(bias, 0.05);
}

}  // namespace
}  // namespace pryden
