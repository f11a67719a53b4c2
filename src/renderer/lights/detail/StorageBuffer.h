#pragma once

#include <cstdint>
#include <string>

#include "gl/GL.h"

namespace pryden::detail {

// One GL buffer object with immutable storage, owned by value (move-only; a move leaves the source
// empty). Render thread only.
class StorageBuffer {
public:
  StorageBuffer() = default;
  ~StorageBuffer();
  StorageBuffer(StorageBuffer&& other) noexcept;
  StorageBuffer& operator=(StorageBuffer&& other) noexcept;
  StorageBuffer(const StorageBuffer&) = delete;
  StorageBuffer& operator=(const StorageBuffer&) = delete;

  // Replaces the buffer by a new one of `size` bytes with the storage flags, filled from `data`
  // when given. A size of 0 gives a buffer name without storage. False when GL refused the
  // storage (logged at DEBUG with the GL error); the buffer is then empty (name 0).
  [[nodiscard]] bool create(std::uint64_t size, const void* data, GLbitfield flags, const std::string& label);
  // Deletes the buffer; the name becomes 0.
  void destroy();

  GLuint getId() const { return m_id; }
  std::uint64_t getSize() const { return m_size; }

private:
  GLuint m_id = 0;
  std::uint64_t m_size = 0;
};

}  // namespace pryden::detail
