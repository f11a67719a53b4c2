#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "gl/TextureFormat.h"
#include "renderer/targets/TextureKey.h"

namespace quillo::cg {
class Image;
}

namespace pryden {

class TextureHandle;

// Texture handles by key, held weakly: the cache never keeps a texture alive by itself, so GPU
// memory goes as soon as the last user drops a handle. Render thread only (it makes textures).
class TextureHandleCache {
public:
  // The live handle of the key, or empty (also when it expired before the next purge).
  std::shared_ptr<TextureHandle> fetch(const TextureKey& key) const;
  // The live handle of the key when its image hash equals the image's; otherwise a new texture of
  // the image's pixels, stored under the key (holders of the old handle keep their texture). Empty,
  // changing nothing, when a new texture is needed and the image has no pixels.
  std::shared_ptr<TextureHandle> getOrCreate(const TextureKey& key, const std::shared_ptr<quillo::cg::Image>& image,
                                             quillo::gl::TextureFormat format);
  // Erases expired entries and records the keys that are left, in map order.
  void purgeExpired();
  // Empties the map; the live keys of the last purge stay.
  void clear();
  const std::vector<TextureKey>& getLiveKeys() const { return m_liveKeys; }
  std::size_t getEntryCount() const { return m_handles.size(); }

private:
  std::unordered_map<TextureKey, std::weak_ptr<TextureHandle>, TextureKeyHash> m_handles;
  std::vector<TextureKey> m_liveKeys;
};

}  // namespace pryden
