#include "ImageComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/strutil.h>

namespace kalvo::refcompare {

namespace {

float decodeSrgb(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float encodeSrgb(float c) {
  c = std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f;
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

float finiteOrZero(float value) {
  return std::isfinite(value) ? value : 0.0f;
}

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
  const OIIO::ImageSpec& spec = input->spec();
  const int channels = spec.nchannels;
  if (spec.width <= 0 || spec.height <= 0 || channels <= 0) {
    setError(error, path + " has no pixels");
    return {};
  }
  std::vector<float> pixels(static_cast<std::size_t>(spec.width) * static_cast<std::size_t>(spec.height) *
                            static_cast<std::size_t>(channels));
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
  std::vector<float> pixels = image.rgb;
  if (!isFloat) {
    for (float& value : pixels) {
      value = encodeSrgb(value);
    }
  }
  if (!output->open(path, spec) || !output->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) || !output->close()) {
    setError(error, "cannot write " + path + ": " + output->geterror());
    return false;
  }
  return true;
}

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

LinearImage clipped(const LinearImage& image) {
  LinearImage result = image;
  for (float& value : result.rgb) {
    value = std::clamp(finiteOrZero(value), 0.0f, 1.0f);
  }
  return result;
}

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
  figures.rootMeanSquareError[3] = std::sqrt(allSquared / (3.0 * n));
  figures.imageMean[3] = allImage / (3.0 * n);
  figures.referenceMean[3] = allReference / (3.0 * n);
  figures.meanBias[3] = relative(figures.imageMean[3], figures.referenceMean[3]);
  return figures;
}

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

}  // namespace kalvo::refcompare
