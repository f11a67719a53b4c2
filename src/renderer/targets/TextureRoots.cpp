#include "renderer/targets/TextureRoots.h"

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
  const fs::path base = fs::weakly_canonical(root, error);
  if (error) {
    return false;
  }
  const fs::path relative = canonical.lexically_relative(base);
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
    std::lock_guard lock(m_mutex);
    m_roots.clear();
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
  if (m_includesDataRoot && quillo::data::dataRoot()) {
    roots.push_back(*quillo::data::dataRoot());
  }
  return roots;
}

std::optional<fs::path> TextureRoots::resolve(const std::string& name, std::string* reason) const {
  if (name.empty()) {
    return refuse(name, "empty name", reason);
  }
  if (!detail::isValidUtf8(name)) {
    return refuse(name, "not valid UTF-8", reason);
  }
  std::string pathText = name;
  if (quillo::data::startsWith(name, fileScheme)) {
    pathText = name.substr(fileScheme.size());
    if (pathText.empty() || pathText.front() != '/') {
      return refuse(name, "only file URLs of absolute local paths are accepted", reason);
    }
  } else if (name.find("://") != std::string::npos) {
    return refuse(name, "not a file name", reason);
  }
  const fs::path path = quillo::data::makeAbsoluteDataPath(fs::path(pathText));
  if (path.is_relative()) {
    return refuse(name, "relative path and no data folder", reason);
  }
  std::error_code error;
  const fs::path canonical = fs::canonical(path, error);
  if (error) {
    return refuse(name, "cannot be resolved (" + error.message() + ")", reason);
  }
  bool isBelow = false;
  for (const fs::path& root : getRoots()) {
    if (isBelowRoot(root, canonical)) {
      isBelow = true;
      break;
    }
  }
  if (!isBelow) {
    return refuse(name, "outside the texture folders", reason);
  }
  const fs::file_status status = fs::status(canonical, error);
  if (error || !fs::is_regular_file(status)) {
    return refuse(name, "not a regular file", reason);
  }
  return canonical;
}

}  // namespace pryden
