#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ImageComparison.h"

namespace {

using kalvo::refcompare::LinearImage;

LinearImage image(int width, int height, std::vector<float> rgb) {
  LinearImage result;
  result.width = width;
  result.height = height;
  result.rgb = std::move(rgb);
  return result;
}

// The figures the fidelity test and the measurements of the example scene rest on, worked out by
// hand for two pixels: differences (+0.5, 0, -0.25) and (+0.25, +0.5, 0) against a reference whose
// channel means are 0.5, 0.5 and 0.25.
TEST(ImageComparison, FiguresPerChannelAndOverAllThree) {
  const LinearImage reference = image(2, 1, {0.5f, 0.25f, 0.5f, 0.5f, 0.75f, 0.0f});
  const LinearImage rendered = image(2, 1, {1.0f, 0.25f, 0.25f, 0.75f, 1.25f, 0.0f});
  const auto figures = kalvo::refcompare::compareImages(rendered, reference);
  ASSERT_TRUE(figures);
  EXPECT_EQ(figures->pixelCount, 2u);
  const double mae[4] = {0.375, 0.25, 0.125, 0.25};
  const double rmse[4] = {std::sqrt(0.3125 / 2.0), std::sqrt(0.25 / 2.0), std::sqrt(0.0625 / 2.0),
                          std::sqrt(0.625 / 6.0)};
  // (image mean - reference mean) / reference mean: 0.875 / 0.5, 0.75 / 0.5, 0.125 / 0.25, 1.75 / 1.25.
  const double bias[4] = {0.75, 0.5, -0.5, 0.4};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_NEAR(figures->meanAbsoluteError[c], mae[c], 1e-9);
    EXPECT_NEAR(figures->rootMeanSquareError[c], rmse[c], 1e-9);
    EXPECT_NEAR(figures->meanBias[c], bias[c], 1e-9);
  }
  EXPECT_NEAR(figures->referenceMean[3], 2.5 / 6.0, 1e-9);
}

// A value the renderer or the reference got wrong (NaN, infinity) counts as 0, so one bad pixel
// shows as its error and does not turn every figure into NaN.
TEST(ImageComparison, NonFiniteValuesCountAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const LinearImage reference = image(1, 1, {0.5f, 0.5f, 0.5f});
  const auto figures = kalvo::refcompare::compareImages(image(1, 1, {nan, inf, 0.5f}), reference);
  ASSERT_TRUE(figures);
  EXPECT_NEAR(figures->meanAbsoluteError[3], 1.0 / 3.0, 1e-9);
  EXPECT_NEAR(figures->meanBias[3], -2.0 / 3.0, 1e-9);
}

