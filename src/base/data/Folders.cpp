/*
 * Maps small integer kinds to folders and turns relative resource paths into paths below a root.
 * One process-wide optional root, set through setDataRoot, feeds makeAbsoluteDataPath, which falls
 * back to a search ignoring letter case when the joined path is missing. resolveBelowRoot is
 * independent of that shared root: it takes its own and refuses paths that end up elsewhere,
 * whereas makeAbsoluteDataPath does no such containment check.
 */
#include "base/data/Folders.h"

#include <cctype>
#include <string>
#include <system_error>

#include "platform/Folders.h"

namespace quillo::data {

namespace {

// Function-local, so the value is constructed on first use, even when that comes from another
// file's static initialiser.
std::optional<std::filesystem::path>& root() {
  static std::optional<std::filesystem::path> value;
  return value;
}

bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: std::tolower is undefined for negative values other than EOF, which a
    // signed char holding a non-ASCII byte would give.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The data folder ships from a case-insensitive file system, where one folder may be named in two
// letter cases ("data/Shadows/Shaders" and "data/shadows/shaders"). Below the root, each component
// that does not exist as written is looked up in its parent ignoring ASCII case; an exact name wins.
std::optional<std::filesystem::path> matchLetterCase(const std::filesystem::path& base,
                                                     const std::filesystem::path& relative) {
  std::filesystem::path current = base;
  for (const auto& component : relative) {
    std::error_code error;
    std::filesystem::path exact = current / component;
    // Dot components skip the lookup because directory iteration never lists them.
    if (component == "." || component == ".." || std::filesystem::exists(exact, error)) {
      current = std::move(exact);
      continue;
    }
    std::optional<std::filesystem::path> found;
    for (std::filesystem::directory_iterator entry(current, error), end; !error && entry != end;
         entry.increment(error)) {
      if (equalsIgnoringAsciiCase(entry->path().filename().string(), component.string())) {
        // If several entries differ only in case, the first one listed wins, and that order is
        // unspecified.
        found = entry->path();
        break;
      }
    }
    if (!found) {
      return std::nullopt;
    }
    // The next component is looked up under the name found on disk, not the one requested.
    current = std::move(*found);
  }
  return current;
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
  // Without this check an empty base would yield the relative path "Kalvo", which lands in the
  // working directory.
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

// The reference is to the shared value itself, so a later setDataRoot shows through it.
const std::optional<std::filesystem::path>& dataRoot() {
  return root();
}

std::filesystem::path makeAbsoluteDataPath(const std::filesystem::path& path) {
  if (!root() || !path.is_relative()) {
    return path;
  }
  std::filesystem::path joined = *root() / path;
  std::error_code error;
  // A failed existence check also returns here; the search runs only for a path known to be
  // missing.
  if (std::filesystem::exists(joined, error) || error) {
    return joined;
  }
  auto matched = matchLetterCase(*root(), path);
  return matched ? *matched : joined;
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
  // Links and ".." are resolved before the comparison: with root "/scenes", "a/../../x" becomes
  // "/x" and fails at the second component. The target need not exist.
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
