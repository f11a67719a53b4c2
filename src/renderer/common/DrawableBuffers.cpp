/*
 * Uploads a shape's arrays into GL buffers and draws them through one vertex array. upload first
 * releases what was there, then adds the streams that are both asked for and present, and picks
 * indexed or plain drawing. draw follows that choice, and release resets it, so an empty object
 * draws nothing. Buffers are edited by name, without binding them.
 */
#include "renderer/common/DrawableBuffers.h"

#include "renderer/common/ShapeMesh.h"

namespace pryden {

namespace {

template <typename T>
GLuint makeBuffer(const std::vector<T>& values) {
  GLuint buffer = 0;
  glCreateBuffers(1, &buffer);
  // The size is in bytes: 4 vectors of three floats make 4 * 12 = 48.
  glNamedBufferData(buffer, static_cast<GLsizeiptr>(values.size() * sizeof(T)), values.data(), GL_STATIC_DRAW);
  return buffer;
}

void attach(GLuint vertexArray, GLuint attribute, GLuint buffer, GLint components) {
  // The attribute number doubles as the binding number, one buffer for each. The stride assumes
  // tightly packed floats: 3 components give 12 bytes, 2 give 8.
  glVertexArrayVertexBuffer(vertexArray, attribute, buffer, 0, static_cast<GLsizei>(components * sizeof(float)));
  glVertexArrayAttribFormat(vertexArray, attribute, components, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribBinding(vertexArray, attribute, attribute);
  glEnableVertexArrayAttrib(vertexArray, attribute);
}

void deleteBuffer(GLuint& buffer) {
  if (buffer != 0) {
    glDeleteBuffers(1, &buffer);
    // Zeroing the caller's name makes a second release harmless.
    buffer = 0;
  }
}

}  // namespace

void DrawableBuffers::upload(const ShapeMesh& mesh, bool withTexcoords, bool withNormals, const std::string& label) {
  release();
  glCreateVertexArrays(1, &m_vertexArray);
  glObjectLabel(GL_VERTEX_ARRAY, m_vertexArray, -1, label.c_str());
  m_positionBuffer = makeBuffer(mesh.positions);
  attach(m_vertexArray, 0, m_positionBuffer, 3);
  if (withTexcoords && !mesh.texcoords.empty()) {
    m_texcoordBuffer = makeBuffer(mesh.texcoords);
    attach(m_vertexArray, 1, m_texcoordBuffer, 2);
  }
  if (withNormals && !mesh.normals.empty()) {
    m_normalBuffer = makeBuffer(mesh.normals);
    attach(m_vertexArray, 2, m_normalBuffer, 3);
  }
  if (!mesh.indices.empty()) {
    m_indexBuffer = makeBuffer(mesh.indices);
    glVertexArrayElementBuffer(m_vertexArray, m_indexBuffer);
    m_indexCount = static_cast<std::uint32_t>(mesh.indices.size());
    m_isIndexed = true;
  } else {
    // Set only without indices; an empty position list leaves 0, which draw skips.
    m_vertexCount = static_cast<std::uint32_t>(mesh.positions.size());
  }
}

void DrawableBuffers::draw() const {
  if (m_isIndexed) {
    glBindVertexArray(m_vertexArray);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indexCount), GL_UNSIGNED_INT, nullptr);
  } else if (m_vertexCount != 0) {
    // The vertex array stays bound after the draw.
    glBindVertexArray(m_vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertexCount));
  }
}

void DrawableBuffers::release() {
  deleteBuffer(m_positionBuffer);
  deleteBuffer(m_texcoordBuffer);
  deleteBuffer(m_normalBuffer);
  deleteBuffer(m_indexBuffer);
  if (m_vertexArray != 0) {
    glDeleteVertexArrays(1, &m_vertexArray);
    m_vertexArray = 0;
  }
  // Without this reset, draw would still take the indexed path with the deleted vertex array.
  m_isIndexed = false;
  m_indexCount = 0;
  m_vertexCount = 0;
}

}  // namespace pryden