TEST(ImageComparison, ImagesOfDifferentSizesOrEmptyAreNotCompared) {
  const LinearImage one = image(1, 1, {0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(kalvo::refcompare::compareImages(one, image(2, 1, std::vector<float>(6, 0.0f))));
  EXPECT_FALSE(kalvo::refcompare::compareImages(LinearImage{}, LinearImage{}));
  EXPECT_TRUE(kalvo::refcompare::signedDifference(one, image(1, 2, std::vector<float>(6, 0.0f))).isEmpty());
}

// Box downsampling by a whole factor takes the mean of each block, as the reference copies of the
// fidelity test were made; a size that is not a whole fraction of the image, or a different factor
// per axis, gives nothing rather than a resampled image.
TEST(ImageComparison, BoxDownsamplingTakesTheMeanOfEachBlock) {
  // 4 x 2, red channel 0..7 row by row, green 1, blue 0.
  LinearImage source;
  source.width = 4;
  source.height = 2;
  for (int i = 0; i < 8; ++i) {
    source.rgb.insert(source.rgb.end(), {static_cast<float>(i), 1.0f, 0.0f});
  }
  const LinearImage half = kalvo::refcompare::boxDownsample(source, 2, 1);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  EXPECT_FLOAT_EQ(half.at(0, 0, 0), (0.0f + 1.0f + 4.0f + 5.0f) / 4.0f);
  EXPECT_FLOAT_EQ(half.at(1, 0, 0), (2.0f + 3.0f + 6.0f + 7.0f) / 4.0f);
  EXPECT_FLOAT_EQ(half.at(1, 0, 1), 1.0f);
  EXPECT_TRUE(kalvo::refcompare::boxDownsample(source, 3, 1).isEmpty());
  EXPECT_TRUE(kalvo::refcompare::boxDownsample(source, 2, 2).isEmpty());
  EXPECT_TRUE(kalvo::refcompare::boxDownsample(source, 0, 0).isEmpty());
}

// The difference image keeps its sign through an EXR file, and a PNG reads back through the sRGB
// curve as the linear values written (to 8-bit precision), clipped to [0, 1].
TEST(ImageComparison, FilesKeepTheLinearValuesTheyWereWrittenWith) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kalvo-imagecomparison-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const LinearImage difference =
      kalvo::refcompare::signedDifference(image(2, 1, {0.25f, 2.0f, 0.5f, 0.0f, 0.5f, 1.0f}),
                                          image(2, 1, {0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f}));
  std::string error;
  const std::string exr = (folder / "difference.exr").string();
  ASSERT_TRUE(kalvo::refcompare::writeLinearImage(exr, difference, &error)) << error;
  const LinearImage exrBack = kalvo::refcompare::readLinearImage(exr, &error);
  ASSERT_EQ(exrBack.width, 2) << error;
  EXPECT_FLOAT_EQ(exrBack.at(0, 0, 0), -0.25f);
  EXPECT_FLOAT_EQ(exrBack.at(0, 0, 1), 1.5f);
  EXPECT_FLOAT_EQ(exrBack.at(1, 0, 1), 0.5f);
  EXPECT_FLOAT_EQ(exrBack.at(1, 0, 2), 1.0f);

  const std::string png = (folder / "difference.png").string();
  ASSERT_TRUE(kalvo::refcompare::writeLinearImage(png, difference, &error)) << error;
  const LinearImage pngBack = kalvo::refcompare::readLinearImage(png, &error);
  ASSERT_EQ(pngBack.width, 2) << error;
  EXPECT_FLOAT_EQ(pngBack.at(0, 0, 0), 0.0f);
  EXPECT_FLOAT_EQ(pngBack.at(0, 0, 1), 1.0f);
  EXPECT_NEAR(pngBack.at(1, 0, 1), 0.5f, 0.004f);
  EXPECT_NEAR(pngBack.at(1, 0, 2), 1.0f, 1e-6);

  EXPECT_TRUE(kalvo::refcompare::readLinearImage((folder / "missing.exr").string(), &error).isEmpty());
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(folder);
}

// A material-id image of three colours over a 4 x 2 fixture, the figures of each region worked out
// by hand: the ground (4 pixels, each 0.1 too dark in every channel), the gold (2 pixels, one exact
// and one 0.4 too bright in red) and the sky (2 exact pixels). Regions come largest share of the
// error first, labels name the colours they match within 1e-3 (a half-float file's rounding), and
// a colour without a label is shown by its value; a region image of another size is refused.
TEST(ImageComparison, RegionsOfAMaterialIdImageHaveTheirOwnFigures) {
  const std::vector<float> ground = {1.0f, 0.25f, 0.0f};
  const std::vector<float> gold = {0.1313f, 0.3918f, 0.8f};
  const std::vector<float> sky = {0.0f, 0.0f, 0.0f};
  LinearImage regions = image(4, 2, {});
  for (const auto* colour : {&ground, &ground, &gold, &sky, &ground, &ground, &gold, &sky}) {
    regions.rgb.insert(regions.rgb.end(), colour->begin(), colour->end());
  }
  const LinearImage reference = image(4, 2, {0.5f, 0.5f, 0.5f, 0.3f, 0.3f, 0.3f, 0.2f, 0.4f, 0.6f, 1.0f, 1.0f, 1.0f,
                                             0.5f, 0.5f, 0.5f, 0.3f, 0.3f, 0.3f, 0.6f, 0.4f, 0.2f, 1.0f, 1.0f, 1.0f});
  const LinearImage rendered = image(4, 2, {0.4f, 0.4f, 0.4f, 0.2f, 0.2f, 0.2f, 0.2f, 0.4f, 0.6f, 1.0f, 1.0f, 1.0f,
                                            0.4f, 0.4f, 0.4f, 0.2f, 0.2f, 0.2f, 1.0f, 0.4f, 0.2f, 1.0f, 1.0f, 1.0f});
  const std::vector<kalvo::refcompare::RegionLabel> labels = {{{1.0f, 0.25f, 0.0f}, "ground"},
                                                                {{0.1315f, 0.3920f, 0.7995f}, "gold_metal"}};
  const auto table = kalvo::refcompare::compareRegions(rendered, reference, regions, labels);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 3u);
  // Absolute error: ground 4 x 0.3 = 1.2, gold 0.4, sky 0, of 1.6 in all.
  const auto& [groundRow, goldRow, skyRow] = std::tie((*table)[0], (*table)[1], (*table)[2]);
  EXPECT_EQ(groundRow.label, "ground");
  EXPECT_EQ(groundRow.figures.pixelCount, 4u);
  EXPECT_NEAR(groundRow.shareOfPixels, 0.5, 1e-9);
  EXPECT_NEAR(groundRow.shareOfError, 0.75, 1e-6);
  EXPECT_NEAR(groundRow.figures.meanAbsoluteError[3], 0.1, 1e-6);
  // Means 0.3 against 0.4.
  EXPECT_NEAR(groundRow.figures.meanBias[3], -0.25, 1e-6);
  EXPECT_EQ(goldRow.label, "gold_metal");
  EXPECT_NEAR(goldRow.shareOfError, 0.25, 1e-6);
  EXPECT_NEAR(goldRow.figures.meanAbsoluteError[0], 0.2, 1e-6);
  EXPECT_NEAR(goldRow.figures.meanAbsoluteError[3], 0.4 / 6.0, 1e-6);
  EXPECT_NEAR(goldRow.figures.rootMeanSquareError[0], std::sqrt(0.16 / 2.0), 1e-6);
  // Means 2.8 / 6 against 2.4 / 6.
  EXPECT_NEAR(goldRow.figures.meanBias[3], 1.0 / 6.0, 1e-6);
  EXPECT_TRUE(skyRow.label.empty());
  EXPECT_EQ(skyRow.figures.pixelCount, 2u);
  EXPECT_EQ(skyRow.shareOfError, 0.0);
  const std::string text = kalvo::refcompare::formatRegionTable(*table);
  EXPECT_NE(text.find("gold_metal"), std::string::npos) << text;
  EXPECT_NE(text.find("(0, 0, 0)"), std::string::npos) << text;

  EXPECT_FALSE(kalvo::refcompare::compareRegions(rendered, reference, image(2, 1, std::vector<float>(6, 0.0f))));
}

