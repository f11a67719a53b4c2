#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "gl/GL.h"

namespace quillo::cg {
class Camera;
struct BoundingBox;
}  // namespace quillo::cg

namespace quillo::gl {

// The wrapper's GL error check. Render thread only: the last error is one unguarded process-wide
// value, written by every check.
class Helper {
public:
  // glGetError; the result becomes the last error. One error per call: others stay queued in GL.
  static GLenum fetchError();
  // True when fetchError reports anything but GL_NO_ERROR.
  [[nodiscard]] static bool hasError();
  // Describes the last fetched error (never calls glGetError): empty when it is 0, otherwise
  // "GL Error: 0x<hex>: <name> - <message>".
  static std::string getErrorString(const std::string& message);
  // GL's name of an error code; codes outside the standard table take GLEW's text.
  static std::string getErrorName(std::uint32_t code);
  static std::uint32_t getLastError();
  // glGetIntegerv, or the fallback when the query raised an error.
  static GLint getInteger(GLenum parameter, GLint fallback);

  // Clip control, depth test and clear depth for standard (-1..1, LESS, 1.0) or reverse depth
  // (0..1, GEQUAL, 0.0).
  static void applyDepthState(bool isReverseDepth);
  // For a perspective or orthographic camera: the GL depth state, then the camera's reverse-depth
  // switch and its projection. A camera of an explicit matrix changes neither GL nor the camera.
  static void applyDepthConvention(cg::Camera& camera, bool isReverseDepth);

  // Debug overlays (points from DebugLineGeometry). They draw with the caller's program, vertex
  // array (positions read from location 0), colour and state; each uploads its points into a
  // temporary buffer and deletes it again. Without a bound vertex array nothing is drawn. Nothing
  // is checked or logged: GL errors stay queued for the caller's next check.
  static void drawLines(const std::vector<glm::vec3>& points, bool isStrip = false);
  // The grid's buffers belong to the caller between upload and delete.
  static void uploadLineMesh(const std::vector<glm::vec3>& points, const std::vector<std::uint32_t>& indices,
                             GLuint& vertexBuffer, GLuint& indexBuffer);
  static void drawIndexedLines(GLuint vertexBuffer, GLuint indexBuffer, GLsizei indexCount);
  static void deleteLineMesh(GLuint& vertexBuffer, GLuint& indexBuffer);

  static void drawBoundingBox(const cg::BoundingBox& box);
  static void drawBox(const cg::BoundingBox& box, const glm::mat4& matrix);
  static void drawCross(const glm::vec3& centre, float size);
  static void drawArc(const glm::mat4& matrix, float radius, float startAngle, float endAngle, int segments);
  static void drawCircle(const glm::mat4& matrix, float radius, int segments,
                         const std::function<void(int, const glm::vec3&)>& callback = nullptr);
  static void drawSpotCone(const glm::mat4& matrix, float coneAngle, float range, int segments, int lineCount);
  static void drawArrow(const glm::vec3& start, const glm::vec3& end, const glm::mat4* matrix = nullptr);
  // The callback sets the colour of each axis before it is drawn.
  static void drawAxes(const glm::mat4& matrix, float length, const std::function<void(const glm::vec4&)>& setColor);
  static void drawCameraFrustum(const cg::Camera& camera, const std::vector<float>& depths);
  static void drawQuad(const glm::vec3& centre, const glm::vec3& halfV, const glm::vec3& halfU, bool isFilled);
  static void drawSphere(const glm::vec3& centre, float radius);

  // The points of the debug shapes, for callers that draw them their own way (no GL calls).
  // See DebugLineGeometry for the layouts.
  static void generateSphereStrip(const glm::vec3& centre, float radius, int resolution,
                                  std::vector<glm::vec3>& points, std::vector<glm::vec2>* texcoords = nullptr,
                                  std::vector<glm::vec3>* normals = nullptr);
  // A lattice for uploadLineMesh and drawIndexedLines; the vectors are appended to.
  static void buildGrid(const glm::vec3& extent, const glm::ivec3& resolution, const glm::mat4& matrix,
                        std::vector<glm::vec3>& points, std::vector<std::uint32_t>& indices);
};

}  // namespace quillo::gl
