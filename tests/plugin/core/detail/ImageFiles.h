#pragma once

#include <filesystem>
#include <string>

namespace pryden::test {

// A small RGB PNG of `width` × `height` pixels written at `path` (folders made as needed).
void writePng(const std::filesystem::path& path, int width = 3, int height = 2);

}  // namespace pryden::test
