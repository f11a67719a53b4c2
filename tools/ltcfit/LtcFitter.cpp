#include "LtcFitter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "GgxLobe.h"
#include "LinearlyTransformedCosine.h"
#include "NelderMead.h"

namespace pryden::ltcfit {

namespace {

constexpr double kMinAlpha = 1e-5;
constexpr int kErrorStrata = 32;     // samples per axis and distribution in the fitted error
constexpr int kMomentStrata = 256;   // norm, Fresnel and average direction
constexpr int kReportStrata = 128;   // the reported relative error
constexpr double kTolerance = 1e-9;
constexpr int kMaxEvaluations = 8000;

glm::dmat3 frameOf(const glm::dvec3& z) {
  const glm::dvec3 y(0.0, 1.0, 0.0);
  const glm::dvec3 x = glm::normalize(glm::cross(y, z));
  return glm::dmat3(x, y, z);
}

// Integral over the sphere of a function of the BRDF value and the LTC density at a direction, by
// multiple importance sampling with one sample of each distribution per stratum (balance
// heuristic). The density is the LTC as the shader applies it: the polygon is clipped to the
// horizon before it is transformed, so the lobe counts only above z = 0.
template <typename Integrand>
double integrateBoth(const GgxLobe& lobe, const LinearlyTransformedCosine& ltc, int strata, Integrand integrand) {
  double sum = 0.0;
  auto add = [&](const glm::dvec3& l) {
    const double pLtc = ltc.evaluate(l);
    const GgxLobe::Value brdf = lobe.evaluate(l);
    const double pdf = pLtc + brdf.pdf;
    if (pdf > 0.0) {
      sum += integrand(brdf.value, l.z > 0.0 ? pLtc : 0.0) / pdf;
    }
  };
  for (int j = 0; j < strata; ++j) {
    for (int i = 0; i < strata; ++i) {
      const double u1 = (i + 0.5) / strata;
      const double u2 = (j + 0.5) / strata;
      add(ltc.sample(u1, u2));
      add(lobe.sample(u1, u2));
    }
  }
  return sum / (static_cast<double>(strata) * strata);
}

// The fitted error: the cube of |f cos - magnitude * D| weighs the lobe's peak most.
double cubicError(const GgxLobe& lobe, const LinearlyTransformedCosine& ltc, double magnitude) {
  return integrateBoth(lobe, ltc, kErrorStrata, [magnitude](double brdf, double density) {
    const double difference = std::abs(brdf - magnitude * density);
    return difference * difference * difference;
  });
}

double relativeL1(const GgxLobe& lobe, const LinearlyTransformedCosine& ltc, double norm) {
  return integrateBoth(lobe, ltc, kReportStrata,
                       [norm](double brdf, double density) { return std::abs(brdf / norm - density); });
}

}  // namespace

// The cosine's hemisphere z' > 0 mapped by M is cut by the horizon along two half great circles,
// the horizon's (weight 1) and that of the plane whose normal is M's third row, n (weight n.z);
// the edge integral of that lune is (1 + n.z) / 2.
double horizonMass(const glm::dmat3& m) {
  // glm indexes [column][row].
  const glm::dvec3 row(m[0][2], m[1][2], m[2][2]);
  return 0.5 * (1.0 + row.z / glm::length(row));
}

double roughnessOfCell(int a) { return a / double(kLtcSize - 1); }

double cosThetaOfCell(int t) {
  const double u = t / double(kLtcSize - 1);
  return 1.0 - u * u;
}

double alphaOfRoughness(double roughness) { return std::max(roughness * roughness, kMinAlpha); }

glm::dmat3 matrixOfParameters(const LtcParameters& p) {
  glm::dmat3 m(1.0);
  // glm indexes [column][row]; a and c stay positive (a mirrored lobe is never the better fit).
  m[0][0] = std::abs(p[0]);
  m[2][0] = p[1];
  m[1][1] = std::abs(p[2]);
  m[0][2] = p[3];
  return m;
}

LtcCell fitCell(double roughness, double cosTheta, const LtcParameters& start, bool isIsotropic) {
  LtcCell cell;
  cell.roughness = roughness;
  cell.cosTheta = cosTheta;
  const GgxLobe lobe(alphaOfRoughness(roughness), isIsotropic ? 1.0 : cosTheta);
  const GgxLobe::Moments moments = lobe.integrate(kMomentStrata);
  cell.norm = moments.norm;
  cell.fresnel = moments.fresnel;
  cell.averageDirection = isIsotropic ? glm::dvec3(0.0, 0.0, 1.0) : moments.averageDirection;
  const glm::dmat3 frame = frameOf(cell.averageDirection);

  auto toParameters = [&](const std::array<double, 4>& x) -> LtcParameters {
    if (isIsotropic) {
      return {x[0], 0.0, x[0], 0.0};
    }
    return x;
  };
  auto objective = [&](const std::array<double, 4>& x) {
    const LtcParameters p = toParameters(x);
    if (std::abs(p[0]) < 1e-9 || std::abs(p[2]) < 1e-9) {
      return 1e300;
    }
    return cubicError(lobe, LinearlyTransformedCosine(frame * matrixOfParameters(p)), cell.norm);
  };

  const int dimension = isIsotropic ? 1 : 4;
  std::array<double, 4> x = isIsotropic ? std::array<double, 4>{start[0], 0.0, 0.0, 0.0} : start;
  int evaluations = 0;
  double value = 0.0;
  // A second run from the first one's result, with a fresh simplex, gets it out of the collapsed
  // simplices that stall a single downhill search.
  for (const double stepScale : {0.1, 0.02}) {
    std::array<double, 4> step{};
    const double scale = std::abs(x[0]);
    for (int k = 0; k < dimension; ++k) {
      step[k] = stepScale * std::max(std::abs(x[k]), 0.1 * scale);
    }
    const NelderMeadResult result = minimizeNelderMead(objective, dimension, x, step, kTolerance, kMaxEvaluations);
    x = result.point;
    value = result.value;
    evaluations += result.evaluations;
  }

  LtcParameters p = toParameters(x);
  p[0] = std::abs(p[0]);
  p[2] = std::abs(p[2]);
  cell.parameters = p;
  cell.matrix = frame * matrixOfParameters(p);
  cell.matrix /= cell.matrix[2][2];
  cell.horizonMass = horizonMass(cell.matrix);
  cell.fitError = value;
  cell.evaluations = evaluations;
  cell.relativeL1Error = relativeL1(lobe, LinearlyTransformedCosine(cell.matrix), cell.norm);
  return cell;
}

std::vector<LtcCell> fitTable(int threads, const std::function<void(int)>& progress) {
  std::vector<LtcCell> cells(kLtcSize * kLtcSize);
  auto at = [&](int a, int t) -> LtcCell& { return cells[t * kLtcSize + a]; };

  LtcParameters start{1.0, 0.0, 1.0, 0.0};
  for (int a = kLtcSize - 1; a >= 0; --a) {
    at(a, 0) = fitCell(roughnessOfCell(a), cosThetaOfCell(0), start, true);
    start = at(a, 0).parameters;
  }

  std::atomic<int> nextRow{kLtcSize - 1};
  std::atomic<int> rowsDone{0};
  std::mutex progressMutex;
  auto worker = [&] {
    for (int a = nextRow.fetch_sub(1); a >= 0; a = nextRow.fetch_sub(1)) {
      for (int t = 1; t < kLtcSize; ++t) {
        at(a, t) = fitCell(roughnessOfCell(a), cosThetaOfCell(t), at(a, t - 1).parameters, false);
      }
      const int done = ++rowsDone;
      if (progress) {
        std::lock_guard lock(progressMutex);
        progress(done);
      }
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < std::max(1, threads); ++i) {
    pool.emplace_back(worker);
  }
  for (std::thread& thread : pool) {
    thread.join();
  }
  return cells;
}

std::array<float, 4> texelOfMatrix(const glm::dmat3& m) {
  glm::dmat3 inverse = glm::inverse(m);
  inverse /= inverse[1][1];
  // glm indexes [column][row].
  return {static_cast<float>(inverse[0][0]), static_cast<float>(inverse[0][2]), static_cast<float>(inverse[2][0]),
          static_cast<float>(inverse[2][2])};
}

glm::dmat3 inverseOfTexel(const std::array<float, 4>& texel) {
  return glm::dmat3(glm::dvec3(texel[0], 0.0, texel[1]), glm::dvec3(0.0, 1.0, 0.0),
                    glm::dvec3(texel[2], 0.0, texel[3]));
}

glm::dvec3 averageDirectionOf(double roughness, double cosTheta, bool isIsotropic) {
  if (isIsotropic) {
    return glm::dvec3(0.0, 0.0, 1.0);
  }
  return GgxLobe(alphaOfRoughness(roughness), cosTheta).integrate(kMomentStrata).averageDirection;
}

LtcParameters parametersOfTexel(const std::array<float, 4>& texel, const glm::dvec3& averageDirection) {
  glm::dmat3 m = glm::transpose(frameOf(averageDirection)) * glm::inverse(inverseOfTexel(texel));
  m /= m[2][2];
  return {m[0][0], m[2][0], m[1][1], m[0][2]};
}

double horizonClippedSphereRatio(double elevationCosine, double formFactor) {
  const double c = std::clamp(elevationCosine, -1.0, 1.0);
  if (formFactor <= 0.0) {
    return std::max(c, 0.0);
  }
  const double sigma = std::asin(std::sqrt(std::min(formFactor, 1.0)));
  const glm::dvec3 axis(std::sqrt(std::max(0.0, 1.0 - c * c)), 0.0, c);
  const glm::dmat3 frame = frameOf(axis);
  // Midpoint rule in (cos theta', phi') over the cap, uniform in solid angle.
  constexpr int kRings = 256;
  constexpr int kSectors = 512;
  const double cosSigma = std::cos(sigma);
  double sum = 0.0;
  for (int i = 0; i < kRings; ++i) {
    const double cosThetaLocal = 1.0 - (i + 0.5) / kRings * (1.0 - cosSigma);
    const double sinThetaLocal = std::sqrt(std::max(0.0, 1.0 - cosThetaLocal * cosThetaLocal));
    for (int j = 0; j < kSectors; ++j) {
      const double phi = 2.0 * std::numbers::pi * (j + 0.5) / kSectors;
      const glm::dvec3 d =
          frame * glm::dvec3(sinThetaLocal * std::cos(phi), sinThetaLocal * std::sin(phi), cosThetaLocal);
      sum += std::max(0.0, d.z);
    }
  }
  const double solidAngle = 2.0 * std::numbers::pi * (1.0 - cosSigma);
  const double clippedFormFactor = sum / (double(kRings) * kSectors) * solidAngle / std::numbers::pi;
  return clippedFormFactor / formFactor;
}

}  // namespace pryden::ltcfit
