/*
 * Makes small in-memory images: 8-bit ones of a constant byte, float RGB ones computed texel by
 * texel, and copies with their rows reversed. The header is filled before the pixel memory is
 * requested, since the two makers take the size from expectedDataSize(). Pixels are written only
 * if the allocation succeeds; otherwise the image still comes back, with its header alone.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "base/cg/Image.h"

namespace pryden::test {

// An 8-bit image with pixels, every byte `fill`.
inline std::shared_ptr<quillo::cg::Image> makeImage(const std::string& name, std::uint64_t modificationHash,
                                                    int channels = 4, std::uint8_t fill = 0x80, int width = 2,
                                                    int height = 2) {
  auto image = std::make_shared<quillo::cg::Image>();
  image->name = name;
  image->width = width;
  image->height = height;
  image->depth = 1;
  image->channelCount = channels;
  // One byte per channel, so the default four channels give 32 bits.
  image->bitsPerPixel = channels * 8;
  image->imageDataType = quillo::cg::ImageDataType::Int8;
  image->colorSpace = quillo::cg::ColorSpace::Linear;
  image->modificationHash = modificationHash;
  if (image->allocateData(image->expectedDataSize())) {
    std::memset(image->data(), fill, image->dataSize());
  }
  return image;
}

// A linear RGB float image whose texel (x, y) is radiance(x, y); rows bottom first.
inline std::shared_ptr<quillo::cg::Image> makeFloatImage(const std::string& name, int width, int height,
                                                         const std::function<glm::vec3(int, int)>& radiance) {
  auto image = std::make_shared<quillo::cg::Image>();
  image->name = name;
  image->width = width;
  image->height = height;
  image->depth = 1;
  image->channelCount = 3;
  image->bitsPerPixel = 96;
  image->imageDataType = quillo::cg::ImageDataType::Float;
  image->colorSpace = quillo::cg::ColorSpace::Linear;
  // The hash is the same for every image made here; a test that needs two of them to differ by
  // hash must set it afterwards.
  image->modificationHash = 1;
  if (image->allocateData(image->expectedDataSize())) {
    auto* texels = reinterpret_cast<float*>(image->data());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const glm::vec3 value = radiance(x, y);
        // Three floats per texel, row by row: at width 4, texel (1, 2) starts at float 3 * (2 * 4
        // + 1) = 27. The cast makes the product a size_t instead of an int.
        float* texel = texels + 3 * (static_cast<std::size_t>(y) * width + x);
        texel[0] = value.r;
        texel[1] = value.g;
        texel[2] = value.b;
      }
    }
  }
  return image;
}

// A copy with the rows in reverse order (top row first for a stored image).
inline std::shared_ptr<quillo::cg::Image> flippedCopy(const quillo::cg::Image& image) {
  auto copy = std::make_shared<quillo::cg::Image>();
  copy->copyHeader(image);
  // Assumes rows packed without padding: 2 pixels of 32 bits are 8 bytes.
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * image.bitsPerPixel / 8;
  if (copy->allocateData(image.dataSize())) {
    for (int y = 0; y < image.height; ++y) {
      // With a height of 4, row 0 takes source row 3 and row 3 takes source row 0.
      std::memcpy(copy->data() + y * rowBytes, image.data() + (image.height - 1 - y) * rowBytes, rowBytes);
    }
  }
  return copy;
}

}  // namespace pryden::test
