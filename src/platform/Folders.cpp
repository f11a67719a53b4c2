/*
 * Resolves folders from environment variables first and falls back to places below the user's
 * home, or to a private folder in /tmp for temporary files. Failure travels as an empty path, and
 * a fallback name is not appended to an empty base, since the result would be a relative path.
 */
#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillo::platform {

namespace {

std::filesystem::path environmentPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    return {};
  }
  std::filesystem::path path(value);
  // A relative value would change meaning with the working folder, so it counts as unset.
  return path.is_absolute() ? path : std::filesystem::path{};
}

std::filesystem::path home() {
  if (auto path = environmentPath("HOME"); !path.empty()) {
    return path;
  }
  // Covers a process started without HOME. The returned entry is static storage, so its folder is
  // copied into a path at once.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return {};
}

std::filesystem::path orHome(const char* variable, const char* belowHome) {
  if (auto path = environmentPath(variable); !path.empty()) {
    return path;
  }
  auto base = home();
  return base.empty() ? base : base / belowHome;
}

// Reads "XDG_<NAME>_DIR" from user-dirs.dirs, the file xdg-user-dirs keeps.
std::filesystem::path userDir(const std::string& name, const char* fallback) {
  const auto config = orHome("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs";
  std::ifstream file(config);
  const std::string key = "XDG_" + name + "_DIR=";
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(key, 0) != 0) {
      continue;
    }
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // With home "/home/user", the value "$HOME/Texts" loses its first 5 characters and becomes
    // "/home/user/Texts". A value that is still not absolute is skipped and the search goes on.
    if (value.rfind("$HOME", 0) == 0) {
      value = home().string() + value.substr(5);
    }
    if (!value.empty() && value.front() == '/') {
      return value;
    }
  }
  auto base = home();
  return base.empty() ? base : base / fallback;
}

// lstat does not follow a symbolic link, so a link fails the directory test even when it points to
// a private folder. Any group or other bit refuses the folder: 0750 & 0077 leaves 0050.
bool isPrivateFolder(const std::filesystem::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 0077) == 0;
}

}  // namespace

std::filesystem::path knownFolder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Documents: return userDir("DOCUMENTS", "Documents");
    case KnownFolder::Profile: return home();
    case KnownFolder::Downloads: return userDir("DOWNLOAD", "Downloads");
    case KnownFolder::Desktop: return userDir("DESKTOP", "Desktop");
    case KnownFolder::PublicDocuments: return userDir("PUBLICSHARE", "Public");
    case KnownFolder::Public: return userDir("PUBLICSHARE", "Public");
    case KnownFolder::LocalAppData: return orHome("XDG_DATA_HOME", ".local/share");
    case KnownFolder::RoamingAppData: return orHome("XDG_CONFIG_HOME", ".config");
  }
  return {};
}

std::filesystem::path userTemporaryFolder() {
  if (auto path = environmentPath("TMPDIR"); !path.empty()) {
    // Appending an empty component adds the trailing separator.
    return path / "";
  }
  const std::filesystem::path folder = "/tmp/kalvo-" + std::to_string(getuid());
  // An existing folder is normal after the first call; the check below then decides whether it is
  // the user's own.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return {};
  }
  if (!isPrivateFolder(folder)) {
    return {};
  }
  return folder / "";
}

std::filesystem::path runtimeFolder() {
  if (auto path = environmentPath("XDG_RUNTIME_DIR"); !path.empty() && isPrivateFolder(path)) {
    return path;
  }
  return userTemporaryFolder();
}

std::filesystem::path executableFolder() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path{} : exe.parent_path();
}

}  // namespace quillo::platform
