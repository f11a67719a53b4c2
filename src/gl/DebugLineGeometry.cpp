/*
 * Computes the vertices of debug overlays on the CPU, as plain vectors that the caller can draw.
 * Most shapes are laid out around a local origin and passed through transformPoint(), so the
 * matrix decides position, orientation and scale. Compound shapes reuse simpler ones: a spot cone
 * is a circle plus two arcs, and a camera frustum is a series of rectangles. The functions share
 * no state; the sphere and grid builders append to the caller's vectors, the others return new
 * ones.
 */
#include "gl/DebugLineGeometry.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/BoundingBox.h"
#include "base/cg/Camera.h"

namespace quillo::gl {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The w of 1 makes the matrix's translation count. There is no division by the resulting w, so a
// perspective matrix would give undivided points.
glm::vec3 transformPoint(const glm::mat4& matrix, const glm::vec3& point) {
  return glm::vec3(matrix * glm::vec4(point, 1.0f));
}

// Corner pairs of the 12 edges, for corners in the box's corner-list order.
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {6, 5}, {5, 4},
                                  {4, 7}, {7, 6}, {0, 6}, {1, 5}, {2, 4}, {3, 7}};

std::vector<glm::vec3> edgesOf(const std::array<glm::vec3, 8>& corners) {
  std::vector<glm::vec3> points;
  points.reserve(24);
  for (const auto& edge : kBoxEdges) {
    points.push_back(corners[static_cast<std::size_t>(edge[0])]);
    points.push_back(corners[static_cast<std::size_t>(edge[1])]);
  }
  return points;
}

// Rectangle edges 0-1, 1-3, 3-2, 2-0 of corners ordered left-top, right-top, left-bottom, right-bottom.
void appendRectangle(std::vector<glm::vec3>& points, const std::array<glm::vec3, 4>& c) {
  const int order[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
  for (const auto& edge : order) {
    points.push_back(c[static_cast<std::size_t>(edge[0])]);
    points.push_back(c[static_cast<std::size_t>(edge[1])]);
  }
}

}  // namespace

std::vector<glm::vec3> DebugLineGeometry::boundingBoxLines(const cg::BoundingBox& box) {
  return edgesOf(box.getCornerList());
}

std::vector<glm::vec3> DebugLineGeometry::boxLines(const cg::BoundingBox& box, const glm::mat4& matrix) {
  // Transforming all eight corners, not just two extremes, keeps a rotated box oriented instead of
  // turning it into a new axis-aligned one.
  std::array<glm::vec3, 8> corners = box.getCornerList();
  for (glm::vec3& corner : corners) {
    corner = transformPoint(matrix, corner);
  }
  return edgesOf(corners);
}

std::vector<glm::vec3> DebugLineGeometry::crossLines(const glm::vec3& centre, float size) {
  return {centre - glm::vec3(size, 0, 0), centre + glm::vec3(size, 0, 0), centre - glm::vec3(0, size, 0),
          centre + glm::vec3(0, size, 0), centre - glm::vec3(0, 0, size), centre + glm::vec3(0, 0, size)};
}

std::vector<glm::vec3> DebugLineGeometry::arcStrip(const glm::mat4& matrix, float radius, float startAngle,
                                                   float endAngle, int segments) {
  std::vector<glm::vec3> points;
  if (segments < 1) {
    return points;
  }
  // The step is never negative, so the arc runs towards growing angles even when the end lies
  // below the start: from 1 to 0 in 2 segments gives 1, 1.5 and 2.
  const float step = std::abs(endAngle - startAngle) / static_cast<float>(segments);
  points.reserve(static_cast<std::size_t>(segments) + 1);
  for (int i = 0; i <= segments; ++i) {
    const float angle = startAngle + static_cast<float>(i) * step;
    points.push_back(transformPoint(matrix, glm::vec3(radius * std::cos(angle), radius * std::sin(angle), 0.0f)));
  }
  return points;
}

std::vector<glm::vec3> DebugLineGeometry::circleLines(const glm::mat4& matrix, float radius, int segments,
                                                      const CirclePointCallback& callback) {
  std::vector<glm::vec3> points;
  if (segments < 1) {
    return points;
  }
  points.reserve(static_cast<std::size_t>(segments) * 2);
  glm::vec3 previous = transformPoint(matrix, glm::vec3(radius, 0.0f, 0.0f));
  for (int b = 0; b < segments; ++b) {
    // Each angle comes from the index, so rounding does not add up around the circle. The last one
    // is a full turn, which closes the circle on its starting point up to rounding.
    const double angle = 2.0 * kPi * static_cast<double>(b + 1) / static_cast<double>(segments);
    const glm::vec3 next = transformPoint(
        matrix, glm::vec3(radius * static_cast<float>(std::cos(angle)), radius * static_cast<float>(std::sin(angle)), 0.0f));
    points.push_back(previous);
    points.push_back(next);
    // Must run before previous moves on, because the callback is promised the segment's first
    // point.
    if (callback) {
      callback(b, previous);
    }
    previous = next;
  }
  return points;
}

