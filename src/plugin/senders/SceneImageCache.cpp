/*
 * Keeps a document's images by key, with marks for what is in use and what is still to be sent. A
 * round begins by clearing the `used` marks, sets them again as images are referred to or added,
 * and ends with `removeUnused`, which drops the rest. Stamps decide both whether a source calls
 * for a new image and whether the renderer's copy is behind. Public operations on entries take the
 * one non-recursive mutex, so none may be called from another or from a callback that runs under
 * it.
 */
#include "plugin/senders/SceneImageCache.h"

#include <iomanip>
#include <sstream>
#include <utility>

#include "base/cg/Image.h"
#include "logging/Log.h"

namespace pryden {
namespace {

using Entry = SceneImageCacheEntry;

// Whether the stored image is outdated by a source of `stamp`.
bool isOutdated(const Entry& entry, std::uint64_t stamp) {
  // Tested before the mode, since a source stamp of 0 would otherwise equal the unknown stamp and
  // count as current.
  if (entry.stamp == 0) {
    return true;
  }
  // With 100 stored, a source stamp of 120 outdates the image in either mode; 90 does so only when
  // hashes are compared.
  return entry.compareMode == Entry::compareByTime ? entry.stamp < stamp : entry.stamp != stamp;
}

// Whether the renderer's copy, sent with `rendererStamp`, is older than the cache's image.
bool isRendererCopyOutdated(const Entry& entry, std::uint64_t rendererStamp) {
  if (entry.stamp == 0) {
    return true;
  }
  // The mirror of `isOutdated`: here the cache is the reference. With 100 stored, a renderer's 90
  // is outdated in either mode, and 120 only by hash.
  return entry.compareMode == Entry::compareByTime ? rendererStamp < entry.stamp : rendererStamp != entry.stamp;
}

bool isAffected(const Entry& entry, std::uint32_t parseFlags) {
  // Flags combine, so 0x84 covers both known kinds. A kind whose flag is 0 never matches and is
  // therefore never pruned.
  return (SceneImageCache::parseFlagForKind(entry.kind) & parseFlags) != 0;
}

}  // namespace

std::uint32_t SceneImageCache::parseFlagForKind(std::int32_t kind) {
  switch (kind) {
    case Entry::materialImage:
      return 0x80;
    case Entry::renderSettingsImage:
      return 0x4;
    default:
      return 0;
  }
}

// The caller must hold `m_mutex`, and may use the pointer only while holding it, because another
// thread could erase the entry afterwards.
SceneImageCache::Entry* SceneImageCache::findEntry(std::string_view key) {
  const auto it = m_entries.find(key);
  return it != m_entries.end() ? &it->second : nullptr;
}

void SceneImageCache::add(const std::string& key, std::shared_ptr<const quillo::cg::Image> image, std::uint64_t stamp,
                          std::int32_t compareMode, std::int32_t kind) {
  {
    std::lock_guard lock(m_mutex);
    // The values follow the field order of the entry: `used`, `update`, then the rest. Reordering
    // the struct could silently swap the two flags.
    m_entries.insert_or_assign(key, Entry{true, true, compareMode, stamp, kind, std::move(image)});
  }
  LOG(DEBUG) << "[ImageCache] Added Image " << key;
}

bool SceneImageCache::needsUpdate(std::string_view key, std::uint64_t stamp, std::int32_t compareMode, bool* found) {
  std::lock_guard lock(m_mutex);
  Entry* entry = findEntry(key);
  if (found) {
    *found = entry != nullptr;
  }
  if (!entry) {
    // An absent key gives the same false as a current image; only `found` tells a producer that it
    // has to make the image first.
    return false;
  }
  const std::int32_t mode = compareMode != 0 ? compareMode : entry->compareMode;
  // A time and a hash cannot be compared, so a changed mode asks for a rebuild whatever the stamps
  // are. The new mode is stored at once, so the next call with it compares stamps again.
  if (mode != entry->compareMode) {
    entry->compareMode = mode;
    return true;
  }
  return isOutdated(*entry, stamp);
}

void SceneImageCache::markUsed(std::string_view key) {
  std::lock_guard lock(m_mutex);
  if (Entry* entry = findEntry(key)) {
    entry->used = true;
  }
}

void SceneImageCache::markForUpdate(std::string_view key) {
  std::lock_guard lock(m_mutex);
  if (Entry* entry = findEntry(key)) {
    // Set together with `update`, or `removeUnused` could drop the image before it is sent.
    entry->used = true;
    entry->update = true;
  }
}

bool SceneImageCache::markUsedAndCheck(std::string_view key, std::uint64_t rendererStamp) {
  std::lock_guard lock(m_mutex);
  Entry* entry = findEntry(key);
  if (!entry) {
    return false;
  }
  // Set before the comparison, so an entry whose renderer copy is current also survives pruning.
  // In that case an `update` mark set earlier stays as it is.
  entry->used = true;
  if (!isRendererCopyOutdated(*entry, rendererStamp)) {
    return false;
  }
  entry->update = true;
  return true;
}

void SceneImageCache::markAllUnused() {
  {
    std::lock_guard lock(m_mutex);
    for (auto& [key, entry] : m_entries) {
      entry.used = false;
    }
  }
  LOG(DEBUG) << "[ImageCache] Mark all as removed.";
}

void SceneImageCache::markUnusedForParseFlags(std::uint32_t parseFlags) {
  std::lock_guard lock(m_mutex);
  for (auto& [key, entry] : m_entries) {
    if (isAffected(entry, parseFlags)) {
      entry.used = false;
    }
  }
}

void SceneImageCache::removeUnused(std::uint32_t parseFlags) {
  std::lock_guard lock(m_mutex);
  std::size_t removed = 0;
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    const Entry& entry = it->second;
    // Entries outside the flags stay even when unused: with 0x4, an unused material image (0x80)
    // is kept. Within them, an entry must be used and also have data, so a used one with an empty
    // image goes too.
    const bool isKept = !isAffected(entry, parseFlags) || (entry.used && entry.image && entry.image->hasData());
    if (isKept) {
      ++it;
      continue;
    }
    LOG(DEBUG) << "[ImageCache] removed: " << it->first;
    // `erase` invalidates this iterator and returns the next, so the key is logged beforehand and
    // the loop header does not advance.
    it = m_entries.erase(it);
    ++removed;
  }
  LOG_IF(DEBUG, removed > 0) << "[ImageCache] Removed " << removed << " images.";
}

