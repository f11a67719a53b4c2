/*
 * Loads images as linear RGB floats and measures how far one departs from a reference, over the
 * whole frame or separately for each colour of a region image. Comparison demands equal sizes,
 * which boxDownsample can provide for a larger render. The regional path sorts pixels into groups
 * and sends each group through the whole-image comparison, so both report the same figures. NaN
 * and infinite samples count as zero in the measurements. Failures come back as an empty image, an
 * empty optional or false, and file functions also explain them through an optional error string.
 */
#include "ImageComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/strutil.h>

namespace kalvo::refcompare {

namespace {

// Piecewise sRGB curve, straight near black and a power above it: 0.02 gives 0.02 / 12.92 =
// 0.00155, and 0.5 gives about 0.214.
float decodeSrgb(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float encodeSrgb(float c) {
  // The finite test has to come first, because clamp would let a NaN through. Infinity therefore
  // becomes black, not white.
  c = std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f;
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// A single NaN would turn a whole sum into NaN, so samples pass through here before they are added
// up.
float finiteOrZero(float value) {
  return std::isfinite(value) ? value : 0.0f;
}

// Callers that do not want the text may pass null.
void setError(std::string* error, const std::string& text) {
  if (error != nullptr) {
    *error = text;
  }
}

// EXR and Radiance HDR files keep linear values; any other format gets display-encoded bytes.
bool isFloatFormat(const std::string& path) {
  const std::string extension = OIIO::Filesystem::extension(path, false);
  return OIIO::Strutil::iequals(extension, "exr") || OIIO::Strutil::iequals(extension, "hdr");
}

// Reading decides by the stored sample type, whereas writing decides by file extension. A float
// TIFF is thus taken as linear, and a 16-bit integer PNG as sRGB.
bool isFloatFile(const OIIO::ImageSpec& spec) {
  const auto base = spec.format.basetype;
  return base == OIIO::TypeDesc::HALF || base == OIIO::TypeDesc::FLOAT || base == OIIO::TypeDesc::DOUBLE;
}

}  // namespace

LinearImage readLinearImage(const std::string& path, std::string* error) {
  auto input = OIIO::ImageInput::open(path);
  if (!input) {
    setError(error, "cannot open " + path + ": " + OIIO::geterror());
    return {};
  }
  // This reference belongs to the open input, so everything taken from it is read before the input
  // goes away.
  const OIIO::ImageSpec& spec = input->spec();
  const int channels = spec.nchannels;
  if (spec.width <= 0 || spec.height <= 0 || channels <= 0) {
    setError(error, path + " has no pixels");
    return {};
  }
  std::vector<float> pixels(static_cast<std::size_t>(spec.width) * static_cast<std::size_t>(spec.height) *
                            static_cast<std::size_t>(channels));
  // Asking for FLOAT makes the library scale integer samples to 0..1, the range decodeSrgb
  // expects: a byte of 255 arrives as 1.0.
  if (!input->read_image(0, 0, 0, channels, OIIO::TypeDesc::FLOAT, pixels.data())) {
    setError(error, "cannot read " + path + ": " + input->geterror());
    return {};
  }
  const bool isLinear = isFloatFile(spec);
  LinearImage image;
  image.width = spec.width;
  image.height = spec.height;
  image.rgb.resize(static_cast<std::size_t>(spec.width) * static_cast<std::size_t>(spec.height) * 3);
  const std::size_t pixelCount = image.rgb.size() / 3;
  for (std::size_t p = 0; p < pixelCount; ++p) {
    for (int c = 0; c < 3; ++c) {
      // Clamping the channel index repeats a single grey channel into red, green and blue. With
      // four channels the index stops at 2, so alpha is not copied.
      const float value = pixels[p * static_cast<std::size_t>(channels) + static_cast<std::size_t>(std::min(c, channels - 1))];
      image.rgb[p * 3 + static_cast<std::size_t>(c)] = isLinear ? value : decodeSrgb(value);
    }
  }
  input->close();
  return image;
}

bool writeLinearImage(const std::string& path, const LinearImage& image, std::string* error) {
  if (image.isEmpty()) {
    setError(error, "no pixels to write to " + path);
    return false;
  }
  auto output = OIIO::ImageOutput::create(path);
  if (!output) {
    setError(error, "cannot write " + path + ": " + OIIO::geterror());
    return false;
  }
  const bool isFloat = isFloatFormat(path);
  OIIO::ImageSpec spec(image.width, image.height, 3, isFloat ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::UINT8);
  if (isFloat) {
    spec.attribute("compression", "zip");
  }
  // Encoding works on a copy, which leaves the caller's linear values untouched.
  std::vector<float> pixels = image.rgb;
  if (!isFloat) {
    for (float& value : pixels) {
      value = encodeSrgb(value);
    }
  }
  // The calls run left to right and stop at the first failure. Closing counts as well, since a
  // file may only be completed at that point.
  if (!output->open(path, spec) || !output->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) || !output->close()) {
    setError(error, "cannot write " + path + ": " + output->geterror());
    return false;
  }
  return true;
}

// Averages square blocks of pixels. The target must divide the source by the same whole factor
// both ways: 1920 x 1080 to 960 x 540 works with factor 2, while 960 x 270 would need 2 and 4 and
// returns an empty image.
LinearImage boxDownsample(const LinearImage& image, int width, int height) {
  if (image.isEmpty() || width <= 0 || height <= 0 || image.width % width != 0 || image.height % height != 0 ||
      image.width / width != image.height / height) {
    return {};
  }
  const int factor = image.width / width;
  LinearImage result;
  result.width = width;
  result.height = height;
  result.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0.0f);
  const double weight = 1.0 / (static_cast<double>(factor) * factor);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        double sum = 0.0;
        for (int j = 0; j < factor; ++j) {
          for (int i = 0; i < factor; ++i) {
            // A non-finite sample adds nothing but still counts in the weight: a 2 x 2 block of 1,
            // 1, 1 and NaN averages to 0.75.
            sum += finiteOrZero(image.at(x * factor + i, y * factor + j, c));
          }
        }
        result.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3 +
                   static_cast<std::size_t>(c)] = static_cast<float>(sum * weight);
      }
    }
  }
  return result;
}

