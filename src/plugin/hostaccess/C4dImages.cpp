/*
 * Copies host bitmaps into renderer images, picks the host colour mode for the way back and loads
 * bitmap files. In toImage the bitmap's colour mode is first translated into a layout, which fixes
 * channel count, pixel type and the mode the rows are read in. The colour profile then decides how
 * the image is labelled and whether a conversion accompanies the reads, and only after that are
 * the pixels allocated and fetched row by row. A failure on the way gives an empty result, never a
 * partly filled image. No state is kept between calls.
 */
#include "plugin/hostaccess/C4dImages.h"

#include <optional>
#include <sstream>

#include "base/cg/Image.h"
#include "base/data/Profiler.h"
#include "host/draw/BaseBitmap.h"
#include "host/draw/ColorProfileConvert.h"
#include "logging/Log.h"
#include "plugin/core/OutputColorMode.h"
#include "plugin/core/StringHelper.h"

namespace pryden::C4dHelper {
namespace {

using kvhost::Int32;
using quillo::cg::ColorSpace;
using quillo::cg::ImageDataType;

// Channels and data type describe the pixels as they arrive in the image, not as the bitmap stores
// them. The two differ for the ink modes, where readMode is not the bitmap's own mode.
struct ImageLayout {
  Int32 channels = 0;
  ImageDataType dataType = ImageDataType::Unknown;
  Int32 readMode = 0;  // the colour mode the pixels are read in
};

// A mode without a case gives no layout, which toImage turns into its warning and an empty result.
// The channel count must agree with the read mode, because toImage divides the host's bits per
// pixel by it to find the depth of one channel.
std::optional<ImageLayout> imageLayoutOf(Int32 mode) {
  using namespace kvhost;
  switch (mode) {
    case kColorModeAlpha:
    case kColorModeGray:
    case kColorModeMask: return ImageLayout{1, ImageDataType::Int8, mode};
    // Grey with alpha and the alpha mask carry two values per pixel.
    case kColorModeAGray:
    case kColorModeAMask: return ImageLayout{2, ImageDataType::Int8, mode};
    case kColorModeRGB: return ImageLayout{3, ImageDataType::Int8, mode};
    case kColorModeARGB: return ImageLayout{4, ImageDataType::Int8, mode};
    // Ink values are no colours: the host turns them into colour on the way out.
    case kColorModeCMYK: return ImageLayout{3, ImageDataType::Int8, kColorModeRGB};
    case kColorModeACMYK: return ImageLayout{4, ImageDataType::Int8, kColorModeARGB};
    case kColorModeGrayW:
    case kColorModeMaskW: return ImageLayout{1, ImageDataType::Int16, mode};
    case kColorModeAGrayW: return ImageLayout{2, ImageDataType::Int16, mode};
    case kColorModeRGBW: return ImageLayout{3, ImageDataType::Int16, mode};
    case kColorModeARGBW: return ImageLayout{4, ImageDataType::Int16, mode};
    case kColorModeGrayF:
    case kColorModeMaskF: return ImageLayout{1, ImageDataType::Float, mode};
    case kColorModeAGrayF: return ImageLayout{2, ImageDataType::Float, mode};
    case kColorModeRGBF: return ImageLayout{3, ImageDataType::Float, mode};
    case kColorModeARGBF: return ImageLayout{4, ImageDataType::Float, mode};
    default: return std::nullopt;
  }
}

void logProfile(const kvhost::ColorProfile& profile) {
  LOG(DEBUG) << "Image Color Profile: "
             << "\n    Description: " << StringHelper::toStdString(profile.GetInfo(kvhost::kProfileInfoDescription))
             << "\n    vendor:" << StringHelper::toStdString(profile.GetInfo(kvhost::kProfileInfoVendor))
             << "\n    model:" << StringHelper::toStdString(profile.GetInfo(kvhost::kProfileInfoModel))
             << "\n    copyright: " << StringHelper::toStdString(profile.GetInfo(kvhost::kProfileInfoCopyright));
}

// The kind is cast straight to ColorSpace, so the numbers of the profile kinds and of that
// enumeration have to stay in step. Kinds other than kProfileGamma get gamma 1, including a
// profile that was not recognised.
void setColorSpaceOfKind(quillo::cg::Image& image, Int32 kind) {
  image.colorSpace = static_cast<ColorSpace>(kind);
  image.gamma = kind == kProfileGamma ? 2.4f : 1.0f;
}

void setLinear(quillo::cg::Image& image) {
  image.colorSpace = ColorSpace::Linear;
  image.gamma = 1.0f;
}

// Ties the host's Free to the pointer, so the conversion is released on each way out of toImage,
// including the return in the middle of the row loop.
struct ConversionFree {
  void operator()(kvhost::ColorProfileConvert* conversion) const { kvhost::ColorProfileConvert::Free(conversion); }
};
using ConversionPointer = std::unique_ptr<kvhost::ColorProfileConvert, ConversionFree>;

}  // namespace

// Reads through the host's own row access, so pixel format changes and the conversion to linear
// colour happen during the copy and need no second pass.
std::shared_ptr<quillo::cg::Image> toImage(const kvhost::BaseBitmap* bitmap) {
  if (bitmap == nullptr) {
    return nullptr;
  }
  auto timeline = quillo::data::Profiler::instance().getDefaultTimelineLogger().beginEntry("convert-image", "parsing");
  const Int32 mode = bitmap->GetColorMode();
  const std::optional<ImageLayout> layout = imageLayoutOf(mode);
  kvhost::ColorModeLayout readLayout;
  // The size of a pixel is taken from the read mode, not from the bitmap's mode. A CMYK bitmap is
  // read as RGB, so its image gets three channels of 8 bits, 24 bits per pixel, whatever the ink
  // values occupy in the host. The test for a missing layout must come first, since the second
  // half dereferences it.
  if (!layout || !kvhost::GetColorModeLayout(layout->readMode, readLayout)) {
    LOG(WARNING) << "Illegal color mode for Bitmap!";
    return nullptr;
  }
  auto image = std::make_shared<quillo::cg::Image>();
  image->width = bitmap->GetWidth();
  image->height = bitmap->GetHeight();
  image->bitsPerPixel = readLayout.bitsPerPixel();
  image->imageDataType = layout->dataType;
  image->channelCount = layout->channels;
  image->isRgbInversed = false;

  const kvhost::ColorProfile* profile = bitmap->GetColorProfile();
  if (profile != nullptr) {
    logProfile(*profile);
  }
  // A bitmap without a profile is handled like one whose profile is of no known kind.
  const Int32 kind = profile != nullptr ? colorProfileKind(*profile) : kProfileOther;
  // Stays null unless a transform was prepared. It is declared outside the branches because the
  // row loop below still needs it.
  ConversionPointer conversion;
  // The order of these branches matters: one- and two-channel images are labelled linear whatever
  // their profile says, so greyscale data and masks never reach the conversion or a gamma of 2.4.
  if (layout->channels < 3) {
    setLinear(*image);
  } else if (kind == kProfileLinear) {
    LOG(DEBUG) << "Image is already in linear space!";
    setLinear(*image);
  } else if (image->bitsPerPixel / layout->channels == 32) {
    // Only channels of 32 bits are converted, for example RGBf with 96 / 3 = 32. Images with 8 or
    // 16 bits per channel keep their values and carry the profile's kind instead. The image is
    // marked linear only once the transform is ready, so label and pixels agree.
    conversion.reset(kvhost::ColorProfileConvert::Alloc());
    if (conversion != nullptr && conversion->PrepareTransform(mode, profile, layout->readMode,
                                                              &kvhost::ColorProfile::GetDefaultLinearRGB(), false)) {
      setLinear(*image);
    } else {
      // Unconverted pixels are still in their profile's space: say so rather than call them linear.
      conversion.reset();
      setColorSpaceOfKind(*image, kind);
      LOG(WARNING) << "[Image] the conversion of a " << image->width << " x " << image->height
                   << " float bitmap into linear colour could not be prepared: its pixels are copied as they are"
                   << " (colour space " << kind << ", gamma " << image->gamma << ")";
    }
  } else {
    setColorSpaceOfKind(*image, kind);
  }

  const auto pixelBytes = static_cast<std::uint64_t>(image->bitsPerPixel / 8);
  // The sizes are computed in 64 bits because large float images exceed 32: 20000 x 20000 pixels
  // of 16 bytes are 6.4 billion bytes.
  const std::uint64_t rowBytes = pixelBytes * static_cast<std::uint64_t>(image->width);
  if (!image->allocateData(rowBytes * static_cast<std::uint64_t>(image->height))) {
    LOG(WARNING) << "[Image] no memory for the pixels of a " << image->width << " x " << image->height << " bitmap";
    return nullptr;
  }
  for (Int32 y = 0; y < image->height; ++y) {
    // Host rows count from the top, image rows from the bottom. With a height of 4, host row 0
    // lands at row offset 3 and host row 3 at offset 0. Rows are packed without padding.
    std::uint8_t* row = image->data() + rowBytes * static_cast<std::uint64_t>(image->height - 1 - y);
    if (!bitmap->GetPixelCnt(0, y, image->width, row, static_cast<Int32>(pixelBytes), layout->readMode, 0,
                             conversion.get())) {
      LOG(WARNING) << "[Image] row " << y << " of a " << image->width << " x " << image->height
                   << " bitmap in colour mode " << mode << " could not be read";
      // One unreadable row discards the whole image, so callers never see rows that were left
      // unfilled.
      return nullptr;
    }
  }
  return image;
}

Int32 colorMode(const quillo::cg::Image* image, bool ignoreAlpha) {
  if (image == nullptr) {
    return 0;
  }
  const Int32 channels = image->channelCount;
  // Floating-point types are decided by type and channel count alone; half and double map to the
  // same 32-bit float modes as float.
  switch (image->imageDataType) {
    case ImageDataType::Half:
    case ImageDataType::Float:
    case ImageDataType::Double:
      if (channels == 3) {
        return kvhost::kColorModeRGBF;
      }
      if (channels == 4) {
        return ignoreAlpha ? kvhost::kColorModeRGBF : kvhost::kColorModeARGBF;
      }
      return 0;
    default: break;
  }
  // The guard avoids a division by zero. An image with no channels yields 0 bits here and so ends
  // in the warning at the bottom. Otherwise 48 bits over 3 channels give 16 and select RGBw, while
  // 32 over 4 give 8 and select ARGB.
  const Int32 bitsPerChannel = channels > 0 ? image->bitsPerPixel / channels : 0;
  if (bitsPerChannel == 16 || bitsPerChannel == 8) {
    const bool wide = bitsPerChannel == 16;
    if (channels == 3) {
      return wide ? kvhost::kColorModeRGBW : kvhost::kColorModeRGB;
    }
    if (channels == 4) {
      if (ignoreAlpha) {
        return wide ? kvhost::kColorModeRGBW : kvhost::kColorModeRGB;
      }
      return wide ? kvhost::kColorModeARGBW : kvhost::kColorModeARGB;
    }
    return 0;
  }
  LOG(WARNING) << "Unknown ColorMode for Image: " << channels << " channels, "
               << "int, " << image->bitsPerPixel << " bpp";
  return 0;
}

// Defined here rather than in the header, where BaseBitmap is only forward declared.
void BitmapFree::operator()(kvhost::BaseBitmap* bitmap) const { kvhost::BaseBitmap::Free(bitmap); }

BitmapPointer loadBitmapFile(const std::string& path) {
  BitmapPointer bitmap(kvhost::BaseBitmap::Alloc());
  if (bitmap == nullptr) {
    LOG(WARNING) << "Could not allocate BaseBitmap!";
    return nullptr;
  }
  const Int32 result = bitmap->Init(kvhost::Filename(kvhost::String(path)), -1);
  if (result != kvhost::kImageResultOk) {
    LOG(WARNING) << "Could not send image! Name: '" << path << "', C4D cause: " << StringHelper::imageResultText(result);
    // The bitmap allocated above is freed by its pointer on this return.
    return nullptr;
  }
  return bitmap;
}

}  // namespace pryden::C4dHelper