// Region labels come from lines "<r> <g> <b> <name>", names with spaces kept whole, comments and
// blank lines skipped; a malformed line refuses the file and names its number.
TEST(ImageComparison, RegionLabelsAreReadFromLinesOfColourAndName) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kalvo-regionlabels-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string good = (folder / "good.txt").string();
  std::ofstream(good) << "# material colours\n1 0.25 0 ground\n\n0.5 0.5 0.5 brushed copper\r\n";
  std::string error;
  const auto labels = kalvo::refcompare::readRegionLabels(good, &error);
  ASSERT_TRUE(labels) << error;
  ASSERT_EQ(labels->size(), 2u);
  EXPECT_EQ((*labels)[0].name, "ground");
  EXPECT_FLOAT_EQ((*labels)[0].colour[1], 0.25f);
  EXPECT_EQ((*labels)[1].name, "brushed copper");

  const std::string bad = (folder / "bad.txt").string();
  std::ofstream(bad) << "1 0.25 0 ground\n0.5 gold\n";
  EXPECT_FALSE(kalvo::refcompare::readRegionLabels(bad, &error));
  EXPECT_EQ(error, bad + " line 2 is not \"<r> <g> <b> <name>\"");
  EXPECT_FALSE(kalvo::refcompare::readRegionLabels((folder / "missing.txt").string(), &error));
  EXPECT_EQ(error, "cannot open " + (folder / "missing.txt").string());
  std::filesystem::remove_all(folder);
}

}  // namespace
