#include "base/data/Folders.h"

#include "platform/Folders.h"

namespace quillo::data {

namespace {

std::optional<std::filesystem::path>& root() {
  static std::optional<std::filesystem::path> value;
  return value;
}

}  // namespace

std::filesystem::path getSystemFolder(int kind) {
  using quillo::platform::KnownFolder;
  switch (kind) {
    case 1: return quillo::platform::userTemporaryFolder();
    case 2: return quillo::platform::knownFolder(KnownFolder::Documents);
    case 3: return quillo::platform::knownFolder(KnownFolder::Profile);
    case 4: return quillo::platform::knownFolder(KnownFolder::Downloads);
    case 5: return quillo::platform::knownFolder(KnownFolder::Desktop);
    case 6: return quillo::platform::knownFolder(KnownFolder::PublicDocuments);
    case 7: return quillo::platform::knownFolder(KnownFolder::Public);
    case 8: return quillo::platform::knownFolder(KnownFolder::LocalAppData);
    case 9: return quillo::platform::knownFolder(KnownFolder::RoamingAppData);
    default: return {};
  }
}

std::filesystem::path getApplicationDataFolder(int kind) {
  const auto temporary = getSystemFolder(1);
  if (temporary.empty()) {
    return {};
  }
  const auto base = temporary / "Kalvo";
  switch (kind) {
    case 0: return base;
    case 1: return base / "perf-trace";
    case 2: return base / "db";
    default: return {};
  }
}

void setDataRoot(std::optional<std::filesystem::path> value) {
  root() = std::move(value);
}

const std::optional<std::filesystem::path>& dataRoot() {
  return root();
}

std::filesystem::path makeAbsoluteDataPath(const std::filesystem::path& path) {
  if (root() && path.is_relative()) {
    return *root() / path;
  }
  return path;
}

std::optional<std::filesystem::path> resolveBelowRoot(const std::filesystem::path& rootPath,
                                                      const std::filesystem::path& path) {
  if (path.empty() || path.has_root_path() || rootPath.empty()) {
    return std::nullopt;
  }
  std::error_code error;
  const auto base = std::filesystem::weakly_canonical(std::filesystem::absolute(rootPath, error), error);
  if (error) {
    return std::nullopt;
  }
  const auto resolved = std::filesystem::weakly_canonical(base / path, error);
  if (error) {
    return std::nullopt;
  }
  // Compare whole components so "/scenes/a" does not count as lying below "/scenes/ab".
  auto b = base.begin();
  auto r = resolved.begin();
  for (; b != base.end(); ++b, ++r) {
    if (b->empty() && std::next(b) == base.end()) {
      break;  // trailing separator of the root
    }
    if (r == resolved.end() || *b != *r) {
      return std::nullopt;
    }
  }
  return resolved;
}

}  // namespace quillo::data
