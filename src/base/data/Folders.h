#pragma once

// System folders, the program's data folders and resource paths.

#include <filesystem>
#include <optional>

namespace quillo::data {

// Folder kinds: 1 temporary (ending with a separator), 2 documents, 3 profile, 4 downloads,
// 5 desktop, 6 public documents, 7 public, 8 local application data, 9 roaming application data.
// Any other kind, or a folder that cannot be found, gives an empty path.
std::filesystem::path getSystemFolder(int kind);

// 0: the temporary folder joined with "Kalvo"; 1: that joined with "perf-trace"; 2: that joined
// with "db"; any other kind: empty. Nothing is created.
std::filesystem::path getApplicationDataFolder(int kind);

// The optional root that relative resource paths are resolved against. Set before resources load;
// not guarded by a lock.
void setDataRoot(std::optional<std::filesystem::path> root);
const std::optional<std::filesystem::path>& dataRoot();

// The root joined with the path when a root is set and the path is relative; else the path as is.
// When the joined path does not exist, a path below the root that differs from it only in the
// ASCII letter case of its components is taken instead (the data folder's names come from a
// case-insensitive file system).
std::filesystem::path makeAbsoluteDataPath(const std::filesystem::path& path);

// For paths that come from outside (scene files, requests): the path resolved below the root, or
// no value when it is absolute or would leave the root (through "..", or a link pointing outside).
std::optional<std::filesystem::path> resolveBelowRoot(const std::filesystem::path& root,
                                                      const std::filesystem::path& path);

}  // namespace quillo::data
