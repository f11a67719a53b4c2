#pragma once

#include <cstdint>
#include <string>

#include "gl/GL.h"

namespace pryden {

struct ShapeMesh;

// The GL buffers of one unit shape: a vertex array with positions on attribute 0 (binding 0),
// texture coordinates on 1 and normals on 2, each enabled only when its buffer exists, and an
// optional 32-bit index buffer. GL_STATIC_DRAW buffers. GL names are released only by `release`, never by
// the destructor: process-wide shapes may outlive the context. Render thread only.
class DrawableBuffers {
public:
  DrawableBuffers() = default;
  ~DrawableBuffers() = default;
  DrawableBuffers(const DrawableBuffers&) = delete;
  DrawableBuffers& operator=(const DrawableBuffers&) = delete;

  // Replaces what exists. Indices are uploaded whenever the mesh has them.
  void upload(const ShapeMesh& mesh, bool withTexcoords, bool withNormals, const std::string& label);
  // Indexed: glDrawElements over the index count; otherwise glDrawArrays over the vertex count
  // when it is not 0.
  void draw() const;
  // Deletes each buffer that exists and the vertex array; zeroes both counts.
  void release();

  bool isIndexed() const { return m_isIndexed; }
  std::uint32_t getIndexCount() const { return m_indexCount; }
  std::uint32_t getVertexCount() const { return m_vertexCount; }
  GLuint getVertexArray() const { return m_vertexArray; }
  GLuint getPositionBuffer() const { return m_positionBuffer; }
  GLuint getTexcoordBuffer() const { return m_texcoordBuffer; }
  GLuint getNormalBuffer() const { return m_normalBuffer; }
  GLuint getIndexBuffer() const { return m_indexBuffer; }

private:
  bool m_isIndexed = false;
  std::uint32_t m_indexCount = 0;
  std::uint32_t m_vertexCount = 0;
  GLuint m_vertexArray = 0;
  GLuint m_positionBuffer = 0;
  GLuint m_texcoordBuffer = 0;
  GLuint m_normalBuffer = 0;
  GLuint m_indexBuffer = 0;
};

}  // namespace pryden
