#include "host/draw/BaseBitmap.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "host/draw/ColorProfileConvert.h"
#include "host/draw/detail/PixelConversion.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

std::atomic<bool> g_allocationRefused{false};

constexpr UInt64 kLargestRaster = UInt64{4} << 30;

Int32 modeOfDepth(Int32 depth) {
  switch (depth) {
    case 8: return kColorModeGray;
    case 16: return kColorModeGrayW;
    case 24: return kColorModeRGB;
    case 32: return kColorModeARGB;
    case 48: return kColorModeRGBW;
    case 64: return kColorModeARGBW;
    case 96: return kColorModeRGBF;
    case 128: return kColorModeARGBF;
    default: return 0;
  }
}

Int32 modeOfFile(const ImageFilePixels& image) {
  static constexpr Int32 base[] = {kColorModeGray, kColorModeAGray, kColorModeRGB, kColorModeARGB};
  const Int32 mode = base[image.channels - 1];
  if (image.isFloat) {
    return mode + 32;
  }
  return image.bitsPerChannel == 16 ? mode + 16 : mode;
}

bool isGrey(Int32 mode) {
  ColorModeLayout layout;
  return GetColorModeLayout(mode, layout) && layout.model == ColorModel::Single;
}

bool carriesSrgbCurve(ColorProfileKind kind) { return kind == ColorProfileKind::SRGB || kind == ColorProfileKind::SGray; }

}  // namespace

BaseBitmap* BaseBitmap::Alloc() {
  if (g_allocationRefused) {
    LOG(WARNING) << "[Host] BaseBitmap::Alloc: the host cannot allocate a bitmap";
    return nullptr;
  }
  return new (std::nothrow) BaseBitmap();
}

void BaseBitmap::Free(BaseBitmap*& bitmap) {
  delete bitmap;
  bitmap = nullptr;
}

void BaseBitmap::setAllocationRefused(bool refused) { g_allocationRefused = refused; }

void BaseBitmap::makeEmpty() {
  m_width = 0;
  m_height = 0;
  m_mode = 0;
  m_layout.reset();
  m_profile.reset();
  m_pixels.reset();
  m_pixelBytes = 0;
}

Int32 BaseBitmap::allocate(Int32 width, Int32 height, Int32 mode) {
  makeEmpty();
  if (width < 0 || height < 0) {
    return kImageResultParameterError;
  }
  ColorModeLayout layout;
  if (GetColorModeLayout(mode, layout)) {
    const UInt64 bytes = static_cast<UInt64>(width) * static_cast<UInt64>(height) *
                         static_cast<UInt64>(layout.bytesPerPixel());
    if (bytes > kLargestRaster) {
      return kImageResultOutOfMemory;
    }
    if (bytes > 0) {
      m_pixels.reset(new (std::nothrow) UChar[bytes]());
      if (!m_pixels) {
        return kImageResultOutOfMemory;
      }
    }
    m_pixelBytes = static_cast<std::size_t>(bytes);
    m_layout = layout;
    m_profile = isGrey(mode) ? ColorProfile::GetDefaultSGray() : ColorProfile::GetDefaultSRGB();
  }
  m_width = width;
  m_height = height;
  m_mode = mode;
  return kImageResultOk;
}

Int32 BaseBitmap::Init(Int32 width, Int32 height, Int32 depth) {
  const Int32 mode = modeOfDepth(depth);
  if (mode == 0) {
    makeEmpty();
    return kImageResultParameterError;
  }
  return allocate(width, height, mode);
}

Int32 BaseBitmap::initWithColorMode(Int32 width, Int32 height, Int32 mode) { return allocate(width, height, mode); }

