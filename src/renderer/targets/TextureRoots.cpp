/*
 * Decides whether a texture name leads to a readable regular file below one of the permitted root
 * folders. check goes from the text of the name to the resolved path and then to the file itself,
 * and ends with a verdict; resolve passes on the path of an Openable one and logs any other as
 * refused. The root list is guarded by a mutex, and check works on a copy of it, so paths are
 * examined without holding the lock.
 */
#include "renderer/targets/TextureRoots.h"

#include <unistd.h>

#include <algorithm>

#include "base/data/Folders.h"
#include "base/data/Text.h"
#include "logging/Log.h"
#include "renderer/targets/detail/Utf8.h"

namespace pryden {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view fileScheme = "file://";

std::optional<fs::path> refuse(const std::string& name, const std::string& reason, std::string* reasonOut) {
  LOG(WARNING) << "[TextureRoots] Refused texture path \"" << detail::printableForLog(name) << "\": " << reason;
  if (reasonOut != nullptr) {
    *reasonOut = reason;
  }
  return std::nullopt;
}

// The path of `canonical` relative to the root when it lies below it, checked once more through
// the base library's confinement.
bool isBelowRoot(const fs::path& root, const fs::path& canonical) {
  std::error_code error;
  // The candidate arrives with its links resolved, so the root needs the same treatment or a root
  // reached through a link would never match.
  const fs::path base = fs::weakly_canonical(root, error);
  if (error) {
    return false;
  }
  const fs::path relative = canonical.lexically_relative(base);
  // Compares whole path components: for root /a/tex, /a/tex/x.png gives x.png and passes, while
  // /a/texture/x.png gives ../texture/x.png and fails, though its text begins with the root's. The
  // root itself gives "." and does not count as below.
  if (relative.empty() || relative == "." || *relative.begin() == "..") {
    return false;
  }
  const auto confined = quillo::data::resolveBelowRoot(base, relative);
  return confined && *confined == canonical;
}

}  // namespace

TextureRoots::TextureRoots() : m_includesDataRoot(true) {
  const fs::path home = quillo::data::getSystemFolder(3);
  if (!home.empty()) {
    m_roots.push_back(home);
  }
}

TextureRoots::TextureRoots(std::vector<fs::path> roots) { setRoots(roots); }

void TextureRoots::setRoots(const std::vector<fs::path>& roots) {
  {
    // Held for this block only, because addRoot takes the same mutex for every root.
    std::lock_guard lock(m_mutex);
    m_roots.clear();
    // An explicit list replaces the data folder as well; it counts again only if it is among the
    // given roots.
    m_includesDataRoot = false;
  }
  for (const auto& root : roots) {
    addRoot(root);
  }
}

void TextureRoots::addRoot(const fs::path& root) {
  if (root.empty() || root.is_relative()) {
    LOG(WARNING) << "[TextureRoots] Texture root must be an absolute folder: \"" << root.string() << "\"";
    return;
  }
  std::lock_guard lock(m_mutex);
  // Every scene loaded from a folder adds it again: keep one entry per folder.
  if (std::find(m_roots.begin(), m_roots.end(), root) == m_roots.end()) {
    m_roots.push_back(root);
  }
}

std::vector<fs::path> TextureRoots::getRoots() const {
  std::lock_guard lock(m_mutex);
  std::vector<fs::path> roots = m_roots;
  // Looked up on each call and not stored in m_roots, so a data folder that becomes known later is
  // included from then on.
  if (m_includesDataRoot && quillo::data::dataRoot()) {
    roots.push_back(*quillo::data::dataRoot());
  }
  return roots;
}

std::optional<fs::path> TextureRoots::resolve(const std::string& name, std::string* reason) const {
  Check checked = check(name);
  if (checked.verdict != Verdict::Openable) {
    return refuse(name, checked.reason, reason);
  }
  return std::move(checked.path);
}

TextureRoots::Check TextureRoots::check(const std::string& name) const {
  const auto refused = [](std::string reason) { return Check{Verdict::Refused, {}, std::move(reason)}; };
  const auto missing = [](std::string reason) { return Check{Verdict::Missing, {}, std::move(reason)}; };
  if (name.empty()) {
    return refused("empty name");
  }
  if (!detail::isValidUtf8(name)) {
    return refused("not valid UTF-8");
  }
  std::string pathText = name;
  if (quillo::data::startsWith(name, fileScheme)) {
    pathText = name.substr(fileScheme.size());
    // After the scheme is cut off, a local URL starts with a slash; one that names a host starts
    // with the host and is refused.
    if (pathText.empty() || pathText.front() != '/') {
      return refused("only file URLs of absolute local paths are accepted");
    }
  } else if (name.find("://") != std::string::npos) {
    return refused("not a file name");
  }
  const fs::path path = quillo::data::makeAbsoluteDataPath(fs::path(pathText));
  if (path.is_relative()) {
    return refused("relative path and no data folder");
  }
  const auto roots = getRoots();
  const auto isBelowSomeRoot = [&roots](const fs::path& candidate) {
    return std::any_of(roots.begin(), roots.end(), [&](const fs::path& root) { return isBelowRoot(root, candidate); });
  };
  // Where the name leads as far as it exists (links and ".." resolved): outside every root it is
  // refused whether or not a file is there.
  std::error_code error;
  // Unlike canonical below, this accepts a path whose last parts do not exist, so the root test
  // can come before any answer about the file's existence.
  const fs::path reached = fs::weakly_canonical(path, error);
  if (error) {
    return missing("cannot be resolved (" + error.message() + ")");
  }
  if (!isBelowSomeRoot(reached)) {
    return refused("outside the texture folders");
  }
  // Needs the whole path to exist, so an absent file below a root ends here as Missing.
  const fs::path canonical = fs::canonical(path, error);
  if (error) {
    return missing("cannot be resolved (" + error.message() + ")");
  }
  // The path was resolved a second time, and a link in it may have changed since the first.
  if (!isBelowSomeRoot(canonical)) {
    return refused("outside the texture folders");
  }
  const fs::file_status status = fs::status(canonical, error);
  if (error) {
    return missing("cannot be resolved (" + error.message() + ")");
  }
  // A folder counts as Missing, whereas devices, pipes and sockets are Refused below.
  if (fs::is_directory(status)) {
    return missing("not a regular file (a folder)");
  }
  if (!fs::is_regular_file(status)) {
    return refused("not a regular file");
  }
  // Tells only about this moment and the real user ID; opening the file can still fail afterwards.
  if (::access(canonical.c_str(), R_OK) != 0) {
    return missing("cannot be read");
  }
  // Returns the resolved path and not the name, so the caller can open exactly what was tested
  // against the roots.
  return Check{Verdict::Openable, canonical, {}};
}

}  // namespace pryden
