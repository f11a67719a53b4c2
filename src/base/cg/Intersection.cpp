#include "base/cg/Intersection.h"

#include <array>
#include <cmath>
#include <cstdint>

#include <glm/geometric.hpp>

namespace quillo::cg {

namespace {

constexpr int kNext[3] = {1, 2, 0};

// Silhouette polygons of a box seen from a point outside it, per region of that point (three
// regions per axis: below, inside, above the slab). Corner j has the plus sign on axis k when bit k
// of j is set. The polygons are listed with one orientation so the edge-side test can use it.
struct Silhouette {
  std::uint8_t count;
  std::uint8_t corners[6];
};

constexpr Silhouette kSilhouettes[27] = {
    {6, {1, 5, 4, 6, 2, 3}}, {6, {0, 2, 3, 1, 5, 4}},
    {6, {0, 2, 3, 7, 5, 4}}, {6, {0, 4, 6, 2, 3, 1}},
    {4, {0, 2, 3, 1}},       {6, {0, 2, 3, 7, 5, 1}},
    {6, {0, 4, 6, 7, 3, 1}}, {6, {0, 2, 6, 7, 3, 1}},
    {6, {0, 2, 6, 7, 5, 1}}, {6, {0, 1, 5, 4, 6, 2}},
    {4, {0, 1, 5, 4}},       {6, {0, 1, 3, 7, 5, 4}},
    {4, {0, 4, 6, 2}},       {0, {}},
    {4, {1, 3, 7, 5}},       {6, {0, 4, 6, 7, 3, 2}},
    {4, {2, 6, 7, 3}},       {6, {1, 3, 2, 6, 7, 5}},
    {6, {0, 1, 5, 7, 6, 2}}, {6, {0, 1, 5, 7, 6, 4}},
    {6, {0, 1, 3, 7, 6, 4}}, {6, {0, 4, 5, 7, 6, 2}},
    {4, {4, 5, 7, 6}},       {6, {1, 3, 7, 6, 4, 5}},
    {6, {0, 4, 5, 7, 3, 2}}, {6, {2, 6, 4, 5, 7, 3}},
    {6, {1, 3, 2, 6, 4, 5}},
};

// Decides at the edge of axis k0 that leaves the corner P (relative to the cone vertex) in the
// direction sigma, along which the angle to the axis shrinks.
bool testEdge(const glm::vec3& u, const glm::vec3& p, float cos2, int k0, float sigma) {
  const int k1 = kNext[k0];
  const int k2 = kNext[k1];
  // The point of the edge's line closest in angle to the axis, up to scale.
  const float m = u[k1] * p[k1] + u[k2] * p[k2];
  glm::vec3 w(0.0f);
  w[k0] = (p[k1] * p[k1] + p[k2] * p[k2]) * u[k0];
  w[k1] = p[k1] * m;
  w[k2] = p[k2] * m;
  const float uw = glm::dot(u, w);
  if (uw * uw - cos2 * glm::dot(w, w) > 0.0f) {
    return true;
  }
  // Neither the corner nor the edge is inside: the axis passes through the silhouette exactly
  // when it lies on the inner side of this edge.
  return !((p[k2] * u[k1] - p[k1] * u[k2]) * sigma > 0.0f);
}

}  // namespace

OrientedBoxTest::OrientedBoxTest(const BoundingBox& b, const glm::mat4& m) {
  glm::vec3 hb = b.getHalfExtent();
  glm::vec3 r[3] = {glm::vec3(m[0]), glm::vec3(m[1]), glm::vec3(m[2])};
  // The test needs unit axes; a scale of b along its axes goes into its half-extents instead.
  for (int i = 0; i < 3; ++i) {
    const float length = glm::length(r[i]);
    if (!(length > 0.0f) || !std::isfinite(length)) {
      return;
    }
    r[i] /= length;
    hb[i] *= length;
  }
  m_isCollapsed = false;
  m_halfExtent = hb;
  m_center = glm::vec3(m * glm::vec4(b.getCenter(), 1.0f));
  for (int i = 0; i < 3; ++i) {
    m_axes[i] = r[i];
    m_absAxes[i] = glm::abs(r[i]);
  }
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) {
      if (m_absAxes[i][k] >= 1.0f) {
        m_hasParallelAxes = true;
      }
    }
  }
}