Int32 BaseBitmap::Init(const Filename& name, Int32 frame) {
  makeEmpty();
  const std::string path = name.GetString().utf8();
  const auto fail = [&](Int32 code, const char* reason) {
    LOG(WARNING) << "[Host] BaseBitmap::Init " << path << ": " << reason << " (" << code << ")";
    makeEmpty();
    return code;
  };
  if (const auto forced = ImageFiles::forcedResult(name); forced && *forced != kImageResultOk) {
    return fail(*forced, "the test host forced this result");
  }
  if (frame < -1 || frame > 0) {
    return fail(kImageResultParameterError, "these files hold one frame");
  }
  if (name.IsEmpty()) {
    return fail(kImageResultNoSuchFile, "no file name");
  }
  std::error_code code;
  const auto status = std::filesystem::status(path, code);
  if (!std::filesystem::exists(status)) {
    return fail(kImageResultNoSuchFile, "no such file");
  }
  if (!std::filesystem::is_regular_file(status) || !std::ifstream(path, std::ios::binary)) {
    return fail(kImageResultFileError, "no file that can be read");
  }
  if (ImageFiles::recognise(path).empty()) {
    return fail(kImageResultWrongType, "no image file of a type the host loads");
  }
  const auto reader = ImageFiles::reader();
  if (!reader) {
    return fail(kImageResultUnknown, "no image reader is installed");
  }
  ImageFilePixels image;
  const Int32 result = reader->read(path, image);
  if (result != kImageResultOk) {
    return fail(result, "the image does not load");
  }
  const bool depthKnown = (image.bitsPerChannel == 8 || image.bitsPerChannel == 16) ? !image.isFloat
                                                                                      : image.bitsPerChannel == 32 && image.isFloat;
  if (image.width <= 0 || image.height <= 0 || image.channels < 1 || image.channels > 4 || !depthKnown) {
    return fail(kImageResultFileStructure, "the reader gave an image of no layout this host has");
  }
  const Int32 allocated = allocate(image.width, image.height, modeOfFile(image));
  if (allocated != kImageResultOk) {
    return fail(allocated, "the pixels do not fit");
  }
  if (image.pixels.size() != m_pixelBytes) {
    return fail(kImageResultFileStructure, "the reader gave fewer or more pixels than the size");
  }
  std::memcpy(m_pixels.get(), image.pixels.data(), m_pixelBytes);
  const bool grey = image.channels <= 2;
  if (image.isLinear) {
    m_profile = grey ? ColorProfile::GetDefaultLinearGray() : ColorProfile::GetDefaultLinearRGB();
  } else {
    m_profile = grey ? ColorProfile::GetDefaultSGray() : ColorProfile::GetDefaultSRGB();
  }
  m_sourceFile = name;
  return kImageResultOk;
}

Int32 BaseBitmap::GetBitsPerPixel() const { return m_layout ? m_layout->bitsPerPixel() : 0; }

Bool BaseBitmap::SetColorProfile(const ColorProfile& profile) {
  if (!m_layout) {
    return false;
  }
  m_profile = profile;
  return true;
}

std::size_t BaseBitmap::offsetOf(Int32 x, Int32 y) const {
  const auto index = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
  return index * static_cast<std::size_t>(m_layout->bytesPerPixel());
}

Bool BaseBitmap::GetPixelCnt(Int32 x, Int32 y, Int32 count, UChar* buffer, Int32 increment, Int32 destinationMode,
                             Int32 /*flags*/, const ColorProfileConvert* conversion) const {
  ColorModeLayout destination;
  if (buffer == nullptr || count < 0 || !m_layout || !GetColorModeLayout(destinationMode, destination) ||
      x < 0 || y < 0 || y >= m_height || x > m_width - count || increment < destination.bytesPerPixel() ||
      !detail::canConvert(*m_layout, destination)) {
    return false;
  }
  detail::PixelTransform transform;
  if (conversion != nullptr) {
    if (!conversion->isPrepared() || conversion->sourceMode() != m_mode ||
        conversion->destinationMode() != destinationMode) {
      LOG(WARNING) << "[Host] BaseBitmap::GetPixelCnt: the conversion is not prepared from mode " << m_mode
                   << " to mode " << destinationMode;
      return false;
    }
    transform.decodeSrgb = carriesSrgbCurve(conversion->sourceKind());
    transform.encodeSrgb = carriesSrgbCurve(conversion->destinationKind());
    transform.bgr = conversion->isBgr();
  }
  for (Int32 i = 0; i < count; ++i) {
    detail::convertPixel(*m_layout, m_pixels.get() + offsetOf(x + i, y), destination, buffer + static_cast<Int>(i) * increment,
                         conversion != nullptr ? &transform : nullptr);
  }
  return true;
}

Bool BaseBitmap::SetPixelCnt(Int32 x, Int32 y, Int32 count, const UChar* buffer, Int32 increment, Int32 sourceMode,
                             Int32 /*flags*/) {
  ColorModeLayout source;
  if (buffer == nullptr || count < 0 || !m_layout || !GetColorModeLayout(sourceMode, source) || x < 0 || y < 0 ||
      y >= m_height || x > m_width - count || increment < source.bytesPerPixel() ||
      !detail::canConvert(source, *m_layout)) {
    return false;
  }
  for (Int32 i = 0; i < count; ++i) {
    detail::convertPixel(source, buffer + static_cast<Int>(i) * increment, *m_layout,
                         m_pixels.get() + offsetOf(x + i, y), nullptr);
  }
  return true;
}

}  // namespace kvhost
