/*
 * Creates, moves and deletes one GL buffer. Name 0 marks the empty state that destroy and a move
 * leave behind, so the destructor then deletes nothing.
 */
#include "renderer/lights/detail/StorageBuffer.h"

#include <utility>

#include "gl/Helper.h"
#include "logging/Log.h"

namespace pryden::detail {

StorageBuffer::~StorageBuffer() { destroy(); }

StorageBuffer::StorageBuffer(StorageBuffer&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)), m_size(std::exchange(other.m_size, 0)) {}

StorageBuffer& StorageBuffer::operator=(StorageBuffer&& other) noexcept {
  // Without this check a self-move would delete the very buffer being assigned.
  if (this != &other) {
    destroy();
    m_id = std::exchange(other.m_id, 0);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

bool StorageBuffer::create(std::uint64_t size, const void* data, GLbitfield flags, const std::string& label) {
  // Immutable storage cannot be resized, so the old buffer goes first, even if creation then
  // fails.
  destroy();
  glCreateBuffers(1, &m_id);
  glObjectLabel(GL_BUFFER, m_id, -1, label.c_str());
  // GL raises an error for zero-sized immutable storage.
  if (size > 0) {
    glNamedBufferStorage(m_id, static_cast<GLsizeiptr>(size), data, flags);
    if (quillo::gl::Helper::hasError()) {
      LOG(DEBUG) << "[StorageBuffer] "
                 << quillo::gl::Helper::getErrorString("Cannot create buffer storage for " + label + " of " +
                                                       std::to_string(size) + " bytes");
      destroy();
      return false;
    }
  }
  m_size = size;
  return true;
}

void StorageBuffer::destroy() {
  if (m_id != 0) {
    glDeleteBuffers(1, &m_id);
    m_id = 0;
  }
  m_size = 0;
}

}  // namespace pryden::detail
