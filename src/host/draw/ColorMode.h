#pragma once

#include "host/values/HostTypes.h"

namespace kvhost {

// The host's colour modes of a bitmap's pixels (the host's numbers). A mode is a channel model at a
// depth: the 8-bit modes 1 to 9, the same models at 16 bits per channel 16 higher (18 to 24) and in
// 32-bit floats 32 higher (34 to 40). Names ours where the host's tables leave them open.
inline constexpr Int32 kColorModeAlpha = 1;  // one channel, alpha
inline constexpr Int32 kColorModeGray = 2;
inline constexpr Int32 kColorModeAGray = 3;  // grey and alpha
inline constexpr Int32 kColorModeRGB = 4;
inline constexpr Int32 kColorModeARGB = 5;   // red, green, blue and alpha
inline constexpr Int32 kColorModeCMYK = 6;
inline constexpr Int32 kColorModeACMYK = 7;
inline constexpr Int32 kColorModeMask = 8;
inline constexpr Int32 kColorModeAMask = 9;
inline constexpr Int32 kColorModeGrayW = 18;
inline constexpr Int32 kColorModeAGrayW = 19;
inline constexpr Int32 kColorModeRGBW = 20;
inline constexpr Int32 kColorModeARGBW = 21;
inline constexpr Int32 kColorModeCMYKW = 22;
inline constexpr Int32 kColorModeACMYKW = 23;
inline constexpr Int32 kColorModeMaskW = 24;
inline constexpr Int32 kColorModeGrayF = 34;
inline constexpr Int32 kColorModeAGrayF = 35;
inline constexpr Int32 kColorModeRGBF = 36;
inline constexpr Int32 kColorModeARGBF = 37;
inline constexpr Int32 kColorModeCMYKF = 38;
inline constexpr Int32 kColorModeACMYKF = 39;
inline constexpr Int32 kColorModeMaskF = 40;

// How this host lays out the pixels of a mode (ours): the value channels (1 for alpha, grey and
// mask, 3 for RGB, 4 for CMYK), then alpha for the modes that carry it (so ARGB pixels are red,
// green, blue, alpha and AGRAY pixels grey, alpha); each channel 1 byte, 2 bytes (0 .. 65535) or
// a 32-bit float (0 .. 1 nominal), in the machine's byte order. A pixel's bits are channels × bits
// per channel (ARGB 32, RGBw 48, ARGBf 128).
enum class ColorModel { Single, RGB, CMYK };

struct ColorModeLayout {
  ColorModel model = ColorModel::Single;
  Int32 valueChannels = 1;
  bool hasAlpha = false;
  Int32 bytesPerChannel = 1;
  bool isFloat = false;

  Int32 channels() const { return valueChannels + (hasAlpha ? 1 : 0); }
  Int32 bytesPerPixel() const { return channels() * bytesPerChannel; }
  Int32 bitsPerPixel() const { return bytesPerPixel() * 8; }
};

// The layout of a mode; false for a code that is no mode of the host.
Bool GetColorModeLayout(Int32 mode, ColorModeLayout& layout);

}  // namespace kvhost
