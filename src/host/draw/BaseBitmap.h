#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "host/draw/ColorMode.h"
#include "host/draw/ImageFiles.h"
#include "host/values/ColorProfile.h"
#include "host/values/Filename.h"

namespace kvhost {

class ColorProfileConvert;

// The host's bitmap: width × height pixels in one colour mode (ColorMode.h gives the layout), with
// a colour profile, rows numbered from the top. A new bitmap is empty (0 × 0, mode 0, no profile)
// until an Init fills it.
//
// - Init from a file loads the file's first image (ImageFiles: PNG, JPEG, TIFF, OpenEXR, Radiance
//   HDR). The mode follows the file: 1 channel grey, 2 grey and alpha, 3 RGB, 4 RGB and alpha (a
//   file with more channels keeps its first four); 8-bit files give the 8-bit modes, 16-bit files
//   the 16-bit ones, float, half and 32-bit integer files the float modes. The profile is linear
//   (linear RGB or linear grey) when the file says its values are linear (OpenEXR and HDR files,
//   or a gamma of 1), else sRGB or sGray. The answer is kImageResultOk or the failure code: -1 no
//   such file (also an empty name), -2 a file of another type, -3 pixels that do not fit in memory,
//   -4 a path that is no readable file, -5 a file of a known type that does not decode, -6 no image
//   reader installed, -7 a frame other than -1 or 0 (these files hold one image each), or what the
//   test host forced. A failed Init leaves the bitmap empty.
// - Init with a size and a depth makes a black, transparent raster: 8 bits grey, 16 16-bit grey,
//   24 RGB, 32 RGB with alpha, 48 16-bit RGB, 64 16-bit RGB with alpha, 96 float RGB, 128 float RGB
//   with alpha; sizes of 0 make an empty raster. A negative size or another depth answers -7, a
//   raster above 4 GiB -3. The profile is sRGB (sGray for grey).
// - Pixel runs (GetPixelCnt, SetPixelCnt): `count` pixels of one row from (x, y) to the right,
//   the caller's pixel i at buffer + i × increment in the caller's colour mode, converted between
//   the two modes (depths rescaled, grey and colour into each other; CMYK only to CMYK), with a
//   prepared profile conversion applied on reads. False, nothing read or written, for a null
//   buffer, a negative count, a run outside the bitmap, an increment smaller than the caller's
//   pixel, a mode that is none or does not convert, or a conversion that is not prepared for this
//   bitmap's mode and the caller's. `flags` are taken and not used.
// Not thread-safe for changes; reading one bitmap from several threads is safe.
class BaseBitmap {
public:
  static BaseBitmap* Alloc();
  static void Free(BaseBitmap*& bitmap);

  Int32 Init(const Filename& name, Int32 frame = -1);
  Int32 Init(Int32 width, Int32 height, Int32 depth = 24);

  Int32 GetWidth() const { return m_width; }
  Int32 GetHeight() const { return m_height; }
  // Bits of one pixel (ColorMode.h); 0 for an empty bitmap or one of a mode this host cannot lay out.
  Int32 GetBitsPerPixel() const;
  Int32 GetColorMode() const { return m_mode; }
  // None for a bitmap without profile (an empty one).
  const ColorProfile* GetColorProfile() const { return m_profile ? &*m_profile : nullptr; }
  Bool SetColorProfile(const ColorProfile& profile);

  Bool GetPixelCnt(Int32 x, Int32 y, Int32 count, UChar* buffer, Int32 increment, Int32 destinationMode,
                   Int32 flags = 0, const ColorProfileConvert* conversion = nullptr) const;
  Bool SetPixelCnt(Int32 x, Int32 y, Int32 count, const UChar* buffer, Int32 increment, Int32 sourceMode,
                   Int32 flags = 0);

  // Ours.
  // A black, transparent raster in any mode. A code that is no colour mode gives a bitmap of that
  // size that reports the code, has no pixels and refuses every pixel run (fixtures for the
  // plug-in's refusals); a negative size answers -7.
  Int32 initWithColorMode(Int32 width, Int32 height, Int32 mode);
  // The image file the bitmap was loaded from (or an icon was named by); empty when none.
  const Filename& sourceFile() const { return m_sourceFile; }
  void setSourceFile(const Filename& file) { m_sourceFile = file; }
  // The test host's switch: Alloc answers none while it is set.
  static void setAllocationRefused(bool refused);

private:
  BaseBitmap() = default;
  void makeEmpty();
  Int32 allocate(Int32 width, Int32 height, Int32 mode);
  std::size_t offsetOf(Int32 x, Int32 y) const;

  Int32 m_width = 0;
  Int32 m_height = 0;
  Int32 m_mode = 0;
  std::optional<ColorModeLayout> m_layout;
  std::optional<ColorProfile> m_profile;
  std::unique_ptr<UChar[]> m_pixels;
  std::size_t m_pixelBytes = 0;
  Filename m_sourceFile;
};

}  // namespace kvhost
