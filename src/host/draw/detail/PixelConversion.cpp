/*
 * Converts single pixels between layouts by way of floats, where integer channels run from 0 to 1.
 * The full conversion reads, decodes, changes the channel model, encodes and writes, in that
 * order; the RGBA pair is a shorter route that applies no transfer curve. Neither route checks
 * whether the models fit: canConvert answers that beforehand.
 */
#include "host/draw/detail/PixelConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/draw/ColorProfileConvert.h"

namespace kvhost::detail {
namespace {

Float readChannel(const UChar* at, Int32 bytes) {
  switch (bytes) {
    case 1: return *at / 255.0;
    case 2: {
      UInt16 v = 0;
      // Copied bytewise because a channel may lie at an address not aligned for its type.
      std::memcpy(&v, at, sizeof v);
      return v / 65535.0;
    }
    default: {
      Float32 v = 0.0f;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
  }
}

void writeChannel(UChar* at, Int32 bytes, Float value) {
  switch (bytes) {
    // Clamped first, as a value outside 0 to 1 would wrap in the narrowing cast. 0.5 becomes 127.5
    // and rounds to 128. Float channels below are stored unclamped.
    case 1: *at = static_cast<UChar>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); break;
    case 2: {
      const auto v = static_cast<UInt16>(std::lround(std::clamp(value, 0.0, 1.0) * 65535.0));
      std::memcpy(at, &v, sizeof v);
      break;
    }
    default: {
      const auto v = static_cast<Float32>(value);
      std::memcpy(at, &v, sizeof v);
      break;
    }
  }
}

}  // namespace

bool canConvert(const ColorModeLayout& from, const ColorModeLayout& to) {
  // Refuses just one direction, into CMYK from another model; CMYK to CMYK passes because the
  // models are equal.
  return from.model == to.model || to.model != ColorModel::CMYK;
}

void convertPixel(const ColorModeLayout& from, const UChar* source, const ColorModeLayout& to, UChar* destination,
                  const PixelTransform* transform) {
  // Four slots because CMYK is the widest model. The pixel is read in full before anything is
  // written, so source and destination may be the same address.
  Float values[4] = {0.0, 0.0, 0.0, 0.0};
  for (Int32 c = 0; c < from.valueChannels; ++c) {
    values[c] = readChannel(source + c * from.bytesPerChannel, from.bytesPerChannel);
  }
  const Float alpha = from.hasAlpha ? readChannel(source + from.valueChannels * from.bytesPerChannel, from.bytesPerChannel)
                                    : 1.0;
  // Must precede the mixing below, since luminance is a sum of linear values. Alpha is kept apart
  // and never goes through the curve.
  if (transform != nullptr && transform->decodeSrgb) {
    for (Int32 c = 0; c < from.valueChannels; ++c) {
      values[c] = ColorProfileConvert::srgbToLinear(values[c]);
    }
  }
  if (from.model == ColorModel::CMYK && to.model != ColorModel::CMYK) {
    // Each ink takes away its complement and black dims the rest. Inks 0, 0.5, 1 with black 0.2
    // give red 0.8, green 0.4 and blue 0, or a grey of about 0.456.
    const Float white = 1.0 - values[3];
    values[0] = (1.0 - values[0]) * white;
    values[1] = (1.0 - values[1]) * white;
    values[2] = (1.0 - values[2]) * white;
    if (to.model == ColorModel::Single) {
      values[0] = 0.2126 * values[0] + 0.7152 * values[1] + 0.0722 * values[2];
    }
  } else if (from.model == ColorModel::Single && to.model == ColorModel::RGB) {
    values[1] = values[2] = values[0];
  } else if (from.model == ColorModel::RGB && to.model == ColorModel::Single) {
    values[0] = 0.2126 * values[0] + 0.7152 * values[1] + 0.0722 * values[2];
  }
  if (transform != nullptr && transform->encodeSrgb) {
    // Counts the destination's channels, because the model has changed by now.
    for (Int32 c = 0; c < to.valueChannels; ++c) {
      values[c] = ColorProfileConvert::linearToSrgb(values[c]);
    }
  }
  // Swapped last, as the luminance weights above expect red in the first slot.
  if (transform != nullptr && transform->bgr && to.model == ColorModel::RGB) {
    std::swap(values[0], values[2]);
  }
  for (Int32 c = 0; c < to.valueChannels; ++c) {
    writeChannel(destination + c * to.bytesPerChannel, to.bytesPerChannel, values[c]);
  }
  if (to.hasAlpha) {
    writeChannel(destination + to.valueChannels * to.bytesPerChannel, to.bytesPerChannel, alpha);
  }
}

void decodeRgba(const ColorModeLayout& from, const UChar* source, Float (&rgba)[4]) {
  for (Int32 c = 0; c < 3; ++c) {
    // The index stops at the last value channel, so a grey pixel repeats its one value as red,
    // green and blue.
    rgba[c] = readChannel(source + std::min(c, from.valueChannels - 1) * from.bytesPerChannel, from.bytesPerChannel);
  }
  rgba[3] = from.hasAlpha ? readChannel(source + from.valueChannels * from.bytesPerChannel, from.bytesPerChannel) : 1.0;
}

void encodeRgba(const Float (&rgba)[4], const ColorModeLayout& to, UChar* destination) {
  if (to.model == ColorModel::Single) {
    // The weights add up to 1, so a grey spread over three equal channels by decodeRgba comes back
    // as the same grey.
    writeChannel(destination, to.bytesPerChannel, 0.2126 * rgba[0] + 0.7152 * rgba[1] + 0.0722 * rgba[2]);
  } else {
    for (Int32 c = 0; c < 3; ++c) {
      writeChannel(destination + c * to.bytesPerChannel, to.bytesPerChannel, rgba[c]);
    }
  }
  if (to.hasAlpha) {
    writeChannel(destination + to.valueChannels * to.bytesPerChannel, to.bytesPerChannel, rgba[3]);
  }
}

}  // namespace kvhost::detail
