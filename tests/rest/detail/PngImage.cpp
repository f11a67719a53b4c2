/*
 * Turns PNG bytes into an image by way of a scratch file; bytes without the signature, or that the
 * loader rejects, give null.
 */
#include "detail/PngImage.h"

#include "base/imageio/OpenImageLoader.h"
#include "support/ScratchFolder.h"

namespace kalvo::test {

std::shared_ptr<quillo::cg::Image> decodePng(const std::string& bytes) {
  if (!hasPngSignature(bytes)) {
    return nullptr;
  }
  // The loader reads files only; the folder is the test's own.
  const ScratchFolder folder;
  const auto file = folder.write("decoded.png", bytes);
  auto image = std::make_shared<quillo::cg::Image>();
  quillo::imageio::OpenImageLoader loader;
  if (!loader.loadImage(file.string(), *image, 0, true)) {
    return nullptr;
  }
  return image;
}

// Searching backwards from position 0 can only match at the very start.
bool hasPngSignature(const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

}  // namespace kalvo::test