// Limits a copy to the displayable range: 7.5 becomes 1, and an infinite value becomes 0 because
// finiteOrZero runs before the clamp.
LinearImage clipped(const LinearImage& image) {
  LinearImage result = image;
  for (float& value : result.rgb) {
    value = std::clamp(finiteOrZero(value), 0.0f, 1.0f);
  }
  return result;
}

// Entries 0 to 2 of each figure are red, green and blue, and entry 3 pools all three. Gives
// nothing when the image is empty or the sizes differ, so n below is at least 1.
std::optional<ComparisonFigures> compareImages(const LinearImage& image, const LinearImage& reference) {
  if (image.isEmpty() || image.width != reference.width || image.height != reference.height) {
    return std::nullopt;
  }
  ComparisonFigures figures;
  figures.pixelCount = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  std::array<double, 3> absolute{};
  std::array<double, 3> squared{};
  std::array<double, 3> sumImage{};
  std::array<double, 3> sumReference{};
  for (std::size_t p = 0; p < figures.pixelCount; ++p) {
    for (std::size_t c = 0; c < 3; ++c) {
      const double a = finiteOrZero(image.rgb[p * 3 + c]);
      const double b = finiteOrZero(reference.rgb[p * 3 + c]);
      absolute[c] += std::abs(a - b);
      squared[c] += (a - b) * (a - b);
      sumImage[c] += a;
      sumReference[c] += b;
    }
  }
  const double n = static_cast<double>(figures.pixelCount);
  // Bias is relative to the reference mean: 0.55 against 0.5 gives 0.1. A black reference has no
  // such ratio and reports 0, even if the image is not black.
  const auto relative = [](double mean, double referenceMean) {
    return referenceMean != 0.0 ? (mean - referenceMean) / referenceMean : 0.0;
  };
  double allAbsolute = 0.0;
  double allSquared = 0.0;
  double allImage = 0.0;
  double allReference = 0.0;
  for (std::size_t c = 0; c < 3; ++c) {
    figures.meanAbsoluteError[c] = absolute[c] / n;
    figures.rootMeanSquareError[c] = std::sqrt(squared[c] / n);
    figures.imageMean[c] = sumImage[c] / n;
    figures.referenceMean[c] = sumReference[c] / n;
    figures.meanBias[c] = relative(figures.imageMean[c], figures.referenceMean[c]);
    allAbsolute += absolute[c];
    allSquared += squared[c];
    allImage += sumImage[c];
    allReference += sumReference[c];
  }
  figures.meanAbsoluteError[3] = allAbsolute / (3.0 * n);
  // Pools the squared sums instead of averaging the channel results: channel errors of 0.3, 0 and
  // 0 give sqrt(0.09 / 3) = 0.173, not 0.1.
  figures.rootMeanSquareError[3] = std::sqrt(allSquared / (3.0 * n));
  figures.imageMean[3] = allImage / (3.0 * n);
  figures.referenceMean[3] = allReference / (3.0 * n);
  figures.meanBias[3] = relative(figures.imageMean[3], figures.referenceMean[3]);
  return figures;
}

