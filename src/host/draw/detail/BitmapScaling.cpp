/*
 * Resamples a rectangle of one bitmap into a rectangle of another, in floats. The source rectangle
 * is read completely, scaled across into an intermediate image, then scaled down the columns and
 * written row by row. Both directions use the same weight lists, so filtering is decided per axis:
 * one can shrink while the other grows. As reading ends before writing begins, overlapping
 * rectangles of one bitmap do not disturb each other.
 */
#include "host/draw/detail/BitmapScaling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "host/draw/BaseBitmap.h"

namespace kvhost::detail {
namespace {

// One source pixel's share in a destination pixel; the index counts from the rectangle's edge, not
// the bitmap's.
struct Tap {
  Int32 index;
  Float weight;
};

// The source pixels destination pixel i takes on one axis of source length s and destination
// length d, with their weights (summing to 1).
std::vector<Tap> tapsOf(Int32 i, Int32 s, Int32 d, bool sample) {
  const Float ratio = static_cast<Float>(s) / d;
  if (!sample) {
    // Takes the source pixel under the destination pixel's centre. From 5 to 2, pixel 0 has its
    // centre at 1.25 and takes 1; pixel 1, at 3.75, takes 3.
    const auto index = static_cast<Int32>(std::floor((i + 0.5) * ratio));
    return {{std::min(index, s - 1), 1.0}};
  }
  if (s > d) {
    // Shrinking averages the span a destination pixel covers. From 5 to 2, pixel 0 spans 0 to 2.5
    // and takes source pixels 0, 1 and 2 with weights 0.4, 0.4 and 0.2.
    const Float a = i * ratio;
    const Float b = (i + 1) * ratio;
    std::vector<Tap> taps;
    for (auto j = static_cast<Int32>(std::floor(a)); j < s && j < b; ++j) {
      const Float covered = std::min(b, j + 1.0) - std::max(a, static_cast<Float>(j));
      if (covered > 0.0) {
        taps.push_back({j, covered / (b - a)});
      }
    }
    return taps;
  }
  // Pixel centres are aligned and the ends held at the border. From 2 to 4, pixel 0 lands at -0.25
  // and is clamped to 0; pixel 1 lands at 0.25 and mixes 0.75 of source 0 with 0.25 of source 1.
  const Float x = std::clamp((i + 0.5) * ratio - 0.5, 0.0, static_cast<Float>(s - 1));
  const auto j0 = static_cast<Int32>(std::floor(x));
  const Float f = x - j0;
  // A single tap for an exact hit, which makes equal sizes a plain copy, and no neighbour beyond
  // the last pixel.
  if (f == 0.0 || j0 + 1 >= s) {
    return {{j0, 1.0}};
  }
  return {{j0, 1.0 - f}, {j0 + 1, f}};
}

// Red, green, blue and alpha of one pixel.
using Pixel = std::array<Float, 4>;

}  // namespace

bool scaleRect(const BaseBitmap& source, const PixelRect& from, BaseBitmap& destination, const PixelRect& to,
               Int32 intensity, bool sample) {
  const BaseBitmap* sourceChannel = source.GetInternalChannel();
  BaseBitmap* destinationChannel = destination.GetInternalChannel();
  const bool carriesAlpha = sourceChannel != nullptr && destinationChannel != nullptr;
  // The source rectangle as floats.
  std::vector<Pixel> pixels(static_cast<std::size_t>(from.width) * from.height);
  for (Int32 y = 0; y < from.height; ++y) {
    for (Int32 x = 0; x < from.width; ++x) {
      Float rgba[4];
      if (!source.readFloatPixel(from.x + x, from.y + y, rgba)) {
        return false;
      }
      // Where the mode has no alpha of its own, the separate channel supplies it.
      if (carriesAlpha && !source.hasModeAlpha()) {
        rgba[3] = source.GetAlphaPixel(sourceChannel, from.x + x, from.y + y) / 255.0;
      }
      pixels[static_cast<std::size_t>(y) * from.width + x] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
  }
  Float probe[4];
  // Tried before anything is written, so a destination that cannot be read is refused while still
  // unchanged.
  if (!destination.readFloatPixel(to.x, to.y, probe)) {
    return false;
  }
  // Horizontally, then vertically.
  std::vector<Pixel> across(static_cast<std::size_t>(to.width) * from.height, Pixel{});
  for (Int32 x = 0; x < to.width; ++x) {
    const auto taps = tapsOf(x, from.width, to.width, sample);
    for (Int32 y = 0; y < from.height; ++y) {
      Pixel& out = across[static_cast<std::size_t>(y) * to.width + x];
      for (const Tap& tap : taps) {
        const Pixel& in = pixels[static_cast<std::size_t>(y) * from.width + tap.index];
        for (int c = 0; c < 4; ++c) {
          out[c] += tap.weight * in[c];
        }
      }
    }
  }
  // An intensity of 256 leaves colours as they are and 128 halves them; alpha is not scaled.
  const Float gain = intensity / 256.0;
  for (Int32 y = 0; y < to.height; ++y) {
    const auto taps = tapsOf(y, from.height, to.height, sample);
    for (Int32 x = 0; x < to.width; ++x) {
      Pixel out{};
      for (const Tap& tap : taps) {
        const Pixel& in = across[static_cast<std::size_t>(tap.index) * to.width + x];
        for (int c = 0; c < 4; ++c) {
          out[c] += tap.weight * in[c];
        }
      }
      Float rgba[4] = {out[0] * gain, out[1] * gain, out[2] * gain, out[3]};
      if (!carriesAlpha && destination.hasModeAlpha()) {
        // Without alpha on both sides the destination keeps its own.
        Float kept[4];
        destination.readFloatPixel(to.x + x, to.y + y, kept);
        rgba[3] = kept[3];
      }
      destination.writeFloatPixel(to.x + x, to.y + y, rgba);
      // Here alpha goes to the separate channel, which takes whole numbers from 0 to 255.
      if (carriesAlpha && !destination.hasModeAlpha()) {
        destination.SetAlphaPixel(destinationChannel, to.x + x, to.y + y,
                                  static_cast<Int32>(std::lround(std::clamp(out[3], 0.0, 1.0) * 255.0)));
      }
    }
  }
  return true;
}

}  // namespace kvhost::detail
