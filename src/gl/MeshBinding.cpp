/*
 * Builds the vertex array of a mesh, fills its buffers and issues its draw calls. The constructor
 * creates the GL objects and the attribute layout; the update methods and setWorldInstances then
 * upload data, attach the buffers and record the vertex, index and instance counts. Those counts
 * alone decide in drawWithMode whether a draw is indexed, instanced or both. Uploads name their
 * objects directly, so they do not disturb the currently bound vertex array, while a finished draw
 * leaves vertex array 0 bound.
 */
#include "gl/MeshBinding.h"

#include <sstream>
#include <utility>

#include "base/cg/Geometry.h"
#include "gl/Helper.h"
#include "gl/Shader.h"
#include "logging/Log.h"

namespace quillo::gl {

namespace {

// Vertex buffer binding points of the VAO; 0-3 match the locations of the vertex streams.
constexpr GLuint kWorldBinding = 4;
// Bindings are numbered apart from attribute locations, as the four columns of a matrix share one:
// locations 4-7 read binding 4, 8-11 read binding 5 and location 12 reads binding 6.
constexpr GLuint kPrevWorldBinding = 5;
constexpr GLuint kColorBinding = 6;

void logGlError(const std::string& message) {
  if (Helper::hasError()) {
    LOG(WARNING) << "[MeshBinding] " << Helper::getErrorString(message);
  }
}

// Takes the name by reference and zeroes it, so a second cleanup finds 0 and makes no GL call.
void deleteBuffer(GLuint& buffer, const char* role, const std::string& text) {
  if (buffer != 0) {
    glDeleteBuffers(1, &buffer);
    buffer = 0;
    logGlError(std::string(role) + text);
  }
}

}  // namespace

MeshBinding::MeshBinding() { setupVertexInputStage(); }

MeshBinding::~MeshBinding() { cleanupVertexInputStage(); }

// The default initialisers have set every GL name to 0 by now, so the cleanup inside the
// assignment has nothing to delete.
MeshBinding::MeshBinding(MeshBinding&& other) noexcept : data::Node(other) { *this = std::move(other); }

// Releases this object's own GL names first, because overwriting them would leak the objects.
// std::exchange leaves 0 in the source, so its destructor does not delete what now belongs here,
// and its zeroed counts leave nothing to draw.
MeshBinding& MeshBinding::operator=(MeshBinding&& other) noexcept {
  if (this != &other) {
    cleanupVertexInputStage();
    data::Node::operator=(other);
    m_primitiveMode = other.m_primitiveMode;
    m_vertexCount = std::exchange(other.m_vertexCount, 0);
    m_positionVBO = std::exchange(other.m_positionVBO, 0);
    m_texcoordVBO = std::exchange(other.m_texcoordVBO, 0);
    m_normalVBO = std::exchange(other.m_normalVBO, 0);
    m_tangentVBO = std::exchange(other.m_tangentVBO, 0);
    m_worldMatricesVBO = std::exchange(other.m_worldMatricesVBO, 0);
    m_instanceCount = std::exchange(other.m_instanceCount, 0);
    m_prevWorldMatricesVBO = std::exchange(other.m_prevWorldMatricesVBO, 0);
    m_prevInstanceCount = std::exchange(other.m_prevInstanceCount, 0);
    m_colorsVBO = std::exchange(other.m_colorsVBO, 0);
    m_colorCount = std::exchange(other.m_colorCount, 0);
    m_indexCount = std::exchange(other.m_indexCount, 0);
    m_indexBuffer = std::exchange(other.m_indexBuffer, 0);
    m_vao = std::exchange(other.m_vao, 0);
  }
  return *this;
}

// Uses glCreate* calls because labelling and the direct-access functions need an object that
// exists, not just a reserved name. The buffers get their storage only with the first upload.
void MeshBinding::setupVertexInputStage() {
  glCreateVertexArrays(1, &m_vao);
  logGlError("Could not create VAO for Mesh ");
  glObjectLabel(GL_VERTEX_ARRAY, m_vao, -1, "mesh-vao");

  struct Stream {
    GLuint* buffer;
    GLint components;
    const char* label;
    const char* message;
  };
  // The position in this array is both the attribute location and the binding point, so reordering
  // entries changes what the vertex shaders read.
  const Stream streams[4] = {
      {&m_positionVBO, 3, "mesh-positions", "Could not create m_positionVBO for Mesh "},
      {&m_texcoordVBO, 2, "mesh-texcoords", "Could not create m_texcoordVBO for Mesh "},
      {&m_normalVBO, 3, "mesh-normals", "Could not create m_normalVBO for Mesh "},
      {&m_tangentVBO, 4, "mesh-tangents", "Could not create m_tangentVBO for Mesh "},
  };
  for (GLuint location = 0; location < 4; ++location) {
    const Stream& stream = streams[location];
    glCreateBuffers(1, stream.buffer);
    glObjectLabel(GL_BUFFER, *stream.buffer, -1, stream.label);
    glEnableVertexArrayAttrib(m_vao, location);
    // The last argument is the offset inside one element; the stride is given later, when
    // updateStream attaches the buffer.
    glVertexArrayAttribFormat(m_vao, location, stream.components, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(m_vao, location, location);
    logGlError(stream.message);
  }

  // A mat4 attribute occupies four consecutive vec4 locations. Each column is 16 bytes (four
  // floats), so column 2 of the world matrix is location 6 at offset 32, and the next instance
  // starts 64 bytes further on.
  const auto setupMatrices = [this](GLuint& buffer, GLuint firstLocation, GLuint binding, const char* label,
                                    const char* message) {
    glCreateBuffers(1, &buffer);
    glObjectLabel(GL_BUFFER, buffer, -1, label);
    for (GLuint column = 0; column < 4; ++column) {
      const GLuint location = firstLocation + column;
      glEnableVertexArrayAttrib(m_vao, location);
      glVertexArrayAttribFormat(m_vao, location, 4, GL_FLOAT, GL_FALSE, column * 16);
      glVertexArrayAttribBinding(m_vao, location, binding);
    }
    // With divisor 1 the matrix advances once per instance; with the default 0 it would advance
    // with every vertex.
    glVertexArrayBindingDivisor(m_vao, binding, 1);
    // Attached from the start, like the shaders expect: an enabled attribute never reads without a buffer.
    glVertexArrayVertexBuffer(m_vao, binding, buffer, 0, sizeof(glm::mat4));
    logGlError(message);
  };
  setupMatrices(m_worldMatricesVBO, 4, kWorldBinding, "mesh-world-matrices",
                "Could not create m_worldMatricesVBO for Mesh ");
  setupMatrices(m_prevWorldMatricesVBO, 8, kPrevWorldBinding, "mesh-previous-world-matrices",
                "Could not create m_prevWorldMatricesVBO for Mesh ");

  glCreateBuffers(1, &m_colorsVBO);
  glObjectLabel(GL_BUFFER, m_colorsVBO, -1, "mesh-instance-colors");
  glEnableVertexArrayAttrib(m_vao, 12);
  glVertexArrayAttribFormat(m_vao, 12, 4, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribBinding(m_vao, 12, kColorBinding);
  glVertexArrayBindingDivisor(m_vao, kColorBinding, 1);
  glVertexArrayVertexBuffer(m_vao, kColorBinding, m_colorsVBO, 0, sizeof(glm::vec4));
  logGlError("Could not create m_colorsVBO for Mesh ");

  glCreateBuffers(1, &m_indexBuffer);
  glObjectLabel(GL_BUFFER, m_indexBuffer, -1, "mesh-indices");
}

void MeshBinding::cleanupVertexInputStage() {
  // Taken before anything is deleted: toString prints the GL names, which the calls below set to
  // 0.
  const std::string text = toString();
  deleteBuffer(m_positionVBO, ": vertex vbo ", text);
  deleteBuffer(m_texcoordVBO, ": uv vbo ", text);
  deleteBuffer(m_normalVBO, ": normal vbo ", text);
  deleteBuffer(m_tangentVBO, ": tangent vbo ", text);
  deleteBuffer(m_worldMatricesVBO, ": matrices vbo ", text);
  deleteBuffer(m_prevWorldMatricesVBO, ": prev matrices vbo ", text);
  deleteBuffer(m_colorsVBO, ": colors vbo ", text);
  deleteBuffer(m_indexBuffer, ": index vbo ", text);
  if (m_vao != 0) {
    glDeleteVertexArrays(1, &m_vao);
    m_vao = 0;
    logGlError(": vao " + text);
  }
}

// A moved-from binding has no vertex array. The one made here has no attribute layout or buffers,
// which is enough for a draw of zero vertices; core-profile GL rejects draws with no vertex array
// bound.
void MeshBinding::bindVao() {
  if (m_vao == 0) {
    glCreateVertexArrays(1, &m_vao);
    logGlError("Could not create VAO for Mesh " + toString());
  }
  glBindVertexArray(m_vao);
}

// A stream the geometry does not return keeps its earlier upload. Going from an indexed geometry
// to one without indices therefore stays indexed until updateIndices receives an empty span.
void MeshBinding::updateFromGeometry(const cg::Geometry* geometry) {
  if (geometry == nullptr) {
    return;
  }
  if (const auto positions = geometry->getVertices()) {
    updatePositions(*positions);
  }
  if (const auto normals = geometry->getNormals()) {
    updateNormals(*normals);
  }
  if (const auto texcoords = geometry->getTexcoords()) {
    updateTexcoords(*texcoords);
  }
  if (const auto tangents = geometry->getTangents()) {
    updateTangents(*tangents);
  }
  if (const auto indices = geometry->getIndices()) {
    updateIndices(*indices);
  }
}

// Replaces the buffer's storage and attaches it with the element size as stride, since the
// elements are tightly packed. 100 positions of 12 bytes make an upload of 1200 bytes, multiplied
// as size_t so that large meshes do not overflow GLsizei. With no elements or no vertex array, the
// earlier content and attachment stay.
void MeshBinding::updateStream(GLuint buffer, GLuint binding, const void* data, std::size_t count,
                               GLsizei elementSize, const char* updateMessage, const char* bindingMessage) {
  if (count == 0 || m_vao == 0) {
    return;
  }
  glNamedBufferData(buffer, static_cast<GLsizeiptr>(count * static_cast<std::size_t>(elementSize)), data,
                    GL_STATIC_DRAW);
  logGlError(updateMessage + toString());
  glVertexArrayVertexBuffer(m_vao, binding, buffer, 0, elementSize);
  logGlError(bindingMessage + toString());
}

void MeshBinding::updatePositions(std::span<const glm::vec3> positions) {
  // Set ahead of the upload, so empty positions give a non-indexed draw of zero vertices although
  // the buffer keeps its old data.
  m_vertexCount = positions.size();
  updateStream(m_positionVBO, 0, positions.data(), positions.size(), sizeof(glm::vec3), ": updating positions",
               ": updating position vb binding");
}

void MeshBinding::updateTexcoords(std::span<const glm::vec2> texcoords) {
  updateStream(m_texcoordVBO, 1, texcoords.data(), texcoords.size(), sizeof(glm::vec2), ": updating texcoords",
               ": updating texcooords vb binding");
}

void MeshBinding::updateNormals(std::span<const glm::vec3> normals) {
  updateStream(m_normalVBO, 2, normals.data(), normals.size(), sizeof(glm::vec3), ": updating normals",
               ": updating normals vb binding");
}

void MeshBinding::updateTangents(std::span<const glm::vec4> tangents) {
  updateStream(m_tangentVBO, 3, tangents.data(), tangents.size(), sizeof(glm::vec4), ": updating tangents",
               ": updating tangents vb binding");
}

void MeshBinding::updateIndices(std::span<const std::uint32_t> indices) {
  // Must precede the early return: a count of 0 is what sends drawWithMode to the non-indexed
  // calls.
  m_indexCount = indices.size();
  if (indices.empty() || m_vao == 0) {
    return;
  }
  glNamedBufferData(m_indexBuffer, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                    GL_STATIC_DRAW);
  // The element buffer is part of the vertex array's state, so bindVao is all an indexed draw
  // needs. The null pointer in the draw calls then means byte offset 0 in this buffer.
  glVertexArrayElementBuffer(m_vao, m_indexBuffer);
  logGlError(": updating indices" + toString());
}

// The world matrices set the length, and the other two streams are fitted to it in local copies.
// With 3 worlds, 1 previous matrix and no colours, the previous stream becomes previous 0, world
// 1, world 2, and all three colours are white. An empty stream counts as left out and causes no
// warning.
void MeshBinding::setWorldInstances(const std::vector<glm::vec4>& colors, const std::vector<glm::mat4>& worlds,
                                    const std::vector<glm::mat4>& previousWorlds) {
  const std::size_t count = worlds.size();
  if ((!colors.empty() && colors.size() != count) || (!previousWorlds.empty() && previousWorlds.size() != count)) {
    LOG(WARNING) << "[MeshBinding] Instance streams differ in length (" << count << " matrices, "
                 << previousWorlds.size() << " previous, " << colors.size() << " colours); padding to " << count
                 << " " << toString();
  }
  std::vector<glm::mat4> previous = previousWorlds.empty() ? worlds : previousWorlds;
  previous.resize(count);
  // Overwrites only the entries that resize added. With 5 previous matrices for 3 worlds, resize
  // has already cut the copy and the loop does not run.
  for (std::size_t i = previousWorlds.size(); i < count && !previousWorlds.empty(); ++i) {
    previous[i] = worlds[i];
  }
  std::vector<glm::vec4> paddedColors = colors;
  paddedColors.resize(count, glm::vec4(1.0f));

  m_instanceCount = static_cast<std::uint32_t>(count);
  m_prevInstanceCount = static_cast<std::uint32_t>(previous.size());
  m_colorCount = static_cast<std::uint32_t>(paddedColors.size());
  if (m_vao == 0) {
    return;
  }
  // All three byte sizes derive from count, so the copies must have been resized by now, or GL
  // would read past their end.
  glNamedBufferData(m_worldMatricesVBO, static_cast<GLsizeiptr>(count * sizeof(glm::mat4)), worlds.data(),
                    GL_STATIC_DRAW);
  glNamedBufferData(m_prevWorldMatricesVBO, static_cast<GLsizeiptr>(count * sizeof(glm::mat4)), previous.data(),
                    GL_STATIC_DRAW);
  glNamedBufferData(m_colorsVBO, static_cast<GLsizeiptr>(count * sizeof(glm::vec4)), paddedColors.data(),
                    GL_STATIC_DRAW);
  glVertexArrayVertexBuffer(m_vao, kWorldBinding, m_worldMatricesVBO, 0, sizeof(glm::mat4));
  glVertexArrayVertexBuffer(m_vao, kPrevWorldBinding, m_prevWorldMatricesVBO, 0, sizeof(glm::mat4));
  glVertexArrayVertexBuffer(m_vao, kColorBinding, m_colorsVBO, 0, sizeof(glm::vec4));
  logGlError("Cannot enable instancing buffers!" + toString());
}

// Chooses by index count first, then by instance count: 36 indices and 10 instances give one
// glDrawElementsInstanced call. An instance count of 0 selects the plain calls, which draw the
// mesh once rather than not at all. GL_UNSIGNED_INT matches the 32-bit indices that updateIndices
// uploads.
void MeshBinding::drawWithMode(GLenum mode, const char* elementsMessage, const char* arraysMessage) {
  if (m_indexCount != 0) {
    if (m_instanceCount != 0) {
      glDrawElementsInstanced(mode, static_cast<GLsizei>(m_indexCount), GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(m_instanceCount));
    } else {
      glDrawElements(mode, static_cast<GLsizei>(m_indexCount), GL_UNSIGNED_INT, nullptr);
      logGlError(elementsMessage + toString());
    }
  } else if (m_instanceCount != 0) {
    glDrawArraysInstanced(mode, 0, static_cast<GLsizei>(m_vertexCount), static_cast<GLsizei>(m_instanceCount));
  } else {
    glDrawArrays(mode, 0, static_cast<GLsizei>(m_vertexCount));
    logGlError(arraysMessage + toString());
  }
}

// Validates first, so a rejected shader returns before the vertex array is bound.
bool MeshBinding::draw(const Shader& shader) {
  if (!shader.validate()) {
    return false;
  }
  bindVao();
  drawWithMode(m_primitiveMode, "drawElements(triangles) ", "drawArrays(triangles) ");
  glBindVertexArray(0);
  return true;
}

// The shader is read only for the log text and is not bound here, so the caller has to make its
// program current beforehand.
void MeshBinding::drawPatches(const Shader& shader) {
  bindVao();
  logGlError("Bind VAO #" + std::to_string(m_vao) + " " + toString() + " " + shader.toString());
  // The patch size is context state and stays in force after this call; 3 turns each run of three
  // vertices into one patch.
  glPatchParameteri(GL_PATCH_VERTICES, 3);
  drawWithMode(GL_PATCHES, "drawElements(patches) ", "drawArrays(triangles) ");
  glBindVertexArray(0);
}

// Also runs from the destructor through the cleanup, where the virtual call resolves to this
// version even for a derived object.
std::string MeshBinding::toString() const {
  std::ostringstream text;
  text << data::Node::toString() << " MeshBinding: (VAO:" << m_vao << " VBOpos: " << m_positionVBO
       << " VBOtexcoord: " << m_texcoordVBO << " VBOnormals: " << m_normalVBO << " VBOtangent:" << m_tangentVBO
       << " EBOindex: " << m_indexBuffer << ");  ";
  return text.str();
}

}  // namespace quillo::gl
