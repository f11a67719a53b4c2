#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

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
//   HDR); a content-browser path loads its item's bytes (no item: -1). The mode follows the file: 1 channel grey, 2 grey and alpha, 3 RGB, 4 RGB and alpha (a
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
//   the two modes (depths rescaled, grey and colour into each other, CMYK into both but nothing into
//   CMYK except CMYK: inks become colour as red = (1 - cyan)(1 - black) ...), with a
//   prepared profile conversion applied on reads. False, nothing read or written, for a null
//   buffer, a negative count, a run outside the bitmap, an increment smaller than the caller's
//   pixel, a mode that is none or does not convert, or a conversion that is not prepared for this
//   bitmap's mode and the caller's. `flags` are taken and not used.
// - Single pixels (GetPixel, SetPixel, Clear) are red, green, blue of 0 .. 255 in any mode that
//   converts to RGB (CMYK does not: reads give black, writes are refused); written values are
//   clamped to 0 .. 255, a mode's own alpha is left alone.
// - Alpha channels are the bitmap's extra channels, the first the alpha channel compositing reads.
//   A bitmap whose mode carries alpha (ARGB, AGRAY and their deeper forms) has it from the start:
//   its internal channel stands for the alpha inside its pixels, and Get/SetAlphaPixel read and
//   write that. Any other bitmap gets channels with AddChannel: separate 8-bit rasters of the
//   bitmap's size, all 0 when added, the first added the internal one. Alpha values are 0 .. 255.
//   A new Init drops the added channels.
// - Scaling (ScaleIt, ScaleRect) is deterministic so that callers can compute what they get. Each
//   axis on its own, horizontally first, in floating point over the pixels' values (0 .. 1 for the
//   integer depths), rounded once when written:
//     box filter where the source is larger than the destination on that axis: destination pixel
//       i covers the source span [i · s / d, (i + 1) · s / d) (s and d the two lengths) and takes
//       the mean of the source pixels over it, each weighted by how much of it the span covers;
//     bilinear where the source is smaller or equal: destination pixel i samples the source at
//       (i + 0.5) · s / d − 0.5, clamped to [0, s − 1], between its two neighbours (equal sizes
//       copy the pixels unchanged);
//     without sampling (ScaleIt's `sample` false) the nearest pixel, source index
//       floor((i + 0.5) · s / d), on both kinds of axis.
//   Colour values are multiplied by intensity / 256 (256 keeps them); alpha (the mode's and the
//   internal channel, when both bitmaps have one) is scaled the same way but not multiplied.
//   Integer depths round to the nearest value (halves away from zero) and clamp.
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

  // The pixel's red, green and blue (0 .. 255); black outside the bitmap. Null outputs are skipped.
  void GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const;
  // False, nothing written, outside the bitmap or for a mode that does not take RGB.
  Bool SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b);
  // Every pixel to the colour.
  void Clear(Int32 r, Int32 g, Int32 b);

  // Alpha channels (see above). AddChannel answers the channel it added, or the internal channel
  // when `internal` is asked and the bitmap already has one; none for an empty bitmap. `straight`
  // is taken and not used (values are kept as they are written).
  BaseBitmap* AddChannel(Bool internal, Bool straight);
  BaseBitmap* GetInternalChannel() const;
  Int32 GetChannelCount() const;
  BaseBitmap* GetChannelNum(Int32 index) const;
  // 0 outside the bitmap or for a channel that is not this bitmap's.
  Int32 GetAlphaPixel(const BaseBitmap* channel, Int32 x, Int32 y) const;
  // False outside the bitmap or for a channel that is not this bitmap's; the value is clamped.
  Bool SetAlphaPixel(BaseBitmap* channel, Int32 x, Int32 y, Int32 value);

  // The whole bitmap into `destination` at the destination's size (see Scaling above). Proportional
  // keeps the source's aspect: with f the smaller of the two ratios destination / source, the image
  // takes floor(width · f) × floor(height · f) pixels (at least one each) at the destination's
  // top-left corner and the rest is left as it was. Nothing for an empty source, a null or empty
  // destination, or a mode pair that does not convert.
  void ScaleIt(BaseBitmap* destination, Int32 intensity, Bool sample, Bool proportional) const;
  // Rectangle scaling (name ours): the source rectangle (inclusive corners) onto the destination
  // rectangle, always filtered, intensity 256; destination pixels outside it stay. False, nothing
  // written, for a rectangle that is empty, inverted or not inside its bitmap, or modes that do
  // not convert.
  Bool ScaleRect(BaseBitmap* destination, Int32 sx1, Int32 sy1, Int32 sx2, Int32 sy2, Int32 dx1, Int32 dy1, Int32 dx2,
                 Int32 dy2) const;

  // Tells the host the pixels changed, so whatever shows the bitmap (the editor's texture) takes
  // them anew; counted (dirtyCount).
  void SetDirty() { ++m_dirtyCount; }

  // A copy with the pixels, profile, source file and channels; none when the host cannot allocate.
  BaseBitmap* GetClone() const;
  // Makes `destination` a copy of this bitmap; false for a null destination.
  Bool CopyTo(BaseBitmap* destination) const;

  // Ours.
  // A black, transparent raster in any mode. A code that is no colour mode gives a bitmap of that
  // size that reports the code, has no pixels and refuses every pixel run (fixtures for the
  // plug-in's refusals); a negative size answers -7.
  Int32 initWithColorMode(Int32 width, Int32 height, Int32 mode);
  // The image file the bitmap was loaded from (or an icon was named by); empty when none.
  const Filename& sourceFile() const { return m_sourceFile; }
  void setSourceFile(const Filename& file) { m_sourceFile = file; }
  Int32 dirtyCount() const { return m_dirtyCount; }
  // The test host's switch: Alloc answers none while it is set.
  static void setAllocationRefused(bool refused);
  // The pixel's channel values as floats (red, green, blue, alpha; 1 without alpha), for the
  // scaler; false outside or for CMYK.
  bool readFloatPixel(Int32 x, Int32 y, Float (&rgba)[4]) const;
  bool writeFloatPixel(Int32 x, Int32 y, const Float (&rgba)[4]);
  bool hasModeAlpha() const { return m_layout && m_layout->hasAlpha; }

private:
  BaseBitmap() = default;
  void makeEmpty();
  void copyInto(BaseBitmap& destination) const;
  // Index of `channel` among this bitmap's channels; -1 when it is none of them.
  Int32 channelIndex(const BaseBitmap* channel) const;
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
  // Extra channels (the first the internal one); for a mode with alpha the first is a pixel-less
  // stand-in for that alpha.
  std::vector<std::unique_ptr<BaseBitmap>> m_channels;
  Int32 m_dirtyCount = 0;
};

}  // namespace kvhost
