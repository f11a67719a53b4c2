#pragma once

#include <span>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace pryden::ltcfit {

// Integrals over planar convex polygonal lights seen from the origin of the tangent frame
// (normal +z), vertices in order around the polygon.

// The polygon clipped to the part above z = 0 (none, or 3 to n + 1 vertices).
std::vector<glm::dvec3> clipToHorizon(std::span<const glm::dvec3> polygon);

// Cosine integral (1/pi) * integral of max(0, z) over the polygon's solid angle, by the edge
// integral (1/2pi) * sum of acos(p_i . p_j) * normalize(p_i x p_j).z over the clipped polygon.
// Signed: positive when the vertices turn counter-clockwise seen from +z.
double cosineIntegral(std::span<const glm::dvec3> polygon);

// The LTC integral of a polygon, as the shader takes it: the polygon clipped to the horizon (the
// BRDF is 0 below it, the LTC's lobe need not be), its vertices transformed by M^-1, then the
// cosine integral.
double ltcIntegral(const glm::dmat3& inverse, std::span<const glm::dvec3> polygon);

struct MonteCarloIntegral {
  double norm = 0.0;     // integral of f * cos over the polygon
  double fresnel = 0.0;  // integral of f * cos * (1 - v.h)^5 over the polygon
};

// Reference by GGX importance sampling and a hit test against the polygon, over a stratified grid
// of strata x strata samples jittered by a fixed seed.
MonteCarloIntegral ggxPolygonIntegral(double alpha, double cosTheta, std::span<const glm::dvec3> polygon,
                                      int strata);

// The lights on which the tool and the tests compare the LTC integral with the Monte Carlo one, in
// the tangent frame of a view with the given cosine (view in +x, mirror direction in -x):
// "mirror square" (edge 1, 2 units out along the mirror direction, facing the point), "overhead
// square" (2 x 2 at height 1, centred above the point), "horizon wall" (2 x 2 upright at x = -1.5,
// from z = -0.5 to 1.5: clipped by the horizon) and "side triangle" (off the plane of incidence).
struct ComparisonLight {
  const char* name;
  std::vector<glm::dvec3> polygon;
};
std::vector<ComparisonLight> comparisonLights(double cosTheta);

}  // namespace pryden::ltcfit
