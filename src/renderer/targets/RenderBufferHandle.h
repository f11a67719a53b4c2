#pragma once

#include <cstdint>
#include <memory>

namespace quillo::gl {
class Texture;
}

namespace pryden {

class IRenderBufferConsumer;
class RenderBufferPool;

// Which stash of the pool a buffer belongs to.
enum class RenderBufferType : std::int32_t {
  Color = 0,
  Depth = 1,
};

// A render texture lent by the RenderBufferPool, always held through a shared pointer: when the
// last reference goes, the texture returns to the pool's stash for its key (or, when the pool is
// gone already, is deleted). The external forms wrap a texture from elsewhere for code that expects
// pooled handles. Users read the texture and never change the handle. Render thread only: the
// last reference must be dropped where the GL context is current.
class RenderBufferHandle {
public:
  // Shares ownership of a texture that does not come from the pool.
  static std::shared_ptr<RenderBufferHandle> makeExternal(std::shared_ptr<quillo::gl::Texture> texture,
                                                          RenderBufferType type);
  // Wraps a texture without owning it: its owner keeps it alive longer than the handle.
  static std::shared_ptr<RenderBufferHandle> makeBorrowed(quillo::gl::Texture& texture, RenderBufferType type);

  ~RenderBufferHandle();
  RenderBufferHandle(const RenderBufferHandle&) = delete;
  RenderBufferHandle& operator=(const RenderBufferHandle&) = delete;

  // Null only for an external handle made around no texture.
  quillo::gl::Texture* getTexture() const { return m_isExternal ? m_external.get() : m_pooled.get(); }
  RenderBufferType getType() const { return m_type; }
  std::uint64_t getKey() const { return m_key; }
  // The consumer that acquired it; null for external handles.
  const IRenderBufferConsumer* getOwner() const { return m_owner; }
  bool isExternal() const { return m_isExternal; }

private:
  friend class RenderBufferPool;

  RenderBufferHandle(RenderBufferType type, bool isExternal, std::uint64_t key);

  RenderBufferType m_type;
  bool m_isExternal;
  std::uint64_t m_key;
  const IRenderBufferConsumer* m_owner = nullptr;
  // Set while the lending pool lives; expired once it is destroyed.
  std::weak_ptr<void> m_poolAlive;
  RenderBufferPool* m_pool = nullptr;
  std::unique_ptr<quillo::gl::Texture> m_pooled;
  // Shared, or aliased without ownership for a borrowed texture.
  std::shared_ptr<quillo::gl::Texture> m_external;
};

}  // namespace pryden
