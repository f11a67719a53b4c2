/*
 * Samples the four grading curves into one row of byte pixels and hashes the samples on the way.
 * The image gets its size and format first, then its memory, and its hash last, once every sample
 * is folded in.
 */
#include "plugin/finalrender/FixedSize1DLutParser.h"

#include <cmath>
#include <cstdint>

#include "base/cg/Image.h"
#include "base/data/Hash.h"
#include "host/values/SplineLibrary.h"
#include "plugin/finalrender/detail/GradingCurves.h"

namespace pryden {

namespace {

// trunc(min(1, max(0, v)) * 255); a value that is not a number gives 0.
std::uint8_t toByte(double v) {
  // Clamping comes before the cast because converting an out-of-range double to a byte is
  // undefined. For example 0.5 becomes 127.5 and is stored as 127.
  const double clamped = v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
  return static_cast<std::uint8_t>(clamped * 255.0);
}

}  // namespace

std::shared_ptr<quillo::cg::Image> FixedSize1DLutParser::build(const kvhost::BaseDocument* document,
                                                               const kvhost::BaseContainer& settings) {
  const detail::GradingCurves curves(settings);
  std::shared_ptr<quillo::cg::Image> image = detail::makeLutImage(document);
  image->width = kWidth;
  image->height = 1;
  image->bitsPerPixel = 32;
  image->imageDataType = quillo::cg::ImageDataType::Int8;
  if (!detail::allocateLutPixels(*image, std::uint64_t{kWidth} * 4)) {
    return nullptr;
  }
  // A missing alpha curve is null and cannot be dereferenced.
  if (curves.alpha != nullptr) {
    kvhost::SplineLibrary::operation272(*curves.alpha, 0);
  }
  std::uint64_t hash = 0;
  std::uint8_t* pixel = image->data();
  for (int i = 0; static_cast<float>(i) < 256.0f; ++i, pixel += 4) {
    // The factor is exactly 1/256, so no rounding creeps in: i = 128 gives 0.5 and i = 255 gives
    // 0.99609375.
    const float t = static_cast<float>(i) * 0.00390625f;
    const double values[4] = {detail::curveValue(curves.red, t), detail::curveValue(curves.green, t),
                              detail::curveValue(curves.blue, t), detail::curveValue(curves.alpha, t)};
    for (int channel = 0; channel < 4; ++channel) {
      pixel[channel] = toByte(values[channel]);
      quillo::data::hashCombine(hash, values[channel]);
    }
  }
  image->modificationHash = hash;
  return image;
}

}  // namespace pryden
