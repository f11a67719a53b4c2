/*
 * Evaluates, samples and integrates a GGX reflection lobe for one fixed view. Single directions go
 * through evaluate(), whose density matches the half-vector sampling in sample(), so a caller can
 * combine the two with another distribution. The integrals take a separate route: integrate()
 * draws visible normals on a fixed grid and weighs them through lambda(), without calling either.
 */
#include "GgxLobe.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

namespace pryden::ltcfit {

namespace {
constexpr double kMinCosTheta = 1e-4;
}

GgxLobe::GgxLobe(double alpha, double cosTheta) : m_alpha(alpha) {
  const double c = std::clamp(cosTheta, kMinCosTheta, 1.0);
  m_view = glm::dvec3(std::sqrt(std::max(0.0, 1.0 - c * c)), 0.0, c);
}

double GgxLobe::distribution(double cosThetaH) const {
  // At the normal the denominator term equals a2, giving the peak 1 / (pi * a2): about 1.273 for
  // alpha 0.5.
  const double a2 = m_alpha * m_alpha;
  const double d = cosThetaH * cosThetaH * (a2 - 1.0) + 1.0;
  return a2 / (std::numbers::pi * d * d);
}

GgxLobe::Value GgxLobe::evaluate(const glm::dvec3& l) const {
  Value result;
  const glm::dvec3 sum = m_view + l;
  const double length = glm::length(sum);
  // Only a direction opposite to the view gives a zero sum, which has no half vector to normalise.
  if (length <= 0.0) {
    return result;
  }
  const glm::dvec3 h = sum / length;
  if (h.z <= 0.0) {
    return result;
  }
  const double voh = std::max(glm::dot(m_view, h), 1e-12);
  const double d = distribution(h.z);
  // The half vector has density D * h.z; dividing by 4 * voh converts it to a density over
  // reflected directions. The floor on voh keeps this finite.
  result.pdf = d * h.z / (4.0 * voh);
  result.schlick = std::pow(1.0 - std::min(voh, 1.0), 5.0);
  // Tested after pdf and schlick are set, because sample() can draw directions below the horizon
  // and their density is still needed.
  if (l.z <= 0.0) {
    return result;
  }
  const double a2 = m_alpha * m_alpha;
  const double nov = m_view.z;
  const double nol = l.z;
  // Already contains the BRDF's 1 / (4 * nov * nol), so no further division follows. With nov and
  // nol both 1 it is 0.25.
  const double visibility =
      0.5 / (nol * std::sqrt(nov * nov * (1.0 - a2) + a2) + nov * std::sqrt(nol * nol * (1.0 - a2) + a2));
  result.value = d * visibility * nol;
  return result;
}

glm::dvec3 GgxLobe::sample(double u1, double u2) const {
  const double phi = 2.0 * std::numbers::pi * u1;
  const double a2 = m_alpha * m_alpha;
  // Inverts the cumulative distribution: u2 = 0 gives the normal itself, and for alpha 0.5, u2 =
  // 0.5 gives sqrt(0.8), about 0.894.
  const double cosThetaH = std::sqrt((1.0 - u2) / (1.0 + (a2 - 1.0) * u2));
  const double sinThetaH = std::sqrt(std::max(0.0, 1.0 - cosThetaH * cosThetaH));
  const glm::dvec3 h(sinThetaH * std::cos(phi), sinThetaH * std::sin(phi), cosThetaH);
  return glm::normalize(2.0 * glm::dot(m_view, h) * h - m_view);
}

double GgxLobe::lambda(double cosTheta) const {
  // The floor avoids dividing by zero at the horizon; squaring makes the sign of the cosine
  // irrelevant.
  const double c2 = std::max(cosTheta * cosTheta, 1e-300);
  const double tan2 = std::max(0.0, 1.0 - c2) / c2;
  return 0.5 * (std::sqrt(1.0 + m_alpha * m_alpha * tan2) - 1.0);
}

// Visible-normal sampling (Heitz, "Sampling the GGX Distribution of Visible Normals", JCGT 2018):
// its weight f * cos / pdf = G2 / G1(v) is smooth and falls to 0 at the horizon, where drawing
// from the distribution alone converges slowly at grazing views.
GgxLobe::Moments GgxLobe::integrate(int strata) const {
  Moments moments;
  glm::dvec3 direction(0.0);
  // Stretching the view by alpha reduces the problem to a unit hemisphere; the half vector is
  // scaled back below.
  const glm::dvec3 vh = glm::normalize(glm::dvec3(m_alpha * m_view.x, m_alpha * m_view.y, m_view.z));
  const double lengthSquared = vh.x * vh.x + vh.y * vh.y;
  // A view along the normal has no horizontal part to build a tangent from, so the x axis is used.
  const glm::dvec3 t1 =
      lengthSquared > 0.0 ? glm::dvec3(-vh.y, vh.x, 0.0) / std::sqrt(lengthSquared) : glm::dvec3(1.0, 0.0, 0.0);
  const glm::dvec3 t2 = glm::cross(vh, t1);
  const double lambdaView = lambda(m_view.z);
  for (int j = 0; j < strata; ++j) {
    for (int i = 0; i < strata; ++i) {
      const double r = std::sqrt((i + 0.5) / strata);
      const double phi = 2.0 * std::numbers::pi * (j + 0.5) / strata;
      const double p1 = r * std::cos(phi);
      // Squeezes the disc sample into the part of the hemisphere visible from the view: s is 1 for
      // a view along the normal, leaving the disc unchanged, and nears 0.5 at grazing views.
      const double s = 0.5 * (1.0 + vh.z);
      const double p2 = (1.0 - s) * std::sqrt(std::max(0.0, 1.0 - p1 * p1)) + s * r * std::sin(phi);
      const glm::dvec3 nh = p1 * t1 + p2 * t2 + std::sqrt(std::max(0.0, 1.0 - p1 * p1 - p2 * p2)) * vh;
      const glm::dvec3 h = glm::normalize(glm::dvec3(m_alpha * nh.x, m_alpha * nh.y, std::max(0.0, nh.z)));
      const glm::dvec3 l = 2.0 * glm::dot(m_view, h) * h - m_view;
      if (l.z <= 0.0) {
        continue;
      }
      const double weight = (1.0 + lambdaView) / (1.0 + lambdaView + lambda(l.z));
      const double voh = std::clamp(glm::dot(m_view, h), 0.0, 1.0);
      moments.norm += weight;
      moments.fresnel += weight * std::pow(1.0 - voh, 5.0);
      direction += weight * l;
    }
  }
  // Skipped samples count as well, so energy lost below the horizon lowers the norm. strata must
  // be positive.
  const double count = static_cast<double>(strata) * strata;
  moments.norm /= count;
  moments.fresnel /= count;
  // The lobe is symmetric about the xz plane, so any y left over is numerical error.
  direction.y = 0.0;
  if (glm::length(direction) > 0.0) {
    moments.averageDirection = glm::normalize(direction);
  }
  return moments;
}

}  // namespace pryden::ltcfit
