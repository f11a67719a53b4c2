/*
 * Fills a cube of float pixels from the four grading curves and hashes the samples as it goes. The
 * size and format are set first, then the memory is allocated, and the pixels are written in one
 * forward pass. The hash is stored only after the last pixel.
 */
#include "plugin/finalrender/Lut3DParser.h"

#include <cstring>

#include "base/cg/Image.h"
#include "base/data/Hash.h"
#include "plugin/finalrender/detail/GradingCurves.h"

namespace pryden {

std::shared_ptr<quillo::cg::Image> Lut3DParser::build(const kvhost::BaseDocument* document,
                                                      const kvhost::BaseContainer& settings) {
  const detail::GradingCurves curves(settings);
  std::shared_ptr<quillo::cg::Image> image = detail::makeLutImage(document);
  const std::int32_t n = m_edge;
  image->width = n;
  image->height = n;
  image->depth = n;
  image->bitsPerPixel = 128;
  image->imageDataType = quillo::cg::ImageDataType::Float;
  // The edge is widened before multiplying so that the product is formed in 64 bits. An edge of 32
  // gives 32768 pixels, or 524288 bytes at 16 bytes each.
  const std::uint64_t pixels = std::uint64_t(n) * std::uint64_t(n) * std::uint64_t(n);
  if (!detail::allocateLutPixels(*image, pixels * 4 * sizeof(float))) {
    return nullptr;
  }
  std::uint64_t hash = 0;
  std::uint8_t* out = image->data();
  const float edge = static_cast<float>(n);
  for (std::int32_t z = 0; z < n; ++z) {
    // Blue is constant within a slice and green within a row, so each is sampled outside the inner
    // loop.
    const double b = detail::curveValue(curves.blue, static_cast<float>(z) / edge);
    for (std::int32_t y = 0; y < n; ++y) {
      const double g = detail::curveValue(curves.green, static_cast<float>(y) / edge);
      for (std::int32_t x = 0; x < n; ++x) {
        const double r = detail::curveValue(curves.red, static_cast<float>(x) / edge);
        const double a = detail::curveValue(curves.alpha, static_cast<float>(x) / edge);
        const float pixel[4] = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                                static_cast<float>(a)};
        // The buffer is raw bytes, and copying avoids writing floats through a byte pointer.
        std::memcpy(out, pixel, sizeof pixel);
        out += sizeof pixel;
        // The doubles are hashed, not the narrowed floats stored in the pixel.
        for (const double v : {r, g, b, a}) {
          quillo::data::hashCombine(hash, v);
        }
      }
    }
  }
  image->modificationHash = hash;
  return image;
}

}  // namespace pryden
