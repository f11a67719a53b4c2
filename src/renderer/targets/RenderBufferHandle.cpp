/*
 * Gives pooled and foreign textures one handle type and decides in the destructor what becomes of
 * the texture. Pooled handles are built by RenderBufferPool::acquire, which fills in the private
 * fields; the two factories here build the external ones.
 */
#include "renderer/targets/RenderBufferHandle.h"

#include "gl/Texture.h"
#include "renderer/targets/RenderBufferPool.h"

namespace pryden {

RenderBufferHandle::RenderBufferHandle(RenderBufferType type, bool isExternal, std::uint64_t key)
    : m_type(type), m_isExternal(isExternal), m_key(key) {}

std::shared_ptr<RenderBufferHandle> RenderBufferHandle::makeExternal(std::shared_ptr<quillo::gl::Texture> texture,
                                                                     RenderBufferType type) {
  // A handle around no texture gets key 0, as there is no size or format to compute one from.
  const std::uint64_t key = texture ? RenderBufferPool::textureKey(*texture) : 0;
  std::shared_ptr<RenderBufferHandle> handle(new RenderBufferHandle(type, true, key));
  handle->m_external = std::move(texture);
  return handle;
}

std::shared_ptr<RenderBufferHandle> RenderBufferHandle::makeBorrowed(quillo::gl::Texture& texture,
                                                                     RenderBufferType type) {
  std::shared_ptr<RenderBufferHandle> handle(new RenderBufferHandle(type, true, RenderBufferPool::textureKey(texture)));
  // Aliasing an empty owner: the handle points at the texture and never deletes it.
  handle->m_external = std::shared_ptr<quillo::gl::Texture>(std::shared_ptr<void>(), &texture);
  return handle;
}

RenderBufferHandle::~RenderBufferHandle() {
  // The weak pointer is tested before m_pool is used, because that raw pointer dangles once the
  // pool is destroyed. In that case m_pooled deletes the texture itself.
  if (!m_isExternal && m_pooled && !m_poolAlive.expired()) {
    m_pool->release(*this);
  }
}

}  // namespace pryden