// Keeps the sign, positive where the image is brighter. Only a float format preserves the negative
// half when the result is written; the 8-bit path clamps it to 0.
LinearImage signedDifference(const LinearImage& image, const LinearImage& reference) {
  if (image.isEmpty() || image.width != reference.width || image.height != reference.height) {
    return {};
  }
  LinearImage difference = image;
  for (std::size_t i = 0; i < difference.rgb.size(); ++i) {
    difference.rgb[i] = finiteOrZero(image.rgb[i]) - finiteOrZero(reference.rgb[i]);
  }
  return difference;
}

std::string formatFigures(const ComparisonFigures& figures) {
  static constexpr const char* names[4] = {"R", "G", "B", "RGB"};
  std::string text;
  char line[256];
  std::snprintf(line, sizeof line, "pixels %zu\n%-4s %10s %10s %10s %10s %10s\n", figures.pixelCount, "", "MAE",
                "RMSE", "bias %", "mean", "ref mean");
  text += line;
  for (std::size_t c = 0; c < 4; ++c) {
    std::snprintf(line, sizeof line, "%-4s %10.5f %10.5f %+10.2f %10.5f %10.5f\n", names[c],
                  figures.meanAbsoluteError[c], figures.rootMeanSquareError[c], figures.meanBias[c] * 100.0,
                  figures.imageMean[c], figures.referenceMean[c]);
    text += line;
  }
  return text;
}

// Gathers pixels by their exact region colour, so a blended pixel at an edge opens a region of its
// own. The three images must agree in size, and each pixel lands in exactly one region.
std::optional<std::vector<RegionFigures>> compareRegions(const LinearImage& image, const LinearImage& reference,
                                                         const LinearImage& regions,
                                                         const std::vector<RegionLabel>& labels) {
  if (image.isEmpty() || image.width != reference.width || image.height != reference.height ||
      image.width != regions.width || image.height != regions.height) {
    return std::nullopt;
  }
  // The pixels of each colour, gathered into one row each so the whole image's figures apply.
  struct Gathered {
    LinearImage image;
    LinearImage reference;
    double absoluteError = 0.0;
  };
  std::map<std::array<float, 3>, Gathered> gathered;
  const std::size_t pixelCount = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  double totalError = 0.0;
  for (std::size_t p = 0; p < pixelCount; ++p) {
    // Cleaning the colour also protects the map, whose ordering of keys would break on NaN.
    const std::array<float, 3> colour = {finiteOrZero(regions.rgb[p * 3]), finiteOrZero(regions.rgb[p * 3 + 1]),
                                         finiteOrZero(regions.rgb[p * 3 + 2])};
    Gathered& region = gathered[colour];
    for (std::size_t c = 0; c < 3; ++c) {
      const float a = image.rgb[p * 3 + c];
      const float b = reference.rgb[p * 3 + c];
      region.image.rgb.push_back(a);
      region.reference.rgb.push_back(b);
      // Uses the same zero rule as compareImages, so the error shares match the figures reported
      // beside them.
      const double error = std::abs(static_cast<double>(finiteOrZero(a)) - static_cast<double>(finiteOrZero(b)));
      region.absoluteError += error;
      totalError += error;
    }
  }
  std::vector<RegionFigures> result;
  for (auto& [colour, region] : gathered) {
    // Declaring the group as one row lets compareImages accept it. A group exists only once it has
    // a pixel and both rows grow together, so the optional dereferenced below always holds a
    // value.
    region.image.width = region.reference.width = static_cast<int>(region.image.rgb.size() / 3);
    region.image.height = region.reference.height = 1;
    RegionFigures figures;
    figures.colour = colour;
    for (const RegionLabel& label : labels) {
      bool isMatch = true;
      for (std::size_t c = 0; c < 3; ++c) {
        // Labels are typed by hand in decimal, so a small tolerance applies per channel: 0.5005
        // matches a label of 0.5, but 0.502 does not. The first matching label wins, and without
        // one the name stays empty.
        isMatch = isMatch && std::abs(label.colour[c] - colour[c]) <= 1e-3f;
      }
      if (isMatch) {
        figures.label = label.name;
        break;
      }
    }
    figures.figures = *compareImages(region.image, region.reference);
    figures.shareOfPixels = static_cast<double>(region.image.width) / static_cast<double>(pixelCount);
    // Identical images have no error to share out, so every region gets 0.
    figures.shareOfError = totalError > 0.0 ? region.absoluteError / totalError : 0.0;
    result.push_back(std::move(figures));
  }
  // Largest share of the error first, then the larger region. Remaining ties keep the map's colour
  // order, which makes the table repeatable.
  std::stable_sort(result.begin(), result.end(), [](const RegionFigures& a, const RegionFigures& b) {
    return a.shareOfError != b.shareOfError ? a.shareOfError > b.shareOfError
                                            : a.figures.pixelCount > b.figures.pixelCount;
  });
  return result;
}

