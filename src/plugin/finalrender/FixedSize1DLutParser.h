#pragma once

#include "plugin/finalrender/CinemaLutParser.h"

namespace pryden {

// A 256 x 1 lookup image, 8 bits per channel: pixel i holds the four curves at t = i / 256 (the
// last sample at 255 / 256), each clamped to [0, 1] and scaled to 255 with truncation, in the order
// R, G, B, A. The hash folds the unclamped values, so curve sets that differ only outside [0, 1]
// give equal pixels and different hashes. The image declares 32 bits per pixel in four 8-bit
// channels (data type 2): what its 1024 bytes hold and what the image record and the image stream
// check a body against.
class FixedSize1DLutParser final : public CinemaLutParser {
public:
  static constexpr int kWidth = 256;

  std::shared_ptr<quillo::cg::Image> build(const kvhost::BaseDocument* document,
                                           const kvhost::BaseContainer& settings) override;
};

}  // namespace pryden