bool OrientedBoxTest::intersects(const BoundingBox& a) const {
  if (m_isCollapsed) {
    return true;
  }
  const glm::vec3 ca = a.getCenter();
  const glm::vec3 ha = a.getHalfExtent();
  const glm::vec3& hb = m_halfExtent;
  const glm::vec3* r = m_axes;
  const glm::vec3* absR = m_absAxes;
  const glm::vec3 t = m_center - ca;

  for (int k = 0; k < 3; ++k) {
    const float rb = hb.x * absR[0][k] + hb.y * absR[1][k] + hb.z * absR[2][k];
    if (std::abs(t[k]) > ha[k] + rb) {
      return false;
    }
  }
  for (int i = 0; i < 3; ++i) {
    const float ra = ha.x * absR[i].x + ha.y * absR[i].y + ha.z * absR[i].z;
    if (std::abs(glm::dot(t, r[i])) > ra + hb[i]) {
      return false;
    }
  }
  if (m_hasParallelAxes) {
    // Parallel edges: the cross-product axes degenerate to face axes already tested.
    return true;
  }
  for (int k = 0; k < 3; ++k) {
    const int k1 = kNext[k];
    const int k2 = kNext[k1];
    for (int i = 0; i < 3; ++i) {
      const int i1 = kNext[i];
      const int i2 = kNext[i1];
      const float distance = std::abs(t[k2] * r[i][k1] - t[k1] * r[i][k2]);
      const float ra = ha[k1] * absR[i][k2] + ha[k2] * absR[i][k1];
      const float rb = hb[i1] * absR[i2][k] + hb[i2] * absR[i1][k];
      if (distance > ra + rb) {
        return false;
      }
    }
  }
  return true;
}

bool intersectsOrientedBox(const BoundingBox& a, const BoundingBox& b, const glm::mat4& m) {
  return OrientedBoxTest(b, m).intersects(a);
}

bool intersectsCone(const Cone& cone, const BoundingBox& box) {
  const glm::vec3 c = box.getCenter();
  const glm::vec3 e = box.getHalfExtent();
  const glm::vec3& u = cone.direction;
  const float cosHalf = std::cos(cone.angle * 0.5f);
  const float cos2 = cosHalf * cosHalf;

  const glm::vec3 d = c - cone.vertex;
  const float dist = glm::dot(u, d);
  const float radius = e.x * std::abs(u.x) + e.y * std::abs(u.y) + e.z * std::abs(u.z);
  if (!(dist + radius > 0.0f)) {
    return false;  // wholly behind the vertex
  }
  if (cone.height < Cone::kUnbounded && cone.height <= dist - radius) {
    return false;  // wholly beyond the far end
  }

  int region = 0;
  int scale = 1;
  for (int k = 0; k < 3; ++k) {
    const int r = d[k] > e[k] ? 0 : (d[k] < -e[k] ? 2 : 1);
    region += r * scale;
    scale *= 3;
  }
  if (region == 13) {
    return true;  // the vertex lies inside the box
  }

  const Silhouette& polygon = kSilhouettes[region];
  int best = -1;
  float bestS = 0.0f;
  float bestQ = 0.0f;
  glm::vec3 bestP(0.0f);
  for (int index = 0; index < polygon.count; ++index) {
    const int j = polygon.corners[index];
    const glm::vec3 x((j & 1) ? e.x : -e.x, (j & 2) ? e.y : -e.y, (j & 4) ? e.z : -e.z);
    const float s = glm::dot(u, x) + dist;
    if (!(s > 0.0f)) {
      continue;
    }
    const glm::vec3 p = x + d;
    const float q = glm::dot(p, p);
    if (s * s - cos2 * q > 0.0f) {
      return true;
    }
    // s^2/q > bestS^2/bestQ, without the divisions.
    if (best < 0 || s * s * bestQ > bestS * bestS * q) {
      best = index;
      bestS = s;
      bestQ = q;
      bestP = p;
    }
  }
  if (best < 0) {
    return false;
  }

  const int j = polygon.corners[best];
  const int successor = polygon.corners[(best + 1) % polygon.count];
  int delta = successor - j;
  float sigma = delta >= 1 ? 1.0f : -1.0f;
  int k0 = std::abs(delta) / 2;
  if ((bestQ * u[k0] - bestS * bestP[k0]) * sigma > 0.0f) {
    return testEdge(u, bestP, cos2, k0, sigma);
  }

  const int predecessor = polygon.corners[(best + polygon.count - 1) % polygon.count];
  delta = j - predecessor;
  sigma = delta > 0 ? 1.0f : -1.0f;
  k0 = std::abs(delta) / 2;
  if (!((bestS * bestP[k0] - bestQ * u[k0]) * sigma > 0.0f)) {
    return false;
  }
  return testEdge(u, bestP, cos2, k0, sigma);
}

}  // namespace quillo::cg
