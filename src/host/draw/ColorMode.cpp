/*
 * Turns a colour mode number into its pixel layout: the depth offset comes off first, then the
 * remaining 8-bit mode picks the channels. The result is built aside and copied out at the end, so
 * a refused mode leaves the caller's layout untouched.
 */
#include "host/draw/ColorMode.h"

namespace kvhost {

Bool GetColorModeLayout(Int32 mode, ColorModeLayout& layout) {
  Int32 base = mode;
  ColorModeLayout out;
  if (mode >= 18 && mode <= 24) {
    // Mode 21 becomes 5, ARGB at 2 bytes per channel, so 8 bytes a pixel.
    base = mode - 16;
    out.bytesPerChannel = 2;
  } else if (mode >= 34 && mode <= 40) {
    base = mode - 32;
    out.bytesPerChannel = 4;
    out.isFloat = true;
  } else if (mode < 1 || mode > 9) {
    return false;
  }
  switch (base) {
    case kColorModeAlpha:
    case kColorModeGray:
    case kColorModeMask: break;
    case kColorModeAGray:
    case kColorModeAMask: out.hasAlpha = true; break;
    case kColorModeRGB:
      out.model = ColorModel::RGB;
      out.valueChannels = 3;
      break;
    case kColorModeARGB:
      out.model = ColorModel::RGB;
      out.valueChannels = 3;
      out.hasAlpha = true;
      break;
    case kColorModeCMYK:
      out.model = ColorModel::CMYK;
      out.valueChannels = 4;
      break;
    case kColorModeACMYK:
      out.model = ColorModel::CMYK;
      out.valueChannels = 4;
      out.hasAlpha = true;
      break;
    default: return false;
  }
  layout = out;
  return true;
}

}  // namespace kvhost
