/*
 * Draws debug shapes as immediate, throwaway geometry. DebugLineGeometry supplies the points, and
 * the draw helpers copy them into GL buffers, hook those onto location 0 of the vertex array the
 * caller has bound, draw, and unhook them. Line meshes such as the grid take a longer path
 * instead: upload once, draw many times, then delete. Vertex array, program and colour come from
 * the caller, so they must be set before a draw call.
 */
#include "base/cg/BoundingBox.h"
#include "base/cg/Camera.h"
#include "gl/DebugLineGeometry.h"
#include "gl/Helper.h"

namespace quillo::gl {

namespace {

// Returns 0 when no vertex array is bound, which the draw functions take as the signal to do
// nothing.
GLuint boundVertexArray() {
  GLint vao = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  return static_cast<GLuint>(vao);
}

// Points the caller's vertex array at the buffer on location 0 for one draw.
void attachPositions(GLuint vao, GLuint buffer) {
  // The stride of one vec3 means tightly packed positions. This replaces whatever the caller had
  // on binding 0 and in the format of location 0, so the caller has to set its own attribute up
  // again before its next draw.
  glVertexArrayVertexBuffer(vao, 0, buffer, 0, sizeof(glm::vec3));
  glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribBinding(vao, 0, 0);
  glEnableVertexArrayAttrib(vao, 0);
}

// GL copies the data during the call, so the source vector may be destroyed straight afterwards.
// The caller owns the returned name and must delete it.
GLuint makeBuffer(const void* data, std::size_t bytes) {
  GLuint buffer = 0;
  glCreateBuffers(1, &buffer);
  glNamedBufferData(buffer, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
  return buffer;
}

void drawIndexed(const std::vector<glm::vec3>& points, const std::vector<std::uint32_t>& indices, GLenum mode) {
  const GLuint vao = boundVertexArray();
  if (vao == 0 || points.empty() || indices.empty()) {
    return;
  }
  GLuint vertices = makeBuffer(points.data(), points.size() * sizeof(glm::vec3));
  GLuint elements = makeBuffer(indices.data(), indices.size() * sizeof(std::uint32_t));
  // The element buffer binding is part of the vertex array's own state, so the caller's binding is
  // remembered here and put back after the draw.
  GLint previousElements = 0;
  glGetVertexArrayiv(vao, GL_ELEMENT_ARRAY_BUFFER_BINDING, &previousElements);
  attachPositions(vao, vertices);
  glVertexArrayElementBuffer(vao, elements);
  // With an element buffer attached, the null pointer is a byte offset of 0 into it, not a client
  // address.
  glDrawElements(mode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
  // Restored before the deletes: deleting a buffer still attached to the bound vertex array would
  // reset that binding to 0 and lose the caller's index buffer.
  glVertexArrayElementBuffer(vao, static_cast<GLuint>(previousElements));
  glDisableVertexArrayAttrib(vao, 0);
  glDeleteBuffers(1, &vertices);
  glDeleteBuffers(1, &elements);
}

}  // namespace

void Helper::drawLines(const std::vector<glm::vec3>& points, bool isStrip) {
  const GLuint vao = boundVertexArray();
  if (vao == 0 || points.empty()) {
    return;
  }
  GLuint buffer = makeBuffer(points.data(), points.size() * sizeof(glm::vec3));
  attachPositions(vao, buffer);
  // Four points give three joined segments as a strip, but two separate segments as a line list.
  glDrawArrays(isStrip ? GL_LINE_STRIP : GL_LINES, 0, static_cast<GLsizei>(points.size()));
  glDisableVertexArrayAttrib(vao, 0);
  // Deleting right after the draw is allowed, because GL completes commands already issued with
  // the buffer's contents.
  glDeleteBuffers(1, &buffer);
}

// Overwrites both names without deleting what they held, so a mesh being replaced must go through
// deleteLineMesh first.
void Helper::uploadLineMesh(const std::vector<glm::vec3>& points, const std::vector<std::uint32_t>& indices,
                            GLuint& vertexBuffer, GLuint& indexBuffer) {
  vertexBuffer = makeBuffer(points.data(), points.size() * sizeof(glm::vec3));
  indexBuffer = makeBuffer(indices.data(), indices.size() * sizeof(std::uint32_t));
}

// The count is in indices, not lines: 8 indices draw 4 segments. The indices must be 32-bit, as
// uploadLineMesh stores them, and both buffers stay alive for further draws.
void Helper::drawIndexedLines(GLuint vertexBuffer, GLuint indexBuffer, GLsizei indexCount) {
  const GLuint vao = boundVertexArray();
  if (vao == 0 || indexCount <= 0) {
    return;
  }
  GLint previousElements = 0;
  glGetVertexArrayiv(vao, GL_ELEMENT_ARRAY_BUFFER_BINDING, &previousElements);
  attachPositions(vao, vertexBuffer);
  glVertexArrayElementBuffer(vao, indexBuffer);
  glDrawElements(GL_LINES, indexCount, GL_UNSIGNED_INT, nullptr);
  // Without this the caller's vertex array would keep pointing at the mesh's index buffer after
  // the draw.
  glVertexArrayElementBuffer(vao, static_cast<GLuint>(previousElements));
  glDisableVertexArrayAttrib(vao, 0);
}

void Helper::deleteLineMesh(GLuint& vertexBuffer, GLuint& indexBuffer) {
  // The loop works through pointers to the caller's own variables, so setting them to 0 makes a
  // second call do nothing.
  for (GLuint* buffer : {&vertexBuffer, &indexBuffer}) {
    if (*buffer != 0) {
      glDeleteBuffers(1, buffer);
      *buffer = 0;
    }
  }
}

void Helper::drawBoundingBox(const cg::BoundingBox& box) { drawLines(DebugLineGeometry::boundingBoxLines(box)); }

void Helper::drawBox(const cg::BoundingBox& box, const glm::mat4& matrix) {
  drawLines(DebugLineGeometry::boxLines(box, matrix));
}

void Helper::drawCross(const glm::vec3& centre, float size) { drawLines(DebugLineGeometry::crossLines(centre, size)); }

void Helper::drawArc(const glm::mat4& matrix, float radius, float startAngle, float endAngle, int segments) {
  drawLines(DebugLineGeometry::arcStrip(matrix, radius, startAngle, endAngle, segments), true);
}

void Helper::drawCircle(const glm::mat4& matrix, float radius, int segments,
                        const std::function<void(int, const glm::vec3&)>& callback) {
  drawLines(DebugLineGeometry::circleLines(matrix, radius, segments, callback));
}

void Helper::drawSpotCone(const glm::mat4& matrix, float coneAngle, float range, int segments, int lineCount) {
  const auto cone = DebugLineGeometry::spotCone(matrix, coneAngle, range, segments, lineCount);
  // The caps are strips and the sides a line list, so they need separate draws; one shared strip
  // would join the parts with stray segments.
  drawLines(cone.lines);
  drawLines(cone.firstCap, true);
  drawLines(cone.secondCap, true);
}

void Helper::drawArrow(const glm::vec3& start, const glm::vec3& end, const glm::mat4* matrix) {
  const auto arrow = DebugLineGeometry::arrow(start, end, matrix);
  drawLines(arrow.shaft);
  drawLines(arrow.square);
}

void Helper::drawAxes(const glm::mat4& matrix, float length, const std::function<void(const glm::vec4&)>& setColor) {
  // Each axis vector doubles as its colour, giving red for x, green for y and blue for z, with
  // alpha 0. Without a callback all three use the caller's current colour.
  for (const glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)}) {
    if (setColor) {
      setColor(glm::vec4(axis, 0.0f));
    }
    drawArrow(glm::vec3(0.0f), axis * length, &matrix);
  }
}

void Helper::drawCameraFrustum(const cg::Camera& camera, const std::vector<float>& depths) {
  drawLines(DebugLineGeometry::cameraFrustumLines(camera, depths));
}

void Helper::drawQuad(const glm::vec3& centre, const glm::vec3& halfV, const glm::vec3& halfU, bool isFilled) {
  // The index list and the primitive mode must both follow isFilled, since the same corners are
  // read as triangles or as line pairs.
  drawIndexed(DebugLineGeometry::quadCorners(centre, halfV, halfU), DebugLineGeometry::quadIndices(isFilled),
              isFilled ? GL_TRIANGLES : GL_LINES);
}

void Helper::drawSphere(const glm::vec3& centre, float radius) {
  std::vector<glm::vec3> points;
  DebugLineGeometry::generateSphereStrip(centre, radius, 32, points);
  drawLines(points);
}

void Helper::generateSphereStrip(const glm::vec3& centre, float radius, int resolution, std::vector<glm::vec3>& points,
                                 std::vector<glm::vec2>* texcoords, std::vector<glm::vec3>* normals) {
  DebugLineGeometry::generateSphereStrip(centre, radius, resolution, points, texcoords, normals);
}

void Helper::buildGrid(const glm::vec3& extent, const glm::ivec3& resolution, const glm::mat4& matrix,
                       std::vector<glm::vec3>& points, std::vector<std::uint32_t>& indices) {
  DebugLineGeometry::buildGrid(extent, resolution, matrix, points, indices);
}

}  // namespace quillo::gl
