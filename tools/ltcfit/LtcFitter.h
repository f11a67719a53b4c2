#pragma once

#include <array>
#include <functional>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace pryden::ltcfit {

// (a, b, c, d) of an LTC matrix.
using LtcParameters = std::array<double, 4>;

// The fit of one table cell: the linearly transformed cosine whose lobe best matches the
// cosine-weighted GGX lobe of one roughness and view angle.
struct LtcCell {
  double roughness = 0.0;  // perceptual roughness r (GGX alpha = r^2, kept above a minimum)
  double cosTheta = 1.0;   // cosine of the view angle
  // The searched parameters: M = R * [[a, 0, b], [0, c, 0], [d, 0, 1]] (row, column) with R the
  // frame whose z axis is the lobe's average direction, so that a cell's fit seeds the next one
  // wherever the lobe moves. The view lies in the xz plane at +x.
  LtcParameters parameters{1.0, 0.0, 1.0, 0.0};
  glm::dvec3 averageDirection{0.0, 0.0, 1.0};  // of f * cos * l with y dropped
  // M in the tangent frame, normalised to [[a, 0, b], [0, c, 0], [d, 0, 1]].
  glm::dmat3 matrix{1.0};
  double norm = 0.0;     // integral of f * cos
  double fresnel = 0.0;  // integral of f * cos * (1 - v.h)^5
  // The share of the LTC's lobe above the horizon: what a light filling the upper hemisphere
  // reflects is norm * horizonMass.
  double horizonMass = 1.0;
  double fitError = 0.0;       // the minimised cubic error
  double relativeL1Error = 0.0;  // integral of |f * cos / norm - D_ltc| above the horizon, 0 (exact) to 2
  int evaluations = 0;
};

// Table geometry and cell coordinates: cell (a, t) holds roughness a / 63 and the view with
// u = t / 63, cos(theta) = 1 - u^2; texel (x = a, y = t) is at index (t * 64 + a) * 4.
inline constexpr int kLtcSize = 64;
double roughnessOfCell(int a);
double cosThetaOfCell(int t);
double alphaOfRoughness(double roughness);

// The integral over the upper hemisphere of the LTC with matrix m (1 for a lobe wholly above the
// horizon). The shader clips the light's polygon to the horizon before it transforms it, so this
// is what the fitted lobe holds of a light that fills the upper hemisphere.
double horizonMass(const glm::dmat3& m);

// Fits one cell by Nelder-Mead started from the given parameters: norm times the LTC clipped to
// the horizon (as the shader clips the light) against f * cos, which is 0 below it. An isotropic
// fit (normal incidence, where the lobe is rotationally symmetric) keeps a = c and b = d = 0.
LtcCell fitCell(double roughness, double cosTheta, const LtcParameters& start, bool isIsotropic);
// [[a, 0, b], [0, c, 0], [d, 0, 1]] with a and c taken positive.
glm::dmat3 matrixOfParameters(const LtcParameters& parameters);
// The average direction of the cell's lobe, as fitCell takes it.
glm::dvec3 averageDirectionOf(double roughness, double cosTheta, bool isIsotropic);

// The whole table, in the order of the method: the normal-incidence column from the roughest row
// down, each seeded by the row above; then every row from t = 1 up, each cell seeded by the cell
// before it. Rows run on up to threads workers; progress (if set) is called from the workers.
std::vector<LtcCell> fitTable(int threads, const std::function<void(int rowsDone)>& progress = {});

// The stored form: M^-1 divided by its middle element, whose other four non-zeros go to RGBA as
// (m00, m20, m02, m22) (row, column): the shader rebuilds
// mat3(vec3(t.x, 0, t.y), vec3(0, 1, 0), vec3(t.z, 0, t.w)).
std::array<float, 4> texelOfMatrix(const glm::dmat3& m);
glm::dmat3 inverseOfTexel(const std::array<float, 4>& texel);
// The fit parameters that a stored texel stands for, in the frame of the given average direction.
LtcParameters parametersOfTexel(const std::array<float, 4>& texel, const glm::dvec3& averageDirection);

// The horizon term of the magnitude table: for a sphere whose vector form factor has length
// formFactor and the cosine elevation of its direction against the normal, the form factor of
// the part above the horizon divided by formFactor (integrated numerically).
double horizonClippedSphereRatio(double elevationCosine, double formFactor);

}  // namespace pryden::ltcfit
