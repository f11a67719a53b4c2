#pragma once

// Files and folders that only the user may reach. Files the program writes into shared places
// (the temporary folder may be /tmp) go through these so that nobody else can plant a link or a
// folder under the name the program is about to use.

#include <filesystem>
#include <string>

namespace quillo::platform {

// Creates the folder with mode 0700 when it is missing (its parent must exist). True when it is
// then a real directory (not a link) owned by the user with no access for group or others; a
// folder of the user's with wider access is narrowed to 0700. On false, `error` says why.
[[nodiscard]] bool ensurePrivateFolder(const std::filesystem::path& folder, std::string& error);

// The same for the folder and every missing parent of it, each made with mode 0700; parents that
// exist already are left as they are.
[[nodiscard]] bool ensurePrivateFolders(const std::filesystem::path& folder, std::string& error);

// Opens the file for writing, created with mode 0600 or truncated, refusing a symbolic link as
// the last component and anything but a regular file of the user's. Returns the descriptor (the
// caller closes it), or -1 with `error` set.
[[nodiscard]] int openPrivateFileForWriting(const std::filesystem::path& file, std::string& error);

}  // namespace quillo::platform
