#pragma once

#include <atomic>

#include "host/draw/ColorMode.h"
#include "host/values/ColorProfile.h"

namespace kvhost {

// The host's colour-profile conversion: prepared once from a source mode and profile to a
// destination mode and profile, then handed to the bitmap's pixel read, which applies it to every
// pixel it reads.
//
// The conversions are real between the host's four default profiles: a value is decoded from its
// source profile (the sRGB transfer curve for sRGB and sGray, nothing for the linear ones), turned
// from grey to colour (the grey value in each channel) or from colour to grey (the luminance
// 0.2126 R + 0.7152 G + 0.0722 B of the linear values) as the two modes ask, and encoded for the
// destination profile (the inverse sRGB curve, or nothing). Alpha is left alone. With the BGR flag
// the colour channels of the destination come in blue, green, red order.
//
// Preparation answers false, and leaves the conversion unprepared, for a missing profile, a profile
// that is none of the four defaults, a code that is no colour mode, a CMYK mode (this host converts
// no CMYK), and whenever the test host says conversions cannot be prepared. Not thread-safe: one
// thread prepares it; reads through a prepared conversion may then run on several threads.
class ColorProfileConvert {
public:
  static ColorProfileConvert* Alloc();
  static void Free(ColorProfileConvert*& conversion);

  Bool PrepareTransform(Int32 sourceMode, const ColorProfile* sourceProfile, Int32 destinationMode,
                        const ColorProfile* destinationProfile, Bool bgr);

  // Ours.
  bool isPrepared() const { return m_prepared; }
  Int32 sourceMode() const { return m_sourceMode; }
  Int32 destinationMode() const { return m_destinationMode; }
  ColorProfileKind sourceKind() const { return m_sourceKind; }
  ColorProfileKind destinationKind() const { return m_destinationKind; }
  bool isBgr() const { return m_bgr; }
  // The test host's switch: every preparation answers false while it is set.
  static void setPreparationRefused(bool refused);
  static bool isPreparationRefused();

  // The sRGB transfer curve (encoded to linear) and its inverse.
  static Float srgbToLinear(Float value);
  static Float linearToSrgb(Float value);

private:
  ColorProfileConvert() = default;

  bool m_prepared = false;
  Int32 m_sourceMode = 0;
  Int32 m_destinationMode = 0;
  ColorProfileKind m_sourceKind = ColorProfileKind::Other;
  ColorProfileKind m_destinationKind = ColorProfileKind::Other;
  bool m_bgr = false;
};

}  // namespace kvhost
