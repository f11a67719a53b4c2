#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "base/data/Node.h"
#include "gl/GL.h"

namespace quillo::cg {
class Geometry;
}

namespace quillo::gl {

class Shader;

// The GPU side of one polygon mesh: a vertex array with one buffer per vertex stream, three
// per-instance streams and an index buffer. Attribute locations are the contract with the vertex
// shaders: 0 position (vec3), 1 texture coordinate (vec2), 2 normal (vec3), 3 tangent (vec4),
// 4-7 world matrix columns, 8-11 previous world matrix columns, 12 instance colour (RGBA); the last
// three advance once per instance. Owns every GL name it creates (move-only; a move leaves the
// source empty). Render thread only.
class MeshBinding : public data::Node {
public:
  MeshBinding();
  ~MeshBinding() override;
  MeshBinding(MeshBinding&& other) noexcept;
  MeshBinding& operator=(MeshBinding&& other) noexcept;
  MeshBinding(const MeshBinding&) = delete;
  MeshBinding& operator=(const MeshBinding&) = delete;

  // Uploads every stream the geometry has; nothing for null.
  void updateFromGeometry(const cg::Geometry* geometry);
  // Each replaces the whole stream. The vertex count follows the positions, even when empty.
  void updatePositions(std::span<const glm::vec3> positions);
  void updateNormals(std::span<const glm::vec3> normals);
  void updateTexcoords(std::span<const glm::vec2> texcoords);
  void updateTangents(std::span<const glm::vec4> tangents);
  // An empty array switches to non-indexed drawing.
  void updateIndices(std::span<const std::uint32_t> indices);

  // One instance per world matrix. Without previous matrices the current ones are used (no motion).
  // Shorter colour or previous streams are padded (white, the current matrix) and longer ones cut,
  // with a warning, so a draw never reads past a stream.
  void setWorldInstances(const std::vector<glm::vec4>& colors, const std::vector<glm::mat4>& worlds,
                         const std::vector<glm::mat4>& previousWorlds = {});

  // Triangles, all instances in one call; false without drawing when the shader does not validate.
  [[nodiscard]] bool draw(const Shader& shader);
  // Patches of three control points, for tessellation shaders; no validation.
  void drawPatches(const Shader& shader);

  void bindVao();
  GLuint getVao() const { return m_vao; }
  std::uint64_t getVertexCount() const { return m_vertexCount; }
  std::uint64_t getIndexCount() const { return m_indexCount; }
  std::uint32_t getInstanceCount() const { return m_instanceCount; }

  std::string toString() const override;

private:
  void setupVertexInputStage();
  void cleanupVertexInputStage();
  void updateStream(GLuint buffer, GLuint binding, const void* data, std::size_t count, GLsizei elementSize,
                    const char* updateMessage, const char* bindingMessage);
  void drawWithMode(GLenum mode, const char* elementsMessage, const char* arraysMessage);

  GLenum m_primitiveMode = GL_TRIANGLES;
  std::uint64_t m_vertexCount = 0;
  GLuint m_positionVBO = 0;
  GLuint m_texcoordVBO = 0;
  GLuint m_normalVBO = 0;
  GLuint m_tangentVBO = 0;
  GLuint m_worldMatricesVBO = 0;
  std::uint32_t m_instanceCount = 0;
  GLuint m_prevWorldMatricesVBO = 0;
  std::uint32_t m_prevInstanceCount = 0;
  GLuint m_colorsVBO = 0;
  std::uint32_t m_colorCount = 0;
  std::uint64_t m_indexCount = 0;
  GLuint m_indexBuffer = 0;
  GLuint m_vao = 0;
};

}  // namespace quillo::gl