void SceneImageCache::forEach(const Visitor& visitor) {
  std::lock_guard lock(m_mutex);
  for (auto& [key, entry] : m_entries) {
    // The image pointer is passed by value, so a visitor cannot replace the stored image; the
    // other four arguments refer to the entry itself.
    visitor(entry.image, entry.kind, entry.update, entry.used, entry.stamp);
  }
}

std::optional<SceneImageCache::Entry> SceneImageCache::find(std::string_view key) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_entries.find(key);
  // The copy shares the image with the cache, so the image outlives a later removal of the entry.
  return it != m_entries.end() ? std::optional<Entry>(it->second) : std::nullopt;
}

bool SceneImageCache::modify(std::string_view key, const std::function<void(Entry&)>& change) {
  std::lock_guard lock(m_mutex);
  Entry* entry = findEntry(key);
  if (entry) {
    change(*entry);
  }
  return entry != nullptr;
}

std::shared_ptr<const quillo::cg::Image> SceneImageCache::getImage(std::string_view key) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_entries.find(key);
  return it != m_entries.end() ? it->second.image : nullptr;
}

std::uint64_t SceneImageCache::getStamp(std::string_view key) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_entries.find(key);
  // A stored stamp may be 0 as well, so 0 alone does not prove that the key is absent.
  return it != m_entries.end() ? it->second.stamp : 0;
}

std::shared_ptr<const quillo::cg::Image> SceneImageCache::getImageForUpdate(std::string_view key,
                                                                            std::uint64_t& stamp) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_entries.find(key);
  if (it == m_entries.end() || !it->second.update) {
    return nullptr;
  }
  // Image and stamp are read under one lock and so belong together. `update` stays set; clearing
  // it after sending takes `modify` or `forEach`.
  stamp = it->second.stamp;
  return it->second.image;
}

void SceneImageCache::debugLog() const {
  std::lock_guard lock(m_mutex);
  for (const auto& [key, entry] : m_entries) {
    std::ostringstream line;
    // `setw` holds for the next output only, so it is repeated for the second column.
    line << std::setw(10) << (entry.used ? "used" : "not used") << std::setw(10)
         << (entry.update ? "update" : "no update") << "   " << key;
    LOG(DEBUG) << "[ImageCache] " << line.str();
  }
}

}  // namespace pryden
