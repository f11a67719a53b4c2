#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
// 1280 x 720 files by refcompare (tests/fidelity/data/README.md): linear MAE 0.0283, bias -3.01 %
// (RMSE 0.103). The test measures it again from the committed copies.
constexpr double kRasteriserMae = 0.0283;
constexpr double kRasteriserBias = -0.0301;
// What Kalvo reaches at this size with 4 samples: MAE 0.0420, bias -3.58 % (RMSE 1.58)
// (at 1280 x 720 with 16 samples: 0.0313 and -5.27 % against 0.0291 and -3.01 %). Each light alone
// lights open ground as its analytic radiance says (the sun and the point lights within 0.2 % in
// the middle of their lit ground); what is missing is what the frame does not compute or computes
// otherwise than the path tracer: light bounced between surfaces (objects lit from the bright
// ground, the glowing sphere's light on its neighbours), reflections of what the screen does not
// hold (the metals show the ambient colour there), Schlick's Fresnel term where the path tracer
// takes the dielectric's own (the ground's highlights of the point lights are a fifth dimmer), and
// the sun's 3 degree disc, which the light record does not carry (hard-edged shadows). Until Kalvo
// reaches the rasteriser the bar is what it reaches now, so a change that moves it further from the
// reference fails; one that brings it closer lowers these figures, down to the rasteriser's (and a
// bias within the rasteriser's either way). The margin covers rounding only (llvmpipe renders the
// same frame on every run). Before the screen-edge fade of reflections was read as a border band
// (it had faded every reflection beyond a fifth of the way from the centre to the edge, and the
// metals there showed the ambient colour) it was 0.0445 and -4.65 %, and 0.0419 and -3.69 % while
// ground-truth AO darkened open ground (it clamped each pixel's estimate before the average that
// makes it the visibility): open ground's ambient light is a little brighter now, also on the far
// ground, which Schlick's Fresnel term already shows brighter than the path tracer.
constexpr double kKalvoMae = 0.0420;
constexpr double kKalvoBias = -0.0358;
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

// RGBA rows of the frame (its linear output or its material ids), top row first, as the reference
// files hold them.
LinearImage linearImage(const OfflineFrame& frame, const std::vector<float>& rgba) {
  LinearImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.rgb.reserve(static_cast<std::size_t>(frame.width * frame.height * 3));
  for (int y = frame.height - 1; y >= 0; --y) {
    for (int x = 0; x < frame.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + x) * 4;
      image.rgb.insert(image.rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    }
  }
  return image;
}

// The example scene with its own settings (tone mapping off: fidelity is judged on linear values)
// through the renderer's whole frame at 320 x 180 with 4 samples, against the path-traced reference
// box-downsampled to that size; the figures of each material (the frame's material-id export, each
// material's id colour) are printed beside the whole image's, so a failure says where it lies.
TEST_F(ExampleSceneFidelityGLTest, TheExampleSceneStaysAsCloseToThePathTracedReferenceAsItGets) {
  const LinearImage reference = read("pathtraced_2048spp-320x180.exr");
  const LinearImage rasteriser = read("rasteriser_16spp-320x180.exr");
  ASSERT_EQ(reference.width, kWidth);
  ASSERT_EQ(reference.height, kHeight);
  const std::optional<ComparisonFigures> bar = kalvo::refcompare::compareImages(rasteriser, reference);
  ASSERT_TRUE(bar);
  EXPECT_NEAR(bar->meanAbsoluteError[3], kRasteriserMae, 5e-4) << "the committed copies are not the ones described";
  EXPECT_NEAR(bar->meanBias[3], kRasteriserBias, 5e-4) << "the committed copies are not the ones described";

  OfflineFrameRequest request;
  request.sceneFolder = (m_root / "data/scenes/anchor").string();
  request.width = kWidth;
  request.height = kHeight;
  request.samples = kSamples;
  request.withMaterialIds = true;
  const std::optional<OfflineFrame> frame = renderOfflineFrame(request);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->unavailableSteps.empty());
  const LinearImage image = linearImage(*frame, frame->rgba);
  const std::optional<ComparisonFigures> figures = kalvo::refcompare::compareImages(image, reference);
  ASSERT_TRUE(figures);
  const double mae = figures->meanAbsoluteError[3];
  const double bias = figures->meanBias[3];
  RecordProperty("MAE", std::to_string(mae));
  RecordProperty("bias", std::to_string(bias));
  RecordProperty("rasteriser MAE", std::to_string(bar->meanAbsoluteError[3]));
  std::cout << "Kalvo against the reference at " << kWidth << " x " << kHeight << ":\n"
            << kalvo::refcompare::formatFigures(*figures) << "the rasteriser:\n"
            << kalvo::refcompare::formatFigures(*bar);

  // Every pixel of the material-id image is a material's colour or the background's black.
  ASSERT_EQ(frame->materialIds.size(), frame->rgba.size());
  std::vector<kalvo::refcompare::RegionLabel> labels = {{{0.0f, 0.0f, 0.0f}, "(no object)"}};
  for (const auto& material : frame->materialColours) {
    labels.push_back({material.colour, material.name});
  }
  EXPECT_EQ(labels.size(), 10u) << "the example scene's nine materials and the background";
  const auto regions = kalvo::refcompare::compareRegions(image, reference, linearImage(*frame, frame->materialIds), labels);
  ASSERT_TRUE(regions);
  std::cout << "by material:\n" << kalvo::refcompare::formatRegionTable(*regions);
  for (const auto& region : *regions) {
    EXPECT_FALSE(region.label.empty()) << region.figures.pixelCount << " pixels of no material's colour";
  }

  EXPECT_LE(mae, std::max(kKalvoMae, kRasteriserMae) + kMargin);
  EXPECT_GE(bias, std::min(kKalvoBias, -std::abs(kRasteriserBias)) - kMargin);
  EXPECT_LE(bias, std::abs(kRasteriserBias) + kMargin);
}

}  // namespace
}  // namespace pryden
