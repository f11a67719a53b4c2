/*
 * Builds small in-memory images for tests, with or without pixel data. Both helpers share one
 * construction path, so the two kinds differ in their pixels and not in their metrics.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/cg/Image.h"

namespace pryden::test {

// An image with pixels: `channels` channels of `bitsPerChannel` integer bits, every byte `fill`.
inline std::shared_ptr<quillo::cg::Image> makeImage(const std::string& name, std::uint64_t modificationHash,
                                                    quillo::cg::ColorSpace colorSpace = quillo::cg::ColorSpace::Linear,
                                                    int width = 2, int height = 2, int channels = 4,
                                                    int bitsPerChannel = 8, std::uint8_t fill = 0x80) {
  auto image = std::make_shared<quillo::cg::Image>();
  image->name = name;
  image->width = width;
  image->height = height;
  image->depth = 1;
  image->channelCount = channels;
  image->bitsPerPixel = channels * bitsPerChannel;
  // Any depth other than 16 is stored as Int8, so callers should pass 8 or 16.
  image->imageDataType = bitsPerChannel == 16 ? quillo::cg::ImageDataType::Int16 : quillo::cg::ImageDataType::Int8;
  image->colorSpace = colorSpace;
  image->modificationHash = modificationHash;
  // The size is asked for after the metrics are filled in, as it is the size expected for them.
  // The fill works byte by byte: 0x80 gives 0x8080 in a 16-bit channel. If the allocation fails
  // the fill is skipped and the image is still returned.
  if (image->allocateData(image->expectedDataSize())) {
    std::memset(image->data(), fill, image->dataSize());
  }
  return image;
}

// The same metrics, but no pixels.
inline std::shared_ptr<quillo::cg::Image> makeImageWithoutPixels(const std::string& name,
                                                                 std::uint64_t modificationHash) {
  auto image = makeImage(name, modificationHash);
  // Built in full first and then emptied, which keeps the metrics the same as those of
  // makeImage().
  image->releaseData();
  return image;
}

}  // namespace pryden::test
