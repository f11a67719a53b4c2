#pragma once

// Replacing a file so that readers, and a crash at any moment, see either the old contents or the
// new ones, never a mix or a truncated file.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quillo::platform {

// Writes all of `data` to the open descriptor; false when the write failed (errno says why).
using FileWriteStep = std::function<bool(int fd, std::string_view data)>;

// Writes `data` into a new temporary file in the target's folder, flushes it to the disk, renames
// it over `file` and flushes the folder. An existing file keeps its permission bits; a new one is
// created with mode 0600. On failure the temporary file is removed, `file` is left as it was and
// `error` says what failed. `write` replaces the plain write loop (tests use it to fail a write).
[[nodiscard]] bool writeFileAtomically(const std::filesystem::path& file, std::string_view data,
                                       std::string& error, const FileWriteStep& write = {});

}  // namespace quillo::platform
