/*
 * Integrates a lobe over a polygonal light in two ways: in closed form over the edges of the
 * clipped polygon, for the cosine or for an LTC reduced to it by transforming the vertices, and
 * numerically by sampling the GGX lobe and testing each direction against the polygon. The closed
 * form carries the sign of the winding, while the sampled one takes its normal from the winding
 * and so does not depend on it.
 */
#include "PolygonIntegral.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <glm/geometric.hpp>

#include "GgxLobe.h"

namespace pryden::ltcfit {

std::vector<glm::dvec3> clipToHorizon(std::span<const glm::dvec3> polygon) {
  std::vector<glm::dvec3> clipped;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const glm::dvec3& a = polygon[i];
    const glm::dvec3& b = polygon[(i + 1) % n];
    if (a.z >= 0.0) {
      clipped.push_back(a);
    }
    // An edge that changes side adds its crossing: from z = 1 to z = -3, t = 1/4. The sides
    // differ, so the divisor is not zero. A vertex at exactly z = 0 before a drop is emitted
    // twice, which cosineIntegral tolerates by skipping edges of no length.
    if ((a.z >= 0.0) != (b.z >= 0.0)) {
      const double t = a.z / (a.z - b.z);
      glm::dvec3 p = a + t * (b - a);
      p.z = 0.0;
      clipped.push_back(p);
    }
  }
  if (clipped.size() < 3) {
    clipped.clear();
  }
  return clipped;
}

double cosineIntegral(std::span<const glm::dvec3> polygon) {
  const std::vector<glm::dvec3> clipped = clipToHorizon(polygon);
  double sum = 0.0;
  const std::size_t n = clipped.size();
  for (std::size_t i = 0; i < n; ++i) {
    const glm::dvec3 a = glm::normalize(clipped[i]);
    const glm::dvec3 b = glm::normalize(clipped[(i + 1) % n]);
    const glm::dvec3 c = glm::cross(a, b);
    const double length = glm::length(c);
    if (length <= 1e-300) {
      continue;
    }
    // atan2 stays accurate for the short edges where acos would lose digits. For the octant x, y,
    // z only the edge from x to y has a z part: (pi/2) / (2 pi) = 0.25, a quarter of the
    // hemisphere's 1.
    const double angle = std::atan2(length, glm::dot(a, b));
    sum += angle * c.z / length;
  }
  return sum / (2.0 * std::numbers::pi);
}

// The horizon clip has to come before the transform, which need not keep the plane z = 0;
// cosineIntegral then clips again, to the hemisphere of the transformed space.
double ltcIntegral(const glm::dmat3& inverse, std::span<const glm::dvec3> polygon) {
  std::vector<glm::dvec3> transformed = clipToHorizon(polygon);
  for (glm::dvec3& p : transformed) {
    p = inverse * p;
  }
  return cosineIntegral(transformed);
}

namespace {

// Needs a convex polygon that turns counter-clockwise around normal; a point on an edge counts as
// inside.
bool hits(const glm::dvec3& direction, std::span<const glm::dvec3> polygon, const glm::dvec3& normal) {
  const double denominator = glm::dot(direction, normal);
  if (std::abs(denominator) < 1e-300) {
    return false;
  }
  const double t = glm::dot(polygon[0], normal) / denominator;
  if (t <= 0.0) {
    return false;
  }
  const glm::dvec3 p = t * direction;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const glm::dvec3 edge = polygon[(i + 1) % n] - polygon[i];
    if (glm::dot(glm::cross(edge, p - polygon[i]), normal) < 0.0) {
      return false;
    }
  }
  return true;
}

// SplitMix64: a fixed, platform-independent sequence for the jitter.
struct Random {
  std::uint64_t state;
  double next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fill a double's mantissa exactly, so the result lies in [0, 1) and does not
    // reach 1.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }
};

}  // namespace

MonteCarloIntegral ggxPolygonIntegral(double alpha, double cosTheta, std::span<const glm::dvec3> polygon,
                                      int strata) {
  MonteCarloIntegral result;
  if (polygon.size() < 3) {
    return result;
  }
  // Counter-clockwise around this normal.
  glm::dvec3 normal(0.0);
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    normal += glm::cross(polygon[i], polygon[(i + 1) % polygon.size()]);
  }
  normal = glm::normalize(normal);
  const GgxLobe lobe(alpha, cosTheta);
  Random random{0x5EEDull};
  for (int j = 0; j < strata; ++j) {
    for (int i = 0; i < strata; ++i) {
      const glm::dvec3 l = lobe.sample((i + random.next()) / strata, (j + random.next()) / strata);
      if (!hits(l, polygon, normal)) {
        continue;
      }
      const GgxLobe::Value v = lobe.evaluate(l);
      if (v.value <= 0.0 || v.pdf <= 0.0) {
        continue;
      }
      result.norm += v.value / v.pdf;
      result.fresnel += v.value / v.pdf * v.schlick;
    }
  }
  // Divides by all samples, as those that missed the light or were skipped are zeros of the
  // estimate.
  const double count = static_cast<double>(strata) * strata;
  result.norm /= count;
  result.fresnel /= count;
  return result;
}

std::vector<ComparisonLight> comparisonLights(double cosTheta) {
  const double c = std::clamp(cosTheta, 0.0, 1.0);
  const double s = std::sqrt(1.0 - c * c);
  // The view direction mirrored about the normal, of unit length; side and up span the square
  // across it.
  const glm::dvec3 mirror(-s, 0.0, c);
  const glm::dvec3 side(0.0, 1.0, 0.0);
  const glm::dvec3 up = glm::cross(mirror, side);
  const glm::dvec3 centre = 2.0 * mirror;
  std::vector<ComparisonLight> lights;
  lights.push_back({"mirror square",
                    {centre - 0.5 * side - 0.5 * up, centre + 0.5 * side - 0.5 * up, centre + 0.5 * side + 0.5 * up,
                     centre - 0.5 * side + 0.5 * up}});
  lights.push_back({"overhead square", {{-1.0, -1.0, 1.0}, {1.0, -1.0, 1.0}, {1.0, 1.0, 1.0}, {-1.0, 1.0, 1.0}}});
  lights.push_back({"horizon wall", {{-1.5, -1.0, -0.5}, {-1.5, 1.0, -0.5}, {-1.5, 1.0, 1.5}, {-1.5, -1.0, 1.5}}});
  lights.push_back({"side triangle", {{-1.0, 0.5, 0.6}, {0.2, 1.2, 0.8}, {-0.8, 1.5, 1.6}}});
  return lights;
}

}  // namespace pryden::ltcfit
