#pragma once

#include <string>

#include "base/cg/Image.h"

namespace quillo::imageio {

// Flag of loadImage: store the first file row last, as OpenGL expects.
inline constexpr int loadFlipVertically = 2;

// Reads image files into images. Implementations keep no state between calls and may be used
// from any thread.
class IImageLoader {
public:
  virtual ~IImageLoader() = default;

  // Fills the image with the file's metrics and its pixels in the file's own pixel type. False
  // (logged) when the file cannot be read.
  [[nodiscard]] virtual bool loadImage(const std::string& path, cg::Image& image, int flags,
                                       bool invalidateCache) = 0;
  // Raises every channel of the image's pixels to the power `gamma` of the description, in place,
  // reading them with the description's metrics. True when the pixels changed.
  [[nodiscard]] virtual bool applyGamma(cg::Image& image, const cg::Image& description) = 0;
};

}  // namespace quillo::imageio
