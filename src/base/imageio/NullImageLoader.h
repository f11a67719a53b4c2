#pragma once

#include "base/imageio/IImageLoader.h"

namespace quillo::imageio {

// Loads nothing, for code under test that needs a loader but no files.
class NullImageLoader final : public IImageLoader {
public:
  bool loadImage(const std::string&, cg::Image&, int, bool) override { return false; }
  bool applyGamma(cg::Image&, const cg::Image&) override { return false; }
};

}  // namespace quillo::imageio
