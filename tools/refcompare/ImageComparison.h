#pragma once

// Linear RGB images compared with a reference: read from EXR, HDR or PNG through OpenImageIO,
// box-downsampled by a whole factor, and summed up as mean absolute error, root mean square error
// and mean bias per channel and over all three, for the whole image or per region of a region image
// (a mask, or the renderer's material-id image). Used by the refcompare tool and by the test that
// measures the example scene against its path-traced reference.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kalvo::refcompare {

// Three floats per pixel, top row first. 8-bit files are decoded from sRGB, float files taken as
// they are (scene-referred linear values).
struct LinearImage {
  int width = 0;
  int height = 0;
  std::vector<float> rgb;

  bool isEmpty() const { return width <= 0 || height <= 0; }
  float at(int x, int y, int channel) const {
    return rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3 +
               static_cast<std::size_t>(channel)];
  }
};

// Figures of an image against a reference of the same size. Channel 3 of each array is the
// figure over all three channels. The bias is relative: (mean of the image - mean of the
// reference) / mean of the reference (0 when the reference's mean is 0).
struct ComparisonFigures {
  std::array<double, 4> meanAbsoluteError{};
  std::array<double, 4> rootMeanSquareError{};
  std::array<double, 4> meanBias{};
  std::array<double, 4> imageMean{};
  std::array<double, 4> referenceMean{};
  std::size_t pixelCount = 0;
};

// The image's pixels as linear RGB (alpha dropped, grey repeated). Empty with `error` set when the
// file cannot be read.
LinearImage readLinearImage(const std::string& path, std::string* error = nullptr);

// Writes linear RGB values (EXR keeps them as half floats, signed; 8-bit formats get the sRGB
// curve over [0, 1]). False with `error` set on failure.
bool writeLinearImage(const std::string& path, const LinearImage& image, std::string* error = nullptr);

// The mean of each factor x factor block; the image's size must be a whole multiple of the new
// one. Empty when it is not.
LinearImage boxDownsample(const LinearImage& image, int width, int height);

// Every value clamped to [0, 1], what a display shows of the image (non-finite values become 0).
LinearImage clipped(const LinearImage& image);

// Non-finite values count as 0, in the image and in the reference alike. No value when the sizes
// differ or an image is empty.
std::optional<ComparisonFigures> compareImages(const LinearImage& image, const LinearImage& reference);

// image - reference per channel; empty when the sizes differ.
LinearImage signedDifference(const LinearImage& image, const LinearImage& reference);

// One line per figure, as the tool prints them.
std::string formatFigures(const ComparisonFigures& figures);

// A name for the pixels of one colour of a region image, e.g. a material's colour in the
// material-id image.
struct RegionLabel {
  std::array<float, 3> colour{};
  std::string name;
};

// The figures of the pixels of one colour of a region image.
struct RegionFigures {
  std::array<float, 3> colour{};
  std::string label;  // the first label within 1e-3 of the colour in every channel; empty for none
  ComparisonFigures figures;
  double shareOfPixels = 0.0;
  // The region's part of the whole image's absolute error (summed over RGB); 0 when there is none.
  double shareOfError = 0.0;
};

// One region per distinct colour of `regions` (the image's size; a mask gives two), largest share
// of the error first (ties: more pixels first). No value when the sizes differ or an image is empty.
std::optional<std::vector<RegionFigures>> compareRegions(const LinearImage& image, const LinearImage& reference,
                                                         const LinearImage& regions,
                                                         const std::vector<RegionLabel>& labels = {});

// Labels from a text file of lines "<r> <g> <b> <name>" (the region image's linear values; the name
// runs to the end of the line). Blank lines and lines starting with '#' are skipped. No value with
// `error` set when the file cannot be read or a line is malformed (its number named).
std::optional<std::vector<RegionLabel>> readRegionLabels(const std::string& path, std::string* error = nullptr);

// One row per region: its label (or colour), pixels, shares, MAE, RMSE, bias and means over RGB.
std::string formatRegionTable(const std::vector<RegionFigures>& regions);

}  // namespace kalvo::refcompare
