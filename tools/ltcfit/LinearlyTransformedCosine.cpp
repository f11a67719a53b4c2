/*
 * Gives the density of a linearly transformed cosine lobe and draws directions from it. Evaluation
 * maps a direction back through the inverse matrix, while sampling maps a cosine-distributed one
 * forward.
 */
#include "LinearlyTransformedCosine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace pryden::ltcfit {

// The determinant reads m_inverse, so that member must stay declared before it. The matrix must be
// invertible.
LinearlyTransformedCosine::LinearlyTransformedCosine(const glm::dmat3& m)
    : m_matrix(m), m_inverse(glm::inverse(m)), m_inverseDeterminant(std::abs(glm::determinant(m_inverse))) {}

double LinearlyTransformedCosine::evaluate(const glm::dvec3& l) const {
  const glm::dvec3 original = m_inverse * l;
  const double length = glm::length(original);
  if (length <= 0.0) {
    return 0.0;
  }
  const double cosine = std::max(0.0, original.z / length) / std::numbers::pi;
  // Doubling the matrix divides both the determinant and the cubed length by 8, leaving the
  // density unchanged.
  return cosine * m_inverseDeterminant / (length * length * length);
}

glm::dvec3 LinearlyTransformedCosine::sample(double u1, double u2) const {
  const double r = std::sqrt(u1);
  const double phi = 2.0 * std::numbers::pi * u2;
  const glm::dvec3 cosineDirection(r * std::cos(phi), r * std::sin(phi), std::sqrt(std::max(0.0, 1.0 - u1)));
  return glm::normalize(m_matrix * cosineDirection);
}

}  // namespace pryden::ltcfit
