#pragma once

#include <glm/vec3.hpp>

namespace pryden::ltcfit {

// The cosine-weighted specular lobe of the renderer's BRDF for one view: GGX distribution with
// the height-correlated Smith visibility, f * cos = D * V * (n . l) with Fresnel taken as 1.
// Directions live in the tangent frame (normal = +z); the view lies in the xz plane.
class GgxLobe {
public:
  struct Value {
    double value = 0.0;    // f * cos, 0 below the horizon
    double pdf = 0.0;      // density with which sample() draws the direction
    double schlick = 0.0;  // (1 - v.h)^5, the Fresnel weight of the direction
  };

  struct Moments {
    double norm = 0.0;          // integral of f * cos
    double fresnel = 0.0;       // integral of f * cos * (1 - v.h)^5
    glm::dvec3 averageDirection{0.0, 0.0, 1.0};  // normalised integral of f * cos * l, y dropped
  };

  // alpha is GGX's width (perceptual roughness squared); cosTheta the view's cosine, clamped away
  // from the horizon where the visibility term divides by zero.
  GgxLobe(double alpha, double cosTheta);

  double getAlpha() const { return m_alpha; }
  const glm::dvec3& getView() const { return m_view; }

  Value evaluate(const glm::dvec3& l) const;
  // Distribution-of-normals sampling: (u1, u2) in [0, 1)^2 to a reflected direction (may point
  // below the horizon, where evaluate() gives a zero value).
  glm::dvec3 sample(double u1, double u2) const;

  // Integrals by visible-normal sampling over a stratified grid of strata x strata samples.
  Moments integrate(int strata) const;

private:
  double distribution(double cosThetaH) const;
  // Smith's Lambda of GGX for a direction with this cosine to the normal.
  double lambda(double cosTheta) const;

  double m_alpha;
  glm::dvec3 m_view;
};

}  // namespace pryden::ltcfit
