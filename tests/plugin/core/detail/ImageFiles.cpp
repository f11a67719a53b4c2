/*
 * Writes a plain grey PNG for tests that need a real image file on disk.
 */
#include "detail/ImageFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/imageio/OpenImageLoader.h"

namespace pryden::test {

void writePng(const std::filesystem::path& path, int width, int height) {
  std::filesystem::create_directories(path.parent_path());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * 3), 120);
  // A failed save is recorded as a test failure, but it returns only from this function; the
  // caller carries on.
  ASSERT_TRUE(quillo::imageio::OpenImageLoader::saveImage(path.string(), bytes.data(), width, height, 3, false, false,
                                                          false));
}

}  // namespace pryden::test