DebugLineGeometry::SpotCone DebugLineGeometry::spotCone(const glm::mat4& matrix, float coneAngle, float range,
                                                        int segments, int lineCount) {
  SpotCone cone;
  const float half = coneAngle * 0.5f;
  const glm::vec3 apex(matrix[3]);
  // Picks which circle points get a line to the apex: 32 segments and 4 lines give every 8th, so
  // 0, 8, 16 and 24. An uneven division can give more lines than asked: 10 segments and 4 lines
  // use every 2nd point, so 5. The lower bound of 1 prevents a modulo by zero when more lines than
  // segments are requested.
  const int every = std::max(1, lineCount > 0 ? segments / lineCount : segments);
  std::vector<glm::vec3> apexLines;
  // The range is measured along the cone's side, not its axis, so the rim meets the ends of the
  // cap arcs. A 60 degree cone of range 10 has its base 8.66 from the apex with radius 5.
  const glm::mat4 base = glm::translate(matrix, glm::vec3(0.0f, 0.0f, -range * std::cos(half)));
  cone.lines = circleLines(base, range * std::sin(half), segments, [&](int index, const glm::vec3& point) {
    if (lineCount > 0 && index % every == 0) {
      apexLines.push_back(apex);
      apexLines.push_back(point);
    }
  });
  // Gathered separately because circleLines() returns its own vector, which replaces cone.lines;
  // the apex lines can only be added afterwards.
  cone.lines.insert(cone.lines.end(), apexLines.begin(), apexLines.end());
  const float quarter = 1.5707964f;
  // Arcs start out in the XY plane around positive x. This turn brings x onto negative z, the
  // cone's axis, so the first cap lies in the YZ plane; the extra turn about z puts the second in
  // the XZ plane.
  const glm::mat4 first = glm::rotate(matrix, quarter, glm::vec3(0, 1, 0));
  const glm::mat4 second = glm::rotate(glm::rotate(matrix, quarter, glm::vec3(0, 0, 1)), quarter, glm::vec3(0, 1, 0));
  // Halving rounds down, so a cone of one segment gets empty caps.
  cone.firstCap = arcStrip(first, range, -half, half, segments / 2);
  cone.secondCap = arcStrip(second, range, -half, half, segments / 2);
  return cone;
}

DebugLineGeometry::Arrow DebugLineGeometry::arrow(const glm::vec3& start, const glm::vec3& end,
                                                  const glm::mat4* matrix) {
  Arrow result;
  result.shaft = {start, end};
  const glm::vec3 delta = end - start;
  // Normalising a zero vector would give NaN coordinates.
  if (glm::dot(delta, delta) > 0.0f) {
    const glm::vec3 d = glm::normalize(delta);
    const glm::vec3 s = glm::dot(d, glm::vec3(0, 1, 0)) > 0.999f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 e1 = glm::normalize(glm::cross(d, glm::cross(d, s)));
    const glm::vec3 e2 = glm::normalize(glm::cross(d, e1));
    const glm::vec3 corners[4] = {start + 3.0f * e1 + 3.0f * e2, start - 3.0f * e1 + 3.0f * e2,
                                  start - 3.0f * e1 - 3.0f * e2, start + 3.0f * e1 - 3.0f * e2};
    for (int i = 0; i < 4; ++i) {
      result.square.push_back(corners[i]);
      result.square.push_back(corners[(i + 1) % 4]);
    }
  }
  // Applied last, so the square's size is fixed in local units and scales together with the shaft.
  if (matrix != nullptr) {
    for (auto* points : {&result.shaft, &result.square}) {
      for (glm::vec3& point : *points) {
        point = transformPoint(*matrix, point);
      }
    }
  }
  return result;
}

std::vector<glm::vec3> DebugLineGeometry::cameraFrustumLines(const cg::Camera& camera,
                                                             const std::vector<float>& depths) {
  std::vector<glm::vec3> points;
  const glm::vec3 eye = camera.getPosition();
  const auto nearCorners = camera.getNearPlaneCorners();
  const auto farCorners = camera.getFarPlaneCorners();
  // Four eye lines give 8 points and each rectangle adds 8, so two depths make 40 points in all.
  for (int corner : {0, 1, 3, 2}) {
    points.push_back(eye);
    points.push_back(farCorners[static_cast<std::size_t>(corner)]);
  }
  appendRectangle(points, nearCorners);
  appendRectangle(points, farCorners);
  for (float depth : depths) {
    appendRectangle(points, camera.getFrustumCorners(depth));
  }
  return points;
}

