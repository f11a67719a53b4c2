#pragma once

// Where the Windows build asks the shell for known folders, this build uses the XDG base
// directories and the user's home. Every function returns an absolute path, or an empty path when
// the folder cannot be determined.

#include <filesystem>

namespace quillo::platform {

enum class KnownFolder {
  Documents,
  Profile,
  Downloads,
  Desktop,
  PublicDocuments,
  Public,
  LocalAppData,
  RoamingAppData,
};

std::filesystem::path knownFolder(KnownFolder folder);

// The user's own temporary folder, ending with a separator, the counterpart of the per-user
// temporary folder on Windows: $TMPDIR when set, otherwise "/tmp/kalvo-<uid>/", created with mode
// 0700 and refused when it is not a directory owned by the user (someone else got there first).
std::filesystem::path userTemporaryFolder();

// The per-user runtime folder for locks: $XDG_RUNTIME_DIR, else the user temporary folder.
std::filesystem::path runtimeFolder();

// The folder holding the running executable.
std::filesystem::path executableFolder();

}  // namespace quillo::platform
