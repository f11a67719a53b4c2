#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gl/GL.h"
#include "gl/Helper.h"
#include "logging/Log.h"
#include "renderer/lights/MultiPassContainer.h"

namespace pryden {

// A MultiPassContainer whose passes each also live in a shader-storage buffer of their values
// (immutable storage of exactly the values' size, mapped read and write, persistent and coherent).
// Owns its buffers; move-only. Render thread only.
template <typename T>
class MultiPassBuffer {
public:
  static constexpr GLbitfield kStorageFlags =
      GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;

  MultiPassBuffer() = default;
  ~MultiPassBuffer() { deleteBuffers(); }
  MultiPassBuffer(const MultiPassBuffer&) = delete;
  MultiPassBuffer& operator=(const MultiPassBuffer&) = delete;

  std::size_t getPassCount() const { return m_buffers.size(); }
  // 0 (warning) for an invalid pass.
  GLuint getBuffer(std::size_t pass) const {
    if (pass >= m_buffers.size()) {
      LOG(WARNING) << "[MultiPassBuffer] Requesting invalid pass " << pass << " when passCount is "
                   << m_buffers.size();
      return 0;
    }
    return m_buffers[pass];
  }
  const MultiPassContainer<T>& getValues() const { return m_values; }

  // A failed creation is logged at DEBUG; the name is kept in any case, so passes stay aligned.
  void addPassBuffer(const std::vector<T>& values) {
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    glNamedBufferStorage(buffer, static_cast<GLsizeiptr>(values.size() * sizeof(T)), values.data(), kStorageFlags);
    if (quillo::gl::Helper::hasError()) {
      LOG(DEBUG) << "[MultiPassBuffer] Cannot create multiPassBuffer" << quillo::gl::Helper::getErrorString("");
    }
    m_buffers.push_back(buffer);
  }

  void fill(const std::vector<T>& items, std::size_t itemsPerPass) {
    deleteBuffers();
    m_values.fill(items, itemsPerPass);
    for (std::size_t pass = 0; pass < m_values.getPassCount(); ++pass) {
      addPassBuffer(m_values.getObjects(pass));
    }
  }

  void clear() {
    deleteBuffers();
    m_values.clear();
  }

private:
  void deleteBuffers() {
    if (!m_buffers.empty()) {
      glDeleteBuffers(static_cast<GLsizei>(m_buffers.size()), m_buffers.data());
      m_buffers.clear();
    }
  }

  std::vector<GLuint> m_buffers;
  MultiPassContainer<T> m_values;
};

}  // namespace pryden
