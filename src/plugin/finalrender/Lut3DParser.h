#pragma once

#include <cstdint>

#include "plugin/finalrender/CinemaLutParser.h"

namespace pryden {

// An N x N x N lookup image of 32-bit float RGBA (128 bits per pixel, data type 7), x fastest, then
// y, then z (pixel (z N + y) N + x): red and alpha sample their curves at x / N, green at y / N,
// blue at z / N, unclamped. The hash folds the four values of every pixel in that order.
class Lut3DParser final : public CinemaLutParser {
public:
  // `edge` is N, at least 1 (the factory makes 16 and 32).
  explicit Lut3DParser(std::int32_t edge) : m_edge(edge) {}

  std::shared_ptr<quillo::cg::Image> build(const kvhost::BaseDocument* document,
                                           const kvhost::BaseContainer& settings) override;
  std::int32_t edge() const { return m_edge; }

private:
  std::int32_t m_edge;
};

}  // namespace pryden