std::vector<glm::vec3> DebugLineGeometry::quadCorners(const glm::vec3& centre, const glm::vec3& halfV,
                                                      const glm::vec3& halfU) {
  // The corners go round the outline; quadIndices() relies on this order, and counts from 0, so a
  // quad appended to other points needs an offset.
  return {centre - halfU + halfV, centre + halfU + halfV, centre + halfU - halfV, centre - halfU - halfV};
}

std::vector<std::uint32_t> DebugLineGeometry::quadIndices(bool filled) {
  if (filled) {
    return {0, 1, 2, 0, 2, 3};
  }
  return {0, 1, 1, 2, 2, 3, 3, 0};
}

void DebugLineGeometry::generateSphereStrip(const glm::vec3& centre, float radius, int resolution,
                                            std::vector<glm::vec3>& points, std::vector<glm::vec2>* texcoords,
                                            std::vector<glm::vec3>* normals) {
  if (resolution < 2) {
    return;
  }
  const double n = resolution;
  const auto emit = [&](double phi, double theta) {
    // The direction has unit length, so it serves both as the normal and, scaled by the radius, as
    // the offset from the centre.
    const glm::vec3 normal(static_cast<float>(std::cos(phi) * std::cos(theta)), static_cast<float>(std::sin(phi)),
                           static_cast<float>(std::cos(phi) * std::sin(theta)));
    points.push_back(centre + radius * normal);
    if (texcoords != nullptr) {
      texcoords->emplace_back(static_cast<float>(theta / (2.0 * kPi)), static_cast<float>(phi / kPi + 0.5));
    }
    if (normals != nullptr) {
      normals->push_back(normal);
    }
  };
  // Resolution 8 gives 4 bands of 45 degrees from the south to the north pole, each with 9 pairs,
  // so 72 points.
  for (int k = 0; k < resolution / 2; ++k) {
    const double phi0 = 2.0 * k * kPi / n - kPi / 2.0;
    const double phi1 = (2.0 * k + 2.0) * kPi / n - kPi / 2.0;
    // The closing pair repeats the first position on purpose: its texture coordinate must be 1,
    // not 0, or the last strip would run backwards through the texture.
    for (int i = 0; i <= resolution; ++i) {
      const double theta = 2.0 * kPi * i / n;
      emit(phi0, theta);
      emit(phi1, theta);
    }
  }
}

void DebugLineGeometry::buildGrid(const glm::vec3& extent, const glm::ivec3& resolution, const glm::mat4& matrix,
                                  std::vector<glm::vec3>& points, std::vector<std::uint32_t>& indices) {
  // Negative resolutions count as 0, which leaves a single layer of points on that axis.
  const glm::ivec3 cells = glm::max(resolution, glm::ivec3(0));
  const std::uint32_t bx = static_cast<std::uint32_t>(cells.x) + 1;
  const std::uint32_t by = static_cast<std::uint32_t>(cells.y) + 1;
  const std::uint32_t bz = static_cast<std::uint32_t>(cells.z) + 1;
  const std::uint32_t count = bx * by * bz;
  points.reserve(points.size() + count);
  indices.reserve(indices.size() + 6 * static_cast<std::size_t>(count));
  // Indices start after the points already present, so several grids can share one pair of
  // vectors.
  const std::uint32_t first = static_cast<std::uint32_t>(points.size());
  const auto coordinate = [](std::uint32_t i, int cellCount, float size) {
    // A flat axis sits at 0 and avoids the division by zero. Otherwise 4 cells over an extent of
    // 10 run from -5 to 5 in steps of 2.5.
    return cellCount == 0 ? 0.0f
                          : (static_cast<float>(i) - static_cast<float>(cellCount) / 2.0f) /
                                static_cast<float>(cellCount) * size;
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    // Undoes i = x + y * bx + z * bx * by. With bx = 3 and by = 2, point 10 is z = 1, y = 1, x =
    // 1.
    const std::uint32_t z = i / (bx * by);
    const std::uint32_t y = (i - z * bx * by) / bx;
    const std::uint32_t x = (i - z * bx * by) % bx;
    points.push_back(transformPoint(matrix, glm::vec3(coordinate(x, cells.x, extent.x), coordinate(y, cells.y, extent.y),
                                                      coordinate(z, cells.z, extent.z))));
    // Linking only to the next neighbour on each axis stores each segment once; a grid of 2 x 2 x
    // 0 cells has 9 points and 12 segments.
    if (x + 1 < bx) {
      indices.push_back(first + i);
      indices.push_back(first + i + 1);
    }
    if (y + 1 < by) {
      indices.push_back(first + i);
      indices.push_back(first + i + bx);
    }
    if (z + 1 < bz) {
      indices.push_back(first + i);
      indices.push_back(first + i + bx * by);
    }
  }
}

}  // namespace quillo::gl
