#pragma once

#include <cstdint>
#include <string>

#include "gl/TextureFormat.h"

namespace quillo::cg {
class Image;
}

namespace quillo::gl {

// What the format decisions read of a loaded image.
struct ImageMetrics {
  // The image's data type codes 6, 7 and 8 (half, float, double) are floating point; every other
  // value is an integer kind.
  enum : int { HalfType = 6, FloatType = 7, DoubleType = 8 };

  int width = 0;
  int height = 0;
  int depth = 1;
  int bitsPerPixel = 0;  // all channels together
  int imageDataType = 0;
  int channelCount = 1;
  bool isSrgb = false;         // colour space sRGB-encoded
  bool isRgbInversed = false;  // blue-green-red channel order
  std::string name;

  bool isFloatingPoint() const {
    return imageDataType == HalfType || imageDataType == FloatType || imageDataType == DoubleType;
  }
  int bitsPerChannel() const { return channelCount > 0 ? bitsPerPixel / channelCount : 0; }
};

// Stateless answers about GL texture formats, and the GL description of an image's texture.
class FormatHelper {
public:
  // "GL_TEXTURE_2D" ...; "unknown GL texture target" for anything else.
  static std::string getTargetName(GLenum target);
  // The enum name without "GL_" for the known sized and compressed formats, "???" otherwise.
  static std::string getInternalFormatName(const TextureFormat& format);
  // Nominal bits per texel / 8, rounded down; 0 with a warning for unknown, compressed and unsized formats.
  static std::uint8_t getBytesPerPixel(const TextureFormat& format);

  static GLenum parseImageFormat(const ImageMetrics& image);
  // The client layout an upload into internalFormat needs: integer storage only accepts the *_INTEGER
  // layouts, so GL_RED ... GL_BGRA become their integer form; everything else is returned unchanged.
  static GLenum getUploadPixelFormat(GLenum internalFormat, GLenum pixelFormat);
  static bool isIntegerFormat(GLenum internalFormat);
  // 0 (with warnings) for floating-point images of unsupported depth.
  static GLenum parseTextureFormat(const ImageMetrics& image, bool allowSrgb);
  // 0 for floating-point images of unsupported depth.
  static GLenum parsePixelType(const ImageMetrics& image);
  static TextureFormat createTextureFormat(const ImageMetrics& image, bool allowSrgb);
  static TextureFormat createTextureFormat(const cg::Image& image, bool allowSrgb);
  static ImageMetrics getImageMetrics(const cg::Image& image);
};

}  // namespace quillo::gl
