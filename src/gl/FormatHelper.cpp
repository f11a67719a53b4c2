/*
 * Turns the metrics of a loaded image into the GL enums that describe its texture, and answers
 * lookups about formats from tables and switches. Control starts in createTextureFormat, which
 * picks the client data type, the channel layout and the storage format one after the other from
 * the same ImageMetrics, then adapts the layout to the chosen storage. These choices have to agree
 * with each other, so a depth or channel count added to one needs its counterpart in the others.
 * Nothing here calls GL or keeps state; unsupported input yields a fallback enum or 0.
 */
#include "gl/FormatHelper.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/cg/Image.h"
#include "logging/Log.h"

namespace quillo::gl {

namespace {

struct NamedFormat {
  GLenum format;
  const char* name;
};

// The argument is pasted behind GL_ for the enum and turned into text for the name, so the two
// cannot drift apart: RGB8 gives {GL_RGB8, "RGB8"}. Entries are therefore written without the
// prefix.
#define KALVO_FORMAT(f) NamedFormat{GL_##f, #f}

// Formats the name lookup knows. R8, RG8, R16 and similar are left out on purpose: the callers'
// logs have always shown them as "???".
constexpr std::array kNamedFormats = {
    KALVO_FORMAT(R3_G3_B2), KALVO_FORMAT(RGB4), KALVO_FORMAT(RGB5), KALVO_FORMAT(RGB8),
    KALVO_FORMAT(RGB10), KALVO_FORMAT(RGB12), KALVO_FORMAT(RGBA2), KALVO_FORMAT(RGBA4),
    KALVO_FORMAT(RGB5_A1), KALVO_FORMAT(RGBA8), KALVO_FORMAT(RGB10_A2), KALVO_FORMAT(RGBA12),
    KALVO_FORMAT(RGBA16), KALVO_FORMAT(DEPTH_COMPONENT16), KALVO_FORMAT(DEPTH_COMPONENT24),
    KALVO_FORMAT(DEPTH_COMPONENT32), KALVO_FORMAT(COMPRESSED_RED), KALVO_FORMAT(COMPRESSED_RG),
    KALVO_FORMAT(R16F), KALVO_FORMAT(R32F), KALVO_FORMAT(R8UI), KALVO_FORMAT(R32UI), KALVO_FORMAT(RG8UI),
    KALVO_FORMAT(RG16UI), KALVO_FORMAT(RG32UI), KALVO_FORMAT(COMPRESSED_RGB), KALVO_FORMAT(COMPRESSED_RGBA),
    KALVO_FORMAT(RGBA32F), KALVO_FORMAT(RGB32F), KALVO_FORMAT(RGBA16F), KALVO_FORMAT(RGB16F),
    KALVO_FORMAT(DEPTH24_STENCIL8), KALVO_FORMAT(R11F_G11F_B10F), KALVO_FORMAT(RGB9_E5), KALVO_FORMAT(SRGB8),
    KALVO_FORMAT(SRGB8_ALPHA8), KALVO_FORMAT(COMPRESSED_SRGB), KALVO_FORMAT(COMPRESSED_SRGB_ALPHA),
    KALVO_FORMAT(DEPTH_COMPONENT32F), KALVO_FORMAT(DEPTH32F_STENCIL8), KALVO_FORMAT(STENCIL_INDEX8),
    KALVO_FORMAT(RGBA32UI), KALVO_FORMAT(RGB32UI), KALVO_FORMAT(RGBA16UI), KALVO_FORMAT(RGB16UI),
    KALVO_FORMAT(RGBA8UI), KALVO_FORMAT(RGB8UI), KALVO_FORMAT(RGBA32I), KALVO_FORMAT(RGB32I),
    KALVO_FORMAT(RGBA16I), KALVO_FORMAT(RGB16I), KALVO_FORMAT(RGBA8I), KALVO_FORMAT(RGB8I),
    KALVO_FORMAT(COMPRESSED_RED_RGTC1), KALVO_FORMAT(COMPRESSED_SIGNED_RED_RGTC1),
    KALVO_FORMAT(COMPRESSED_RG_RGTC2), KALVO_FORMAT(COMPRESSED_SIGNED_RG_RGTC2),
    KALVO_FORMAT(COMPRESSED_RGBA_BPTC_UNORM), KALVO_FORMAT(COMPRESSED_SRGB_ALPHA_BPTC_UNORM),
    KALVO_FORMAT(COMPRESSED_RGB_BPTC_SIGNED_FLOAT), KALVO_FORMAT(COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT),
    KALVO_FORMAT(RG8_SNORM), KALVO_FORMAT(RGB8_SNORM), KALVO_FORMAT(RGBA8_SNORM), KALVO_FORMAT(R16_SNORM),
    KALVO_FORMAT(RG16_SNORM), KALVO_FORMAT(RGB16_SNORM), KALVO_FORMAT(RGB10_A2UI),
};

#undef KALVO_FORMAT

// The size is kept in bits because formats such as GL_RGB4 (12) and GL_RGB5 (15) do not fill whole
// bytes.
struct SizedFormat {
  GLenum format;
  int bitsPerTexel;
};

// getBytesPerPixel scans this table from the front and stops at the first match. A format without
// an entry gets size 0 and a warning there.
constexpr SizedFormat kSizedFormats[] = {
    {GL_R3_G3_B2, 8}, {GL_RGB4, 12}, {GL_RGB5, 15}, {GL_RGB8, 24}, {GL_RGB10, 30}, {GL_RGB12, 36},
    {GL_RGBA2, 8}, {GL_RGBA4, 16}, {GL_RGB5_A1, 16}, {GL_RGBA8, 32}, {GL_RGB10_A2, 32}, {GL_RGBA12, 48},
    {GL_RGBA16, 64}, {GL_DEPTH_COMPONENT16, 16}, {GL_DEPTH_COMPONENT24, 24}, {GL_DEPTH_COMPONENT32, 32},
    {GL_R8, 8}, {GL_R16, 16}, {GL_RG8, 16}, {GL_RG16, 32}, {GL_R16F, 16}, {GL_R32F, 32}, {GL_RG16F, 32},
    {GL_RG32F, 64}, {GL_R8I, 8}, {GL_R8UI, 8}, {GL_R16I, 16}, {GL_R16UI, 16}, {GL_R32I, 32}, {GL_R32UI, 32},
    {GL_RG8I, 16}, {GL_RG8UI, 16}, {GL_RG16I, 32}, {GL_RG16UI, 32}, {GL_RG32I, 64}, {GL_RG32UI, 64},
    {GL_RGBA32F, 128}, {GL_RGB32F, 96}, {GL_RGBA16F, 64}, {GL_RGB16F, 48}, {GL_DEPTH24_STENCIL8, 32},
    {GL_R11F_G11F_B10F, 32}, {GL_RGB9_E5, 32}, {GL_SRGB8, 24}, {GL_SRGB8_ALPHA8, 32},
    {GL_DEPTH_COMPONENT32F, 32}, {GL_DEPTH32F_STENCIL8, 40}, {GL_STENCIL_INDEX8, 8}, {GL_RGBA32UI, 128},
    {GL_RGB32UI, 96}, {GL_RGBA16UI, 64}, {GL_RGB16UI, 48}, {GL_RGBA8UI, 32}, {GL_RGB8UI, 24},
    {GL_RGBA32I, 128}, {GL_RGB32I, 96}, {GL_RGBA16I, 64}, {GL_RGB16I, 48}, {GL_RGBA8I, 32}, {GL_RGB8I, 24},
    {GL_R8_SNORM, 8}, {GL_RG8_SNORM, 16}, {GL_RGB8_SNORM, 24}, {GL_RGBA8_SNORM, 32}, {GL_R16_SNORM, 16},
    {GL_RG16_SNORM, 32}, {GL_RGB16_SNORM, 48}, {GL_RGB10_A2UI, 32},
};

// One format per channel count 1..4; counts above 4 take the last.
GLenum byChannels(int channels, std::array<GLenum, 4> formats) {
  // Takes zero and negative counts too, for which the index below would fall outside the array.
  if (channels <= 1) {
    return formats[0];
  }
  // Three channels pick index 2; six are cut to four and pick index 3, the last entry.
  return formats[static_cast<std::size_t>(std::min(channels, 4) - 1)];
}

}  // namespace

std::string FormatHelper::getTargetName(GLenum target) {
  switch (target) {
    case GL_TEXTURE_1D: return "GL_TEXTURE_1D";
    case GL_TEXTURE_2D: return "GL_TEXTURE_2D";
    case GL_TEXTURE_3D: return "GL_TEXTURE_3D";
    case GL_TEXTURE_RECTANGLE: return "GL_TEXTURE_RECTANGLE";
    case GL_TEXTURE_CUBE_MAP: return "GL_TEXTURE_CUBE_MAP";
    case GL_TEXTURE_1D_ARRAY: return "GL_TEXTURE_1D_ARRAY";
    case GL_TEXTURE_2D_ARRAY: return "GL_TEXTURE_2D_ARRAY";
    case GL_TEXTURE_BUFFER: return "GL_TEXTURE_BUFFER";
    case GL_TEXTURE_CUBE_MAP_ARRAY: return "GL_TEXTURE_CUBE_MAP_ARRAY";
    case GL_TEXTURE_2D_MULTISAMPLE:
    case GL_TEXTURE_2D_MULTISAMPLE_ARRAY: return "GL_TEXTURE_2D_MULTISAMPLE";
    default: return "unknown GL texture target";
  }
}

std::string FormatHelper::getInternalFormatName(const TextureFormat& format) {
  for (const NamedFormat& entry : kNamedFormats) {
    if (entry.format == format.internalFormat) {
      return entry.name;
    }
  }
  return "???";
}

std::uint8_t FormatHelper::getBytesPerPixel(const TextureFormat& format) {
  for (const SizedFormat& entry : kSizedFormats) {
    if (entry.format == format.internalFormat) {
      // Only whole bytes count: GL_RGB5 with 15 bits gives 1, GL_DEPTH32F_STENCIL8 with 40 gives
      // 5. The largest entry, 128 bits, gives 16, so the narrowing cast loses nothing.
      return static_cast<std::uint8_t>(entry.bitsPerTexel / 8);
    }
  }
  LOG(WARNING) << "[FormatHelper] Unrecognized GL texture format bytes-per-pixel: 0x" << std::hex
               << format.internalFormat;
  return 0;
}

// Describes the channel order in client memory, before any adjustment for integer storage. The
// reversed order matters for three and four channels only.
GLenum FormatHelper::parseImageFormat(const ImageMetrics& image) {
  switch (image.channelCount) {
    case 1: return GL_RED;
    case 2: return GL_RG;
    case 3: return image.isRgbInversed ? GL_BGR : GL_RGB;
    case 4: return image.isRgbInversed ? GL_BGRA : GL_RGBA;
    default:
      LOG(WARNING) << "[FormatHelper] unknown image format " << image.bitsPerChannel() << " bits per channel, "
                   << image.channelCount << " channels for " << image.name;
      // The fallback is still a valid layout, so callers cannot tell this case from a real
      // three-channel image; only the log shows it.
      return GL_RGB;
  }
}

// Lists formats whose texels reach the shader as integers. Normalised formats such as GL_R8 and
// GL_R16 do not belong here: they are read as fractions and take the plain layouts.
bool FormatHelper::isIntegerFormat(GLenum internalFormat) {
  switch (internalFormat) {
    case GL_R8I: case GL_R8UI: case GL_R16I: case GL_R16UI: case GL_R32I: case GL_R32UI:
    case GL_RG8I: case GL_RG8UI: case GL_RG16I: case GL_RG16UI: case GL_RG32I: case GL_RG32UI:
    case GL_RGB8I: case GL_RGB8UI: case GL_RGB16I: case GL_RGB16UI: case GL_RGB32I: case GL_RGB32UI:
    case GL_RGBA8I: case GL_RGBA8UI: case GL_RGBA16I: case GL_RGBA16UI: case GL_RGBA32I: case GL_RGBA32UI:
    case GL_RGB10_A2UI: return true;
    default: return false;
  }
}

GLenum FormatHelper::getUploadPixelFormat(GLenum internalFormat, GLenum pixelFormat) {
  if (!isIntegerFormat(internalFormat)) {
    return pixelFormat;
  }
  switch (pixelFormat) {
    case GL_RED: return GL_RED_INTEGER;
    case GL_RG: return GL_RG_INTEGER;
    case GL_RGB: return GL_RGB_INTEGER;
    case GL_BGR: return GL_BGR_INTEGER;
    case GL_RGBA: return GL_RGBA_INTEGER;
    case GL_BGRA: return GL_BGRA_INTEGER;
    // Layouts already converted, such as GL_RED_INTEGER, also land here, so applying the method
    // twice gives the same result as once.
    default: return pixelFormat;
  }
}

// Decides by the depth of a single channel, not of the pixel: 96 bits per pixel over three
// channels is 32 bits per channel. Integer images always get a format; floating-point ones only at
// 16 and 32 bits.
GLenum FormatHelper::parseTextureFormat(const ImageMetrics& image, bool allowSrgb) {
  const int channels = image.channelCount;
  const int bits = image.bitsPerChannel();
  if (!image.isFloatingPoint()) {
    // GL has no 32-bit normalised colour formats, so these images go to unsigned integer storage.
    // This is the one branch whose result makes getUploadPixelFormat change the layout.
    if (bits == 32) {
      return byChannels(channels, {GL_R32UI, GL_RG32UI, GL_RGB32UI, GL_RGBA32UI});
    }
    if (bits == 16) {
      return byChannels(channels, {GL_R16, GL_RG16, GL_RGB16, GL_RGBA16});
    }
    // One- and two-channel images and other depths fall through to linear storage even when marked
    // sRGB. More than four channels are treated as four, as in byChannels.
    if (allowSrgb && image.isSrgb && channels >= 3 && bits == 8) {
      return channels == 3 ? GL_SRGB : GL_SRGB_ALPHA;
    }
    // Integer depths other than 8, 16 and 32 end here too, matching parsePixelType, which
    // describes them as unsigned bytes.
    return byChannels(channels, {GL_R8, GL_RG8, GL_RGB8, GL_RGBA8});
  }
  if (bits == 32) {
    return byChannels(channels, {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F});
  }
  if (bits == 16) {
    return byChannels(channels, {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F});
  }
  // Doubles also arrive here: parsePixelType answers GL_DOUBLE for 64 bits, but this method has no
  // storage format for them.
  LOG(WARNING) << "[FormatHelper] Unsupported bits per Channel for float image.";
  LOG(WARNING) << "[FormatHelper] unknown texture format " << bits << " bits per channel, " << channels
               << " channels for: " << image.name;
  return 0;
}

// Has to follow the same depth split as parseTextureFormat, because the type describes the client
// data that fills that storage. Integer data is described as unsigned throughout.
GLenum FormatHelper::parsePixelType(const ImageMetrics& image) {
  const int bits = image.bitsPerChannel();
  if (!image.isFloatingPoint()) {
    return bits == 32 ? GL_UNSIGNED_INT : bits == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
  }
  switch (bits) {
    case 16: return GL_HALF_FLOAT;
    case 32: return GL_FLOAT;
    case 64: return GL_DOUBLE;
    default: return 0;
  }
}

TextureFormat FormatHelper::createTextureFormat(const ImageMetrics& image, bool allowSrgb) {
  TextureFormat format;
  format.target = GL_TEXTURE_2D;
  format.generateMipmaps = true;
  // A depth of 0 or 1 counts as a flat image. Volumes switch both the target and the mipmap
  // default.
  if (image.depth > 1) {
    format.target = GL_TEXTURE_3D;
    format.generateMipmaps = false;
  }
  format.dataType = parsePixelType(image);
  format.pixelFormat = parseImageFormat(image);
  format.internalFormat = parseTextureFormat(image, allowSrgb);
  // Must come after the internal format is known, since that decides whether the layout changes.
  // For a three-channel image with 32-bit integers, GL_RGB32UI turns GL_RGB into GL_RGB_INTEGER;
  // GL rejects an upload that mixes integer storage with a plain layout.
  format.pixelFormat = getUploadPixelFormat(format.internalFormat, format.pixelFormat);
  format.setUnpackAlignment = false;
  format.swizzleChannels = false;
  return format;
}

ImageMetrics FormatHelper::getImageMetrics(const cg::Image& image) {
  ImageMetrics metrics;
  metrics.width = image.width;
  metrics.height = image.height;
  metrics.depth = image.depth;
  metrics.bitsPerPixel = image.bitsPerPixel;
  // The type travels as a bare number, and isFloatingPoint compares it with 6, 7 and 8, so the
  // image's enumerators have to keep those values.
  metrics.imageDataType = static_cast<int>(image.imageDataType);
  metrics.channelCount = image.channelCount;
  metrics.isSrgb = image.colorSpace == cg::ColorSpace::SRGB;
  metrics.isRgbInversed = image.isRgbInversed;
  metrics.name = image.name;
  return metrics;
}

// Goes through the metrics so that both overloads reach the same decision for the same image.
TextureFormat FormatHelper::createTextureFormat(const cg::Image& image, bool allowSrgb) {
  return createTextureFormat(getImageMetrics(image), allowSrgb);
}

}  // namespace quillo::gl
