/*
 * Resolves a texture name to a regular file by trying a list of folders in turn, and records each
 * search with its outcome. GenerateTexturePath hands the work to searchTexture, which builds the
 * folder list, passes each candidate through inside and stops at the first file. One mutex guards
 * the global paths and the search record; it is not held while the disk is examined.
 */
#include "host/services/TexturePaths.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "logging/Log.h"

namespace kvhost {
namespace {

namespace fs = std::filesystem;

struct State {
  std::mutex mutex;
  std::vector<TexturePath> paths;
  std::vector<TextureSearch> searches;
};

State& state() {
  static State* held = new State();
  return *held;
}

bool isFile(const fs::path& path) {
  std::error_code code;
  // The error_code overload makes a missing or unreachable path a plain false instead of an
  // exception.
  return fs::is_regular_file(path, code);
}

// The candidate for `name` in `folder`, none when the name leaves the folder.
std::optional<fs::path> inside(const fs::path& folder, const fs::path& name) {
  const fs::path root = folder.lexically_normal();
  const fs::path candidate = (folder / name).lexically_normal();
  // Compares whole path components as text, without the disk. For the folder /a/tex, ../b.png
  // becomes /a/b.png and stops matching at tex, so it is refused; sub/../b.png becomes
  // /a/tex/b.png and passes.
  const auto mismatch = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
  // A root given with a trailing '/' ends in an empty component, which the candidate lacks.
  if (mismatch.first != root.end() && !(std::next(mismatch.first) == root.end() && mismatch.first->empty())) {
    return std::nullopt;
  }
  return candidate;
}

Bool searchTexture(const Filename& documentPath, const Filename& fileName, const Filename& suggestedFolder,
                   Filename* result) {
  std::string text = fileName.GetString().utf8();
  if (text.empty()) {
    return false;
  }
  std::replace(text.begin(), text.end(), '\\', '/');
  fs::path name(text);
  if (name.is_absolute()) {
    if (isFile(name)) {
      if (result != nullptr) {
        *result = Filename(String(name.string()));
      }
      return true;
    }
    // A missing /old/wood.png goes on as wood.png; a name ending in a separator has no last
    // component and finds nothing.
    name = name.filename();
    if (name.empty()) {
      return false;
    }
  }
  std::vector<fs::path> folders;
  if (suggestedFolder.IsPopulated()) {
    fs::path suggested(suggestedFolder.GetString().utf8());
    // With a document folder /p, a suggested maps becomes /p/maps; an absolute suggestion is used
    // as it stands.
    if (suggested.is_relative() && documentPath.IsPopulated()) {
      suggested = fs::path(documentPath.GetString().utf8()) / suggested;
    }
    folders.push_back(std::move(suggested));
  }
  if (documentPath.IsPopulated()) {
    folders.emplace_back(documentPath.GetString().utf8());
    folders.push_back(fs::path(documentPath.GetString().utf8()) / "tex");
  }
  // Works on a copy, so another thread may set new paths during the search.
  for (const TexturePath& global : GetGlobalTexturePaths()) {
    if (global.enabled && global.path.IsPopulated()) {
      folders.emplace_back(global.path.GetString().utf8());
    }
  }
  bool refused = false;
  for (const fs::path& folder : folders) {
    const auto candidate = inside(folder, name);
    if (!candidate) {
      if (!refused) {
        LOG(WARNING) << "[Host] GenerateTexturePath: " << fileName.GetString().utf8() << " leaves the folder "
                     << folder.string() << " and is not looked for there";
        refused = true;
      }
      continue;
    }
    if (isFile(*candidate)) {
      if (result != nullptr) {
        *result = Filename(String(candidate->string()));
      }
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<TexturePath> GetGlobalTexturePaths() {
  std::lock_guard lock(state().mutex);
  return state().paths;
}

Bool GenerateTexturePath(const Filename& documentPath, const Filename& fileName, const Filename& suggestedFolder,
                         Filename* result, NetRenderService* /*service*/, BaseThread* /*thread*/) {
  // Searches before locking: searchTexture takes the same non-recursive mutex through
  // GetGlobalTexturePaths, so holding it here would deadlock.
  const Bool found = searchTexture(documentPath, fileName, suggestedFolder, result);
  std::lock_guard lock(state().mutex);
  state().searches.push_back({documentPath, fileName, suggestedFolder, found});
  return found;
}

void TexturePaths::set(std::vector<TexturePath> paths) {
  std::lock_guard lock(state().mutex);
  state().paths = std::move(paths);
}

std::vector<TextureSearch> TexturePaths::searches() {
  std::lock_guard lock(state().mutex);
  return state().searches;
}

void TexturePaths::clearSearches() {
  std::lock_guard lock(state().mutex);
  state().searches.clear();
}

void TexturePaths::reset() {
  set({});
  clearSearches();
}

}  // namespace kvhost
