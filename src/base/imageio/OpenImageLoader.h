#pragma once

// Image files through OpenImageIO. Its headers stay in the .cpp: they are slow to compile.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/imageio/IImageLoader.h"

namespace quillo::imageio {

class OpenImageLoader final : public IImageLoader {
public:
  // Profiles "loading" and "blitting" on the default timeline logger. Files go through
  // OpenImageIO's shared image cache; `invalidateCache` makes it read a file that changed.
  bool loadImage(const std::string& path, cg::Image& image, int flags, bool invalidateCache) override;
  bool applyGamma(cg::Image& image, const cg::Image& description) override;

  // Linear values for an image whose file names another colour encoding. Returns the source itself
  // when there is nothing to do (no image, already linear, or 8-bit sRGB colour that the GPU
  // decodes); otherwise a new image with the profile-decoded flag. When no conversion applies, or
  // it fails (logged), the new image holds the source's pixels unchanged and keeps its colour space.
  static std::shared_ptr<cg::Image> decodeWithEmbeddedProfile(const std::shared_ptr<cg::Image>& source);

  // Writes tightly packed pixels (8-bit, or 32-bit float with `isFloat`) to the file; the extension
  // chooses the format. `swapRedBlue` exchanges channels 0 and 2, `flip` stores the last row first.
  // Four channels given to a format without alpha are written as their first three. False (logged)
  // on failure.
  [[nodiscard]] static bool saveImage(const std::string& path, const void* pixels, int width, int height,
                                      int channelCount, bool isFloat, bool swapRedBlue, bool flip);
};

// saveImage into memory: the bytes of the file that `extension` (for example "png") names. No file
// is written. No value (logged) on failure.
std::optional<std::vector<std::uint8_t>> encodeImageToMemory(const std::string& extension, const void* pixels,
                                                              int width, int height, int channelCount,
                                                              bool isFloat, bool swapRedBlue, bool flip);

}  // namespace quillo::imageio
