#pragma once

#include "host/draw/ColorMode.h"

namespace kvhost::detail {

// What a profile conversion does to a pixel on its way (see ColorProfileConvert).
struct PixelTransform {
  bool decodeSrgb = false;  // the source values carry the sRGB curve
  bool encodeSrgb = false;  // the destination values are to carry it
  bool bgr = false;         // colour channels of the destination in blue, green, red order
};

// Whether pixels of one layout convert to the other: every model to itself, grey and colour to
// each other, CMYK into grey and colour (not back).
bool canConvert(const ColorModeLayout& from, const ColorModeLayout& to);

// One pixel of `from` at `source` written as `to` at `destination` (the buffers hold whole pixels
// of their layouts): values rescaled between depths (integers clamped to their range and rounded),
// grey replicated into colour, colour reduced to its luminance, CMYK inks turned into colour by
// the naive formula (red = (1 - cyan)(1 - black), and so on), alpha kept (1 when the source has
// none). The caller checked canConvert.
void convertPixel(const ColorModeLayout& from, const UChar* source, const ColorModeLayout& to, UChar* destination,
                  const PixelTransform* transform);

// One pixel of a grey or colour layout as red, green, blue and alpha in double precision (grey
// replicated, alpha 1 without), and back (colour reduced to its luminance for grey), with the
// rescaling of convertPixel. Not for CMYK.
void decodeRgba(const ColorModeLayout& from, const UChar* source, Float (&rgba)[4]);
void encodeRgba(const Float (&rgba)[4], const ColorModeLayout& to, UChar* destination);

}  // namespace kvhost::detail