// One malformed line rejects the whole file and is reported by its number. A file with only blank
// lines and # comments gives an empty list, which is not a failure.
std::optional<std::vector<RegionLabel>> readRegionLabels(const std::string& path, std::string* error) {
  std::ifstream file(path);
  if (!file) {
    setError(error, "cannot open " + path);
    return std::nullopt;
  }
  std::vector<RegionLabel> labels;
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') {
      continue;
    }
    std::istringstream fields(line);
    RegionLabel label;
    const bool hasColour = static_cast<bool>(fields >> label.colour[0] >> label.colour[1] >> label.colour[2]);
    if (hasColour) {
      // The name is the rest of the line and may contain spaces: "0.5 0.5 0 back wall" gives "back
      // wall".
      std::getline(fields >> std::ws, label.name);
    }
    // Reading a file with Windows line ends can leave a carriage return on the name, which would
    // otherwise end up in the table.
    while (!label.name.empty() && (label.name.back() == '\r' || label.name.back() == ' ')) {
      label.name.pop_back();
    }
    if (!hasColour || label.name.empty()) {
      setError(error, path + " line " + std::to_string(number) + " is not \"<r> <g> <b> <name>\"");
      return std::nullopt;
    }
    labels.push_back(std::move(label));
  }
  return labels;
}

std::string formatRegionTable(const std::vector<RegionFigures>& regions) {
  std::string text;
  char line[320];
  std::snprintf(line, sizeof line, "%-24s %9s %8s %8s %10s %10s %9s %10s %10s\n", "region", "pixels", "pixels %",
                "error %", "MAE", "RMSE", "bias %", "mean", "ref mean");
  text += line;
  for (const RegionFigures& region : regions) {
    std::string name = region.label;
    // A region without a label is shown by its colour, so it can still be found in the region
    // image.
    if (name.empty()) {
      char colour[64];
      std::snprintf(colour, sizeof colour, "(%.4g, %.4g, %.4g)", region.colour[0], region.colour[1], region.colour[2]);
      name = colour;
    }
    const ComparisonFigures& f = region.figures;
    // Index 3 selects the pooled RGB figures. Names over 24 characters are not cut to the column
    // but push the rest of the row to the right; the buffer size is the final limit.
    std::snprintf(line, sizeof line, "%-24s %9zu %8.2f %8.2f %10.5f %10.5f %+9.2f %10.5f %10.5f\n", name.c_str(),
                  f.pixelCount, region.shareOfPixels * 100.0, region.shareOfError * 100.0, f.meanAbsoluteError[3],
                  f.rootMeanSquareError[3], f.meanBias[3] * 100.0, f.imageMean[3], f.referenceMean[3]);
    text += line;
  }
  return text;
}

}  // namespace kalvo::refcompare
