/*
 * Recycles render textures between passes, so that a request of a known shape needs no new
 * allocation. acquire takes a texture out of the stash for its type, or creates one, notes it as
 * in use and wraps it in a handle. When the last reference to that handle goes, its destructor
 * calls release, which puts the texture back under the same key. A texture is thus either in a
 * stash or in the in-use map, and the counts and listings combine the two.
 */
#include "renderer/targets/RenderBufferPool.h"

#include "gl/Texture.h"
#include "logging/Log.h"

namespace pryden {

using quillo::gl::Texture;
using quillo::gl::TextureFormat;

namespace {

// The smallest internal format the wrapper names; keys store the format as an offset from it.
constexpr std::uint64_t smallestInternalFormat = GL_R3_G3_B2;

}  // namespace

RenderBufferPool::RenderBufferPool() = default;

// Frees stashed textures only. Lent ones belong to their handles, which delete them once they see
// that the pool is gone.
RenderBufferPool::~RenderBufferPool() { releaseAll(); }

// Packs the mipmap flag into bit 0, the format offset into bits 1 to 16, the height into bits 17
// to 32 and the width into bits 33 to 48. For example, 2 by 1 texels in the smallest format
// without mipmaps give 2 << 33 | 1 << 17 = 17180000256. Sizes must stay below 65536, as the mask
// turns 65536 into 0.
std::uint64_t RenderBufferPool::makeKey(int width, int height, const TextureFormat& format) {
  const std::uint64_t w = static_cast<std::uint32_t>(width) & 0xFFFFu;
  const std::uint64_t h = static_cast<std::uint32_t>(height) & 0xFFFFu;
  const std::uint64_t f = (static_cast<std::uint64_t>(format.internalFormat) - smallestInternalFormat) & 0xFFFFu;
  return w << 33 | h << 17 | f << 1 | (format.generateMipmaps ? 1u : 0u);
}

std::uint64_t RenderBufferPool::textureKey(const Texture& texture) {
  return makeKey(texture.getWidth(), texture.getHeight(), texture.getFormat());
}

RenderBufferPool::Stash* RenderBufferPool::findStash(RenderBufferType type) {
  // Casting const away is sound here, because this method runs on a non-const pool and the stashes
  // are its own members.
  return const_cast<Stash*>(std::as_const(*this).getStash(type));
}

const RenderBufferPool::Stash* RenderBufferPool::getStash(RenderBufferType type) const {
  switch (type) {
    case RenderBufferType::Color: return &m_colorStash;
    case RenderBufferType::Depth: return &m_depthStash;
  }
  // Not fatal: the caller gets no buffer and the frame goes on without that attachment.
  LOG(WARNING) << "[RenderBufferPool] Tried to access render-buffer stash of unknown buffer-type: "
               << static_cast<std::int32_t>(type);
  return nullptr;
}

std::shared_ptr<RenderBufferHandle> RenderBufferPool::acquire(const IRenderBufferConsumer* owner, int width,
                                                              int height, const TextureFormat& format,
                                                              RenderBufferType type, std::uint64_t key) {
  // Key 0 means "derive it". With an explicit key, width, height and format matter only when a
  // texture has to be created, so a caller must use one key for one shape.
  if (key == 0) {
    key = makeKey(width, height, format);
  }
  Stash* stash = findStash(type);
  if (stash == nullptr) {
    return nullptr;
  }
  std::unique_ptr<Texture> texture;
  bool isNew = false;
  // lower_bound finds the oldest entry of the key, and release appends behind equal keys, so the
  // texture stashed longest is reused first. Its contents are whatever was last drawn.
  const auto found = stash->lower_bound(key);
  if (found != stash->end() && found->first == key) {
    texture = std::move(found->second.texture);
    stash->erase(found);
  } else {
    texture = Texture::create2d(width, height, format);
    if (!texture) {
      return nullptr;
    }
    isNew = true;
    texture->setName(std::string(type == RenderBufferType::Color ? "pool colour " : "pool depth ") +
                     std::to_string(width) + "x" + std::to_string(height));
  }
  // The map is keyed by the raw pointer, which stays the same when ownership moves into the handle
  // below.
  m_inUse[texture.get()] = InUse{owner, type};
  if (m_observer) {
    m_observer(Event{true, isNew, owner, texture.get(), type, key});
  }
  std::shared_ptr<RenderBufferHandle> handle(new RenderBufferHandle(type, false, key));
  handle->m_owner = owner;
  handle->m_pool = this;
  handle->m_poolAlive = m_alive;
  handle->m_pooled = std::move(texture);
  return handle;
}

void RenderBufferPool::release(RenderBufferHandle& handle) {
  // Taking the texture out first leaves the handle empty. The observer must be told before the
  // insert, since that moves the pointer away.
  std::unique_ptr<Texture> texture = std::move(handle.m_pooled);
  m_inUse.erase(texture.get());
  if (m_observer) {
    m_observer(Event{false, false, handle.m_owner, texture.get(), handle.m_type, handle.m_key});
  }
  Stash* stash = findStash(handle.m_type);
  if (stash != nullptr) {
    // multimap::insert places it after the entries of the same key.
    stash->insert({handle.m_key, FreeBuffer{handle.m_owner, std::move(texture)}});
  }
}

// Reaches only stashed buffers, matched by the owner that last returned them; null matches every
// entry. Buffers still lent out come back to the stash later, even for this owner.
void RenderBufferPool::releaseOwner(const IRenderBufferConsumer* owner) {
  for (Stash* stash : {&m_colorStash, &m_depthStash}) {
    for (auto entry = stash->begin(); entry != stash->end();) {
      if (owner == nullptr || entry->second.owner == owner) {
        // erase returns the next entry, which is why the loop header does not advance.
        entry = stash->erase(entry);
      } else {
        ++entry;
      }
    }
  }
}

void RenderBufferPool::releaseAll() { releaseOwner(nullptr); }

std::size_t RenderBufferPool::getInUseCount(RenderBufferType type) const {
  std::size_t count = 0;
  for (const auto& [texture, entry] : m_inUse) {
    count += entry.type == type ? 1 : 0;
  }
  return count;
}

// Counts stashed and lent textures alike, so the result is what the pool has allocated and not
// what is in use now. Either count pointer may be null.
std::uint64_t RenderBufferPool::getMemoryUsage(int* colorCount, int* depthCount) const {
  int colors = 0;
  int depths = 0;
  std::uint64_t bytes = 0;
  for (const auto& [key, entry] : m_colorStash) {
    bytes += entry.texture->getSizeInBytes();
    ++colors;
  }
  for (const auto& [key, entry] : m_depthStash) {
    bytes += entry.texture->getSizeInBytes();
    ++depths;
  }
  for (const auto& [texture, entry] : m_inUse) {
    if (entry.type == RenderBufferType::Color) {
      ++colors;
    } else if (entry.type == RenderBufferType::Depth) {
      ++depths;
    }
    bytes += texture->getSizeInBytes();
  }
  if (colorCount != nullptr) {
    *colorCount = colors;
  }
  if (depthCount != nullptr) {
    *depthCount = depths;
  }
  return bytes;
}

std::vector<RenderBufferInfo> RenderBufferPool::getBufferInfo(RenderBufferType type) const {
  std::vector<RenderBufferInfo> records;
  const Stash* stash = getStash(type);
  if (stash == nullptr) {
    return records;
  }
  for (const auto& [key, entry] : *stash) {
    records.push_back(RenderBufferInfo::fromPoolBuffer(key, "stashed", *entry.texture));
  }
  for (const auto& [texture, entry] : m_inUse) {
    if (entry.type == type) {
      // The in-use map stores no key, so it is computed from the texture and can differ from an
      // explicit key given to acquire.
      records.push_back(RenderBufferInfo::fromPoolBuffer(textureKey(*texture), "used", *texture));
    }
  }
  return records;
}

}  // namespace pryden
