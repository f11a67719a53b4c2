/*
 * Turns an image file into tightly packed pixels of at most four channels. The library loads the
 * file, the checks refuse layouts the copy loop could not walk, then each channel is copied as it
 * is or widened to a 32-bit float through floatAt. Nothing is kept between calls.
 */
#include "host/scenario/detail/ImageLibraryReader.h"

#include <cstring>
#include <new>

#include <glm/gtc/packing.hpp>

#include "base/cg/Image.h"
#include "base/imageio/OpenImageLoader.h"

namespace kvhost::detail {
namespace {

using quillo::cg::ImageDataType;

// Copies with memcpy because a channel's address need not be aligned for its type. Integers are
// read unsigned and scaled to 0..1, so 0xFFFFFFFF gives 1.0. The default case serves Float alone,
// as read() lets no other type through to here.
Float32 floatAt(const std::uint8_t* at, ImageDataType type) {
  switch (type) {
    case ImageDataType::Half: {
      std::uint16_t v = 0;
      std::memcpy(&v, at, sizeof v);
      return glm::unpackHalf1x16(v);
    }
    case ImageDataType::Int32: {
      std::uint32_t v = 0;
      std::memcpy(&v, at, sizeof v);
      return static_cast<Float32>(v / 4294967295.0);
    }
    case ImageDataType::Double: {
      double v = 0.0;
      std::memcpy(&v, at, sizeof v);
      return static_cast<Float32>(v);
    }
    default: {
      Float32 v = 0.0f;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
  }
}

}  // namespace

Int32 ImageLibraryReader::read(const std::string& path, ImageFilePixels& image) {
  quillo::imageio::OpenImageLoader loader;
  quillo::cg::Image loaded;
  // A pixel size that does not divide evenly among the channels has no single channel width to
  // step by.
  if (!loader.loadImage(path, loaded, 0, true) || loaded.channelCount <= 0 || loaded.width <= 0 ||
      loaded.height <= 0 || loaded.bitsPerPixel % loaded.channelCount != 0) {
    return kImageResultFileStructure;
  }
  const Int32 sourceBytes = loaded.bitsPerPixel / loaded.channelCount / 8;
  const ImageDataType type = loaded.imageDataType;
  const bool asFloat = type == ImageDataType::Half || type == ImageDataType::Float ||
                       type == ImageDataType::Double || type == ImageDataType::Int32;
  if (!asFloat && type != ImageDataType::Int8 && type != ImageDataType::Int16) {
    return kImageResultFileStructure;
  }
  image.width = loaded.width;
  image.height = loaded.height;
  image.channels = loaded.channelCount < 4 ? loaded.channelCount : 4;
  image.isFloat = asFloat;
  image.bitsPerChannel = asFloat ? 32 : sourceBytes * 8;
  image.isLinear = loaded.colorSpace == quillo::cg::ColorSpace::Linear;
  const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  const std::size_t targetBytes = static_cast<std::size_t>(image.bitsPerChannel / 8);
  // The loop below trusts this size check; without it a short buffer would be read past its end.
  if (loaded.dataSize() < pixels * static_cast<std::size_t>(loaded.channelCount) * static_cast<std::size_t>(sourceBytes)) {
    return kImageResultFileStructure;
  }
  try {
    image.pixels.resize(pixels * static_cast<std::size_t>(image.channels) * targetBytes);
  } catch (const std::bad_alloc&) {
    return kImageResultOutOfMemory;
  }
  const std::uint8_t* source = loaded.data();
  UChar* target = image.pixels.data();
  for (std::size_t p = 0; p < pixels; ++p) {
    // Steps by the file's own channel count, so channels after the fourth are skipped: five 2-byte
    // channels advance 10 bytes and copy 8.
    const std::uint8_t* from = source + p * static_cast<std::size_t>(loaded.channelCount * sourceBytes);
    for (Int32 c = 0; c < image.channels; ++c) {
      if (asFloat) {
        const Float32 v = floatAt(from + c * sourceBytes, type);
        std::memcpy(target, &v, sizeof v);
      } else {
        std::memcpy(target, from + c * sourceBytes, static_cast<std::size_t>(sourceBytes));
      }
      target += targetBytes;
    }
  }
  return kImageResultOk;
}

}  // namespace kvhost::detail
