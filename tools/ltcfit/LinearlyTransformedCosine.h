#pragma once

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace pryden::ltcfit {

// A clamped cosine distribution max(0, z) / pi whose directions are transformed by the matrix M:
// density D(normalize(M^-1 l)) * |det M^-1| / |M^-1 l|^3. Only the direction of the matrix
// matters, its scale cancels out.
class LinearlyTransformedCosine {
public:
  explicit LinearlyTransformedCosine(const glm::dmat3& m);

  const glm::dmat3& getMatrix() const { return m_matrix; }
  const glm::dmat3& getInverse() const { return m_inverse; }

  // Density at the unit direction l (integrates to 1 over the sphere).
  double evaluate(const glm::dvec3& l) const;
  // Cosine-distributed direction from (u1, u2) in [0, 1)^2, transformed by M.
  glm::dvec3 sample(double u1, double u2) const;

private:
  glm::dmat3 m_matrix;
  glm::dmat3 m_inverse;
  double m_inverseDeterminant;
};

}  // namespace pryden::ltcfit
