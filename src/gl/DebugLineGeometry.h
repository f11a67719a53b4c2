#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace quillo::cg {
class Camera;
struct BoundingBox;
}  // namespace quillo::cg

namespace quillo::gl {

// The points of the debug overlays, computed without GL. "Lines" results hold two points per
// segment; "strip" results one point per vertex of a line strip. Points transformed by a matrix M
// are M × (x, y, z, 1) without w. Bad counts (below 1) give no points.
class DebugLineGeometry {
public:
  // Called per circle segment with its index and its first point.
  using CirclePointCallback = std::function<void(int index, const glm::vec3& point)>;

  // The 12 edges of the box.
  static std::vector<glm::vec3> boundingBoxLines(const cg::BoundingBox& box);
  // The 12 edges of the box's corners transformed by the matrix.
  static std::vector<glm::vec3> boxLines(const cg::BoundingBox& box, const glm::mat4& matrix);
  static std::vector<glm::vec3> crossLines(const glm::vec3& centre, float size);
  // Strip of segments + 1 points from the start angle on, stepping by |end - start| / segments.
  static std::vector<glm::vec3> arcStrip(const glm::mat4& matrix, float radius, float startAngle, float endAngle,
                                         int segments);
  // The closed circle in the matrix's XY plane.
  static std::vector<glm::vec3> circleLines(const glm::mat4& matrix, float radius, int segments,
                                            const CirclePointCallback& callback = nullptr);

  struct SpotCone {
    std::vector<glm::vec3> lines;  // base circle and the lines from the apex
    std::vector<glm::vec3> firstCap;
    std::vector<glm::vec3> secondCap;
  };
  // Apex at the matrix's origin, axis along its negative z; angle in radians (full cone angle).
  static SpotCone spotCone(const glm::mat4& matrix, float coneAngle, float range, int segments, int lineCount);

  struct Arrow {
    std::vector<glm::vec3> shaft;   // start and end
    std::vector<glm::vec3> square;  // four edges of a square of side 6 around the start
  };
  // No square when start and end coincide.
  static Arrow arrow(const glm::vec3& start, const glm::vec3& end, const glm::mat4* matrix = nullptr);

  // Eye to far corners, near and far rectangles, one rectangle per depth.
  static std::vector<glm::vec3> cameraFrustumLines(const cg::Camera& camera, const std::vector<float>& depths);

  // Corners c - u + v, c + u + v, c + u - v, c - u - v and the indices of two triangles (filled) or
  // of the four outline segments.
  static std::vector<glm::vec3> quadCorners(const glm::vec3& centre, const glm::vec3& halfV, const glm::vec3& halfU);
  static std::vector<std::uint32_t> quadIndices(bool filled);

  // Latitude bands as pairs of points (y is the polar axis); texture coordinates and normals when
  // asked for.
  static void generateSphereStrip(const glm::vec3& centre, float radius, int resolution,
                                  std::vector<glm::vec3>& points, std::vector<glm::vec2>* texcoords = nullptr,
                                  std::vector<glm::vec3>* normals = nullptr);

  // A lattice of resolution cells per axis centred on the origin, with the segments between
  // neighbours as index pairs. A resolution of 0 makes that axis flat.
  static void buildGrid(const glm::vec3& extent, const glm::ivec3& resolution, const glm::mat4& matrix,
                        std::vector<glm::vec3>& points, std::vector<std::uint32_t>& indices);
};

}  // namespace quillo::gl
