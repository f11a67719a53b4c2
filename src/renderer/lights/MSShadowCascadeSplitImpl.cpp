/*
 * Splits the view depth into cascades and fits an orthographic light projection around each. A
 * call first validates the camera and the map, may pull the far plane in to the scene, and then
 * computes all split fractions before it visits the cascades. For each cascade it builds a square
 * light-space rectangle, snaps it to texels, and clips the scene box against it to find near and
 * far. Results go into fixed member arrays that the getters read, and a refused call returns
 * before it writes to them.
 */
#include "renderer/lights/MSShadowCascadeSplitImpl.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "base/cg/Camera.h"
#include "logging/Log.h"

namespace pryden {

namespace {

// A scene diagonal up to this length counts as no size, which keeps the division by it meaningful.
constexpr float kMinDiagonal = 1e-6f;

// The scene box's faces over BoundingBox::getCorners' corner order.
constexpr int kBoxTriangles[12][3] = {{0, 1, 2}, {1, 2, 3}, {4, 5, 6}, {5, 6, 7}, {0, 2, 4}, {2, 4, 6},
                                      {1, 3, 5}, {3, 5, 7}, {0, 1, 4}, {1, 4, 5}, {2, 3, 6}, {3, 6, 7}};

// A triangle clipped by four planes keeps at most seven vertices.
struct ClipPolygon {
  std::array<glm::vec3, 8> vertices;
  int count = 0;
};

// Keeps the part where sign * (p[axis] - bound) >= 0.
ClipPolygon clipByPlane(const ClipPolygon& polygon, int axis, float bound, float sign) {
  // Walks the edges a to b of the closed polygon, emitting a when it is inside and a crossing
  // point when the edge changes sides. An empty polygon stays empty, so the calls can be chained.
  ClipPolygon result;
  for (int i = 0; i < polygon.count; ++i) {
    const glm::vec3& a = polygon.vertices[i];
    const glm::vec3& b = polygon.vertices[(i + 1) % polygon.count];
    const float da = sign * (a[axis] - bound);
    const float db = sign * (b[axis] - bound);
    if (da >= 0.0f) {
      result.vertices[result.count++] = a;
    }
    if ((da >= 0.0f) != (db >= 0.0f)) {
      // The signed distances give the crossing's place on the edge: da = 3 and db = -1 cross at 3
      // / 4 of the way. The divisor cannot be zero, as one distance is negative and the other is
      // not.
      glm::vec3 p = a + (b - a) * (da / (da - db));
      // Puts the point exactly on the plane, free of the interpolation's rounding.
      p[axis] = bound;
      result.vertices[result.count++] = p;
    }
  }
  return result;
}

// Maps z = -nearPlane to -1 and z = -farPlane to 1, in glm's column-first indexing. Each pair of
// bounds must differ, or the divisions blow up.
glm::mat4 orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
  glm::mat4 m(1.0f);
  m[0][0] = 2.0f / (right - left);
  m[1][1] = 2.0f / (top - bottom);
  m[2][2] = -2.0f / (farPlane - nearPlane);
  m[3][0] = -(right + left) / (right - left);
  m[3][1] = -(top + bottom) / (top - bottom);
  m[3][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
  m[3][3] = 1.0f;
  return m;
}

}  // namespace

// Gives the getters usable identity matrices and a unit box before the first successful
// computeCascades.
MSShadowCascadeSplitImpl::MSShadowCascadeSplitImpl() {
  m_viewMatrices.fill(glm::mat4(1.0f));
  m_projectionMatrices.fill(glm::mat4(1.0f));
  m_lightSpaceBoxes.fill(quillo::cg::BoundingBox(glm::vec3(0.0f), glm::vec3(1.0f)));
}

bool MSShadowCascadeSplitImpl::computeCascades(const CascadeSplitInput& input, const quillo::cg::Camera& viewCamera) {
  const float n = viewCamera.getNear();
  float f = viewCamera.getFar();
  // Written as a negated comparison so that NaN is refused as well.
  if (!(n > 0.0f) || !std::isfinite(n)) {
    LOG(WARNING) << "[CascadeSplit] The view camera's near plane must lie in front of the eye: " << n;
    return false;
  }
  if (input.resolution < 1) {
    LOG(WARNING) << "[CascadeSplit] The shadow map has no texels: resolution " << input.resolution;
    return false;
  }
  int count = input.cascadeCount;
  if (count < 1 || count > kMaxCascades) {
    LOG(WARNING) << "[CascadeSplit] Cascade count " << count << " outside 1 to " << kMaxCascades
                 << ", using " << std::clamp(count, 1, kMaxCascades);
    count = std::clamp(count, 1, kMaxCascades);
  }

  const bool hasScene = !input.objectBounds.isEmpty();
  const std::array<glm::vec4, 8> corners = input.objectBounds.getCorners();
  const glm::mat4 inverseView = glm::inverse(viewCamera.getViewMatrix());
  // The last column of the inverse view matrix is the camera's position in world space.
  const glm::vec3 eye(inverseView[3]);

  const float diagonal = hasScene ? glm::length(input.objectBounds.max - input.objectBounds.min) : 0.0f;
  float worldSizeMultiple = m_worldSizeMultiple;
  if (input.shrinksToWorld && hasScene && diagonal > kMinDiagonal && std::isfinite(diagonal)) {
    float farthest = 0.0f;
    for (const glm::vec4& corner : corners) {
      farthest = std::max(farthest, glm::length(glm::vec3(corner) - eye));
    }
    // Rounding up to whole diagonals keeps the far plane still while the camera moves a little.
    // With a diagonal of 10 and the farthest corner 25 away the multiple is 3 and f = 30 + n.
    worldSizeMultiple = std::ceil(farthest / diagonal);
    f = worldSizeMultiple * diagonal + n;
  }

  // Checked only now, so that it covers the camera's own far plane and the shrunken one alike.
  if (!(f > n) || !std::isfinite(f)) {
    LOG(WARNING) << "[CascadeSplit] The view camera's far plane must lie beyond its near plane: near " << n
                 << ", far " << f;
    return false;
  }
  // Stored after the last refusal, which leaves the previous multiple in place when the call
  // fails.
  m_worldSizeMultiple = worldSizeMultiple;

  const float lambda = input.logSplitWeight;
  for (int i = 1; i <= count; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(count);
    // Blends logarithmic splits (lambda = 1) with uniform ones (lambda = 0). For n = 1, f = 100,
    // two cascades and lambda = 0.5 the first split is 0.5 * 10 + 0.5 * 50.5 = 30.25, stored as
    // 302.5.
    const float s = lambda * n * std::pow(f / n, t) + (1.0f - lambda) * (n + t * (f - n));
    m_partitions[i - 1] = s / f * 1000.0f;
  }

  std::array<glm::vec3, 8> lightCorners;
  for (int i = 0; i < 8; ++i) {
    lightCorners[i] = glm::vec3(input.lightView * corners[i]);
  }

  const float range = f - n;
  const glm::mat4& projection = viewCamera.getProjectionMatrix();
  // Undoes a perspective projection at depth 1, so multiplying by a depth gives the frustum's
  // edges there. The third-column terms account for an off-centre frustum.
  const float left = (-1.0f + projection[2][0]) / projection[0][0];
  const float right = (1.0f + projection[2][0]) / projection[0][0];
  const float bottom = (-1.0f + projection[2][1]) / projection[1][1];
  const float top = (1.0f + projection[2][1]) / projection[1][1];
  const glm::mat4 viewToLight = input.lightView * inverseView;

  for (int i = 0; i < count; ++i) {
    const float depth = m_partitions[i] * 0.001f * range;

    // Far cross-section in the order left-bottom, right-bottom, right-top, left-top; the four
    // corners at depth 0 are the eye. The slice size comes from offsets to the eye, rotated only,
    // so that moving the camera cannot change it by rounding and break the texel snapping.
    const glm::vec2 slopes[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    const glm::mat3 viewToLightRotation(viewToLight);
    const glm::vec3 eyeInLight(viewToLight[3]);
    std::array<glm::vec3, 4> farOffsets;
    glm::vec3 minimum = eyeInLight;
    glm::vec3 maximum = eyeInLight;
    for (int c = 0; c < 4; ++c) {
      farOffsets[c] = viewToLightRotation * glm::vec3(slopes[c] * depth, -depth);
      const glm::vec3 corner = eyeInLight + farOffsets[c];
      minimum = glm::min(minimum, corner);
      maximum = glm::max(maximum, corner);
    }

    const float sliceLength = std::max({glm::length(farOffsets[2]), glm::length(farOffsets[2] - farOffsets[0]),
                                        glm::length(farOffsets[3] - farOffsets[1])});
    // Widens the rectangle evenly about its centre to a square of side sliceLength: a width of 20
    // and a length of 28 add 4 on each side.
    const glm::vec2 grow = (glm::vec2(sliceLength) - (glm::vec2(maximum) - glm::vec2(minimum))) * 0.5f;
    minimum.x -= grow.x;
    minimum.y -= grow.y;
    maximum.x += grow.x;
    maximum.y += grow.y;
    const float texel = sliceLength / static_cast<float>(input.resolution);
    if (input.snapsTexels && texel > 0.0f) {
      // The side is a whole number of texels, so both edges move by the same amount and the size
      // holds, apart from rounding. With 16 texels of 0.5, the edges 3.3 and 11.3 become 3.0 and
      // 11.0.
      minimum.x = std::floor(minimum.x / texel) * texel;
      minimum.y = std::floor(minimum.y / texel) * texel;
      maximum.x = std::floor(maximum.x / texel) * texel;
      maximum.y = std::floor(maximum.y / texel) * texel;
    }

    float smallestZ = std::numeric_limits<float>::max();
    float largestZ = -std::numeric_limits<float>::max();
    if (hasScene) {
      // Clipping the faces, rather than testing corners, still finds depths when the box is larger
      // than the rectangle and all its corners lie outside.
      for (const auto& triangle : kBoxTriangles) {
        ClipPolygon polygon;
        polygon.count = 3;
        for (int v = 0; v < 3; ++v) {
          polygon.vertices[v] = lightCorners[triangle[v]];
        }
        polygon = clipByPlane(polygon, 0, minimum.x, 1.0f);
        polygon = clipByPlane(polygon, 0, maximum.x, -1.0f);
        polygon = clipByPlane(polygon, 1, minimum.y, 1.0f);
        polygon = clipByPlane(polygon, 1, maximum.y, -1.0f);
        for (int v = 0; v < polygon.count; ++v) {
          smallestZ = std::min(smallestZ, polygon.vertices[v].z);
          largestZ = std::max(largestZ, polygon.vertices[v].z);
        }
      }
    }
    // Light space looks down -z.
    float nearPlane = -largestZ;
    float farPlane = -smallestZ;
    const float gap = std::abs(farPlane - nearPlane);
    if (gap >= std::numeric_limits<float>::epsilon()) {
      // With no vertex left inside, the start values make the gap infinite, and padding is
      // skipped.
      if (std::isfinite(gap)) {
        const float direction = farPlane > nearPlane ? 1.0f : -1.0f;
        // Pads one unit at both ends, so 5 to 20 becomes 4 to 21 and surfaces on the box's faces
        // do not sit on the clip planes.
        nearPlane -= direction;
        farPlane += direction;
      }
    } else {
      // A depth range with no thickness, such as a flat box seen face-on, is opened to two units
      // so that the projection does not divide by zero.
      nearPlane -= 1.0f;
      farPlane += 1.0f;
    }
    if (!input.isAutomaticShadowRange) {
      // Replaces the far distance only; near still comes from the scene box.
      farPlane = input.customShadowRange;
    }

    m_viewMatrices[i] = input.lightView;
    m_projectionMatrices[i] = orthographic(minimum.x, maximum.x, minimum.y, maximum.y, nearPlane, farPlane);
    m_depthExtents[i] = std::abs(farPlane - nearPlane);
    // The z values are distances along the light's view direction, the negative of light-space z.
    m_lightSpaceBoxes[i] = quillo::cg::BoundingBox(glm::vec3(minimum.x, minimum.y, nearPlane),
                                                   glm::vec3(maximum.x, maximum.y, farPlane));
    m_farSplitDistances[i] = depth;
  }
  return true;
}

}  // namespace pryden
