/*
 * Finds or makes the shared texture for a key. Entries are weak, so an entry can outlast its
 * handle, and a lookup must lock it to learn whether the handle still lives.
 */
#include "renderer/targets/TextureHandleCache.h"

#include "base/cg/Image.h"
#include "gl/Texture.h"
#include "renderer/targets/TextureHandle.h"

namespace pryden {

std::shared_ptr<TextureHandle> TextureHandleCache::fetch(const TextureKey& key) const {
  const auto found = m_handles.find(key);
  return found != m_handles.end() ? found->second.lock() : nullptr;
}

std::shared_ptr<TextureHandle> TextureHandleCache::getOrCreate(const TextureKey& key,
                                                               const std::shared_ptr<quillo::cg::Image>& image,
                                                               quillo::gl::TextureFormat format) {
  if (!image) {
    return nullptr;
  }
  // Tested before the pixel check, so an image without pixels can still get a live handle with an
  // equal hash.
  if (auto live = fetch(key); live && live->getImageHash() == image->modificationHash) {
    return live;
  }
  if (!image->hasData()) {
    return nullptr;
  }
  format.setUnpackAlignment = true;
  format.swizzleChannels = true;
  auto texture = std::make_shared<quillo::gl::Texture>(*image, format);
  auto handle = std::make_shared<TextureHandle>(image, std::move(texture));
  // Assigns over an expired or outdated entry, which a plain insert would leave in place.
  m_handles.insert_or_assign(key, handle);
  return handle;
}

void TextureHandleCache::purgeExpired() {
  // Rebuilt from scratch, so the list describes this purge alone.
  m_liveKeys.clear();
  for (auto entry = m_handles.begin(); entry != m_handles.end();) {
    if (entry->second.expired()) {
      entry = m_handles.erase(entry);
    } else {
      m_liveKeys.push_back(entry->first);
      ++entry;
    }
  }
}

void TextureHandleCache::clear() { m_handles.clear(); }

}  // namespace pryden
