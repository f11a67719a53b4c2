/*
 * Maps image names to weakly held images and, on demand, to their linear versions. addImage sets
 * up an entry, getDecodedImage fills in the converted copy and pins its source, and collectGarbage
 * later lifts that pin and erases what nobody holds. Without regular collection a pinned source
 * would stay in memory, because the cache itself then owns it.
 */
#include "renderer/targets/ImageCache.h"

#include "base/cg/Image.h"
#include "base/imageio/OpenImageLoader.h"
#include "logging/Log.h"

namespace pryden {

using quillo::cg::ColorSpace;
using quillo::cg::Image;

bool ImageCache::addImage(const std::shared_ptr<Image>& image) {
  if (!image || !image->hasData()) {
    return false;
  }
  std::lock_guard lock(m_mutex);
  const auto found = m_entries.find(image->name);
  if (found != m_entries.end()) {
    if (const auto held = found->second.image.lock()) {
      if (held->modificationHash == image->modificationHash) {
        return false;
      }
      LOG(INFO) << "[ImageCache] Replacing image: " << image->name << " h: " << held->modificationHash
                << "with: " << image->modificationHash;
    }
    // Erasing the whole entry also drops the old linear view and keep-alive, so no copy converted
    // from the old pixels can be returned for the new image. An expired entry is replaced here
    // too, without a log line.
    m_entries.erase(found);
  }
  ImageCacheEntry entry;
  entry.image = image;
  if (image->colorSpace == ColorSpace::Linear || image->colorSpace == ColorSpace::NotSet) {
    entry.linearView = image;
  }
  m_entries.emplace(image->name, std::move(entry));
  return true;
}

std::shared_ptr<Image> ImageCache::getImage(const std::string& name) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_entries.find(name);
  return found != m_entries.end() ? found->second.image.lock() : nullptr;
}

std::shared_ptr<Image> ImageCache::getDecodedImage(const std::string& name) {
  std::lock_guard lock(m_mutex);
  const auto found = m_entries.find(name);
  if (found == m_entries.end()) {
    return nullptr;
  }
  ImageCacheEntry& entry = found->second;
  if (auto linear = entry.linearView.lock()) {
    return linear;
  }
  // Locking the weak pointer into keepAlive pins the source first, so it cannot expire during the
  // conversion or while the copy is in use.
  entry.keepAlive = entry.image.lock();
  if (!entry.keepAlive) {
    return nullptr;
  }
  auto linear = quillo::imageio::OpenImageLoader::decodeWithEmbeddedProfile(entry.keepAlive);
  entry.linearView = linear;
  return linear;
}

bool ImageCache::removeImage(const std::string& name) {
  std::lock_guard lock(m_mutex);
  return m_entries.erase(name) != 0;
}

void ImageCache::clear() {
  std::lock_guard lock(m_mutex);
  m_entries.clear();
}

void ImageCache::collectGarbage() {
  std::lock_guard lock(m_mutex);
  m_liveNames.clear();
  // Names are gathered first because erasing inside the range-for would invalidate its iterator.
  std::vector<std::string> expired;
  for (auto& [name, entry] : m_entries) {
    // This runs before the expiry test, so an image held only by its own keep-alive goes in the
    // same pass. Equal colour spaces mean that no separate converted copy needs the source.
    if (entry.keepAlive) {
      const auto linear = entry.linearView.lock();
      if (!linear || linear->colorSpace == entry.keepAlive->colorSpace) {
        entry.keepAlive.reset();
      }
    }
    if (entry.image.expired()) {
      expired.push_back(name);
    } else {
      m_liveNames.push_back(name);
    }
  }
  for (const auto& name : expired) {
    m_entries.erase(name);
  }
}

std::vector<std::string> ImageCache::getLiveImageNames() const {
  std::lock_guard lock(m_mutex);
  return m_liveNames;
}

std::size_t ImageCache::getEntryCount() const {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}

}  // namespace pryden
