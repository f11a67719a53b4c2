#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::cg {
class Image;
}

namespace pryden {

// One image the plug-in produced for the renderer.
struct SceneImageCacheEntry {
  static constexpr std::int32_t compareByTime = 1;  // any other mode compares content hashes
  static constexpr std::int32_t materialImage = 0;
  static constexpr std::int32_t renderSettingsImage = 1;

  bool used = false;    // the current parse refers to the image
  bool update = false;  // the image is to be sent to the renderer (again)
  // compareByTime: a stamp is a time, and the stored image is outdated by a later one; otherwise
  // a stamp is a content hash, and any other hash outdates it.
  std::int32_t compareMode = 0;
  std::uint64_t stamp = 0;  // 0: unknown, always outdated
  std::int32_t kind = materialImage;
  std::shared_ptr<const quillo::cg::Image> image;  // may be empty
};

// The images of one document (material textures, render-settings images such as the environment
// and the grading lookup texture) under the names the renderer knows them by, with what the last
// parse still uses and what is still to be sent. The parse marks what it uses, the image producers
// ask what to rebuild and add, the transfer compares with the renderer's copies, prunes and sends.
//
// Thread-safe: document copies share their source's cache, so a live update, a final render and a
// material preview may reach one cache at once. Every operation holds the cache's lock, forEach
// for its whole walk.
class SceneImageCache {
public:
  using Entry = SceneImageCacheEntry;
  // (image, kind, update, used, stamp) of one entry; the last four may be changed in place.
  using Visitor = std::function<void(std::shared_ptr<const quillo::cg::Image> image, std::int32_t& kind,
                                     bool& update, bool& used, std::uint64_t& stamp)>;

  // The parse flag under which entries of the kind take part in the flag-driven operations: 0x80
  // for material images, 0x4 for render-settings images, 0 (never) for any other kind.
  static std::uint32_t parseFlagForKind(std::int32_t kind);

  // Stores the entry (replacing every field of one under that key), used and to be sent.
  void add(const std::string& key, std::shared_ptr<const quillo::cg::Image> image, std::uint64_t stamp,
           std::int32_t compareMode, std::int32_t kind);
  // Whether the producer must rebuild the image of a source with `stamp`: false for an absent key
  // (`found` then false); true when the mode (0: the stored one) differs from the stored mode,
  // which it replaces; otherwise whether the stored image is outdated by `stamp`.
  bool needsUpdate(std::string_view key, std::uint64_t stamp, std::int32_t compareMode, bool* found = nullptr);
  void markUsed(std::string_view key);
  // Used, and to be sent.
  void markForUpdate(std::string_view key);
  // After asking the renderer for its copy: marks the entry used and, when the renderer's copy
  // (`rendererStamp`) is outdated against the cache's, to be sent; true then. A renderer's copy is
  // outdated when the cache's stamp is 0, by time when it is earlier than the cache's, by hash
  // when it differs. False for an absent key.
  bool markUsedAndCheck(std::string_view key, std::uint64_t rendererStamp);
  void markAllUnused();
  void markUnusedForParseFlags(std::uint32_t parseFlags);
  // Drops the entries of the kinds named in the flags that are unused or hold no image data.
  void removeUnused(std::uint32_t parseFlags);
  // Walks the entries in key order with the lock held: the visitor must not call the cache.
  void forEach(const Visitor& visitor);

  // A copy of the entry; none for an absent key.
  std::optional<Entry> find(std::string_view key) const;
  // Changes the entry in place under the lock; false for an absent key. `change` must not call
  // the cache.
  bool modify(std::string_view key, const std::function<void(Entry&)>& change);
  // Empty for an absent key.
  std::shared_ptr<const quillo::cg::Image> getImage(std::string_view key) const;
  // 0 for an absent key.
  std::uint64_t getStamp(std::string_view key) const;
  // The image and its stamp when the entry is to be sent; otherwise empty, `stamp` unchanged.
  std::shared_ptr<const quillo::cg::Image> getImageForUpdate(std::string_view key, std::uint64_t& stamp) const;

  // One DEBUG line per entry in key order: "used"/"not used" and "update"/"no update", each
  // right-aligned in 10 characters, three blanks, the key.
  void debugLog() const;

private:
  Entry* findEntry(std::string_view key);

  mutable std::mutex m_mutex;
  std::map<std::string, Entry, std::less<>> m_entries;
};

}  // namespace pryden
