// Fits the GGX tables of the linearly-transformed-cosine area-light shading and writes them in the
// file format the renderer loads (see renderer/lights/LtcTables.h).
//
//   ltcfit [--output data/ltc/ggx_ltc.bin] [--threads N] [--compare]
//
// --compare also prints, for a grid of roughness and view angles, the LTC integral of the stored
// cells over the comparison lights against a Monte Carlo integral of the BRDF.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ltcfit/LtcFitter.h"
#include "ltcfit/PolygonIntegral.h"
#include "renderer/lights/LtcTables.h"

namespace {

using namespace pryden::ltcfit;

struct Options {
  std::filesystem::path output = "data/ltc/ggx_ltc.bin";
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
  int threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  bool compare = false;
};

// An option without its value fails the i + 1 test and ends in the usage branch, like an unknown
// argument. atoi turns text that is no number into 0, which becomes one thread.
bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--output" && i + 1 < argc) {
      options.output = argv[++i];
    } else if (arg == "--threads" && i + 1 < argc) {
      options.threads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--compare") {
      options.compare = true;
    } else {
      std::fprintf(stderr, "usage: ltcfit [--output FILE] [--threads N] [--compare]\n");
      return false;
    }
  }
  return true;
}

double degreesOfCell(int t) { return std::acos(cosThetaOfCell(t)) * 180.0 / 3.14159265358979323846; }

// Adds each cell to the overall summary and to exactly one of three ranges. Roughness decides
// first, so a smooth cell at a grazing view counts as low roughness, not as grazing.
void printFitErrors(const std::vector<LtcCell>& cells) {
  struct Summary {
    double sum = 0.0, worst = 0.0;
    int count = 0, worstA = 0, worstT = 0;
    void add(const LtcCell& cell, int a, int t) {
      sum += cell.relativeL1Error;
      ++count;
      // The strict test keeps the first of equal cells, and a range without any positive error
      // reports cell (0, 0).
      if (cell.relativeL1Error > worst) {
        worst = cell.relativeL1Error;
        worstA = a;
        worstT = t;
      }
    }
    void print(const char* label) const {
      std::printf("  %-40s mean %.4f  max %.4f (roughness %.3f, view %.1f deg)\n", label, sum / std::max(count, 1),
                  worst, roughnessOfCell(worstA), degreesOfCell(worstT));
    }
  } all, inRange, lowRoughness, grazing;
  long evaluations = 0;
  for (int t = 0; t < kLtcSize; ++t) {
    for (int a = 0; a < kLtcSize; ++a) {
      const LtcCell& cell = cells[t * kLtcSize + a];
      evaluations += cell.evaluations;
      all.add(cell, a, t);
      // With roughness a / 63 the range starts at a = 13 (0.206), as a = 12 gives 0.190; the 1e-9
      // absorbs rounding at the limit. The last view within 70 degrees is t = 51 (about 69.8).
      const bool isRough = roughnessOfCell(a) >= 0.2 - 1e-9;
      const bool isSteep = degreesOfCell(t) <= 70.0;
      (isRough && isSteep ? inRange : (!isRough ? lowRoughness : grazing)).add(cell, a, t);
    }
  }
  std::printf("fit error: integral of |f cos / n - D_ltc| (0 exact, 2 disjoint), %ld error evaluations\n",
              evaluations);
  all.print("all cells");
  inRange.print("roughness >= 0.2, view <= 70 deg");
  lowRoughness.print("roughness < 0.2");
  grazing.print("roughness >= 0.2, view > 70 deg");
  std::printf("  per row (roughness: max over views <= 70 deg / over all views)\n");
  // Steps of 7 hit both ends of the table, 0 and 63, in ten rows.
  for (int a = 0; a < kLtcSize; a += 7) {
    double steep = 0.0, any = 0.0;
    for (int t = 0; t < kLtcSize; ++t) {
      const double e = cells[t * kLtcSize + a].relativeL1Error;
      any = std::max(any, e);
      if (degreesOfCell(t) <= 70.0) {
        steep = std::max(steep, e);
      }
    }
    std::printf("    %.3f: %.4f / %.4f\n", roughnessOfCell(a), steep, any);
  }
  // The clipped lobe of a grazing view loses what lies under the horizon: a light filling the
  // upper hemisphere reflects n times this share.
  double inRangeMass = 1.0, anyMass = 1.0;
  for (int t = 0; t < kLtcSize; ++t) {
    for (int a = 0; a < kLtcSize; ++a) {
      const double mass = cells[t * kLtcSize + a].horizonMass;
      anyMass = std::min(anyMass, mass);
      if (roughnessOfCell(a) >= 0.2 - 1e-9 && degreesOfCell(t) <= 70.0) {
        inRangeMass = std::min(inRangeMass, mass);
      }
    }
  }
  std::printf("share of the fitted LTC above the horizon: at least %.4f for roughness >= 0.2, view <= 70 deg; "
              "%.4f over all cells\n",
              inRangeMass, anyMass);
}

// The measure of the comparison: a light holding at least kMeaningfulShare of the lobe's norm is
// judged by its error relative to the Monte Carlo value, a smaller one (in the lobe's tail) by its
// error as a share of the norm.
constexpr double kMeaningfulShare = 0.05;

// Works from the packed float texels instead of the fitted cells, so the errors printed include
// what the conversion to the stored form adds. One LTC integral per light is scaled by the norm
// and by the Fresnel magnitude in turn, and each product is set against its own Monte Carlo value.
void printComparison(const pryden::LtcTables& tables) {
  std::printf("LTC against Monte Carlo (1024^2 GGX samples): n * E(Minv P) - MC (P clipped to the horizon),\n"
              "relative to MC and (in brackets) relative to n, the whole lobe; then the Fresnel term\n"
              "f * E(Minv P) - MC relative to n\n");
  struct Worst {
    double value = 0.0;
    std::string where;
    void add(double v, const std::string& at) {
      // Compares magnitudes but stores the signed value, so the report shows whether the LTC is
      // too bright (+) or too dark (-).
      if (std::abs(v) > std::abs(value)) {
        value = v;
        where = at;
      }
    }
  };
  // [in range][meaningful]
  Worst worst[2][2];
  // The samples straddle the limits of the range: rows 3 and 6 lie below roughness 0.2 and 13 just
  // above it, view 51 is the last within 70 degrees and 56 is beyond.
  const int rows[] = {3, 6, 13, 20, 32, 44, 54, 63};
  const int views[] = {0, 13, 25, 32, 41, 46, 51, 56, 60, 63};
  for (const int a : rows) {
    for (const int t : views) {
      const auto texel = tables.getInverseMatrixTexel(a, t);
      const auto magnitude = tables.getMagnitudeFresnelTexel(a, t);
      const glm::dmat3 inverse = inverseOfTexel(texel);
      const double norm = magnitude[0];
      const bool isInRange = roughnessOfCell(a) >= 0.2 - 1e-9 && degreesOfCell(t) <= 70.0;
      std::printf("  r %.3f view %5.1f:", roughnessOfCell(a), degreesOfCell(t));
      // Built anew per view, since the mirror square follows the mirror direction.
      for (const ComparisonLight& light : comparisonLights(cosThetaOfCell(t))) {
        // ltcIntegral is signed by the winding, and the horizon wall turns the opposite way to the
        // mirror square, so the sign is dropped to match the unsigned reference.
        const double integral = std::abs(ltcIntegral(inverse, light.polygon));
        // 1024 x 1024 samples for each of 80 cells and four lights, about 335 million in all,
        // which dominates the time of --compare.
        const MonteCarloIntegral reference =
            ggxPolygonIntegral(alphaOfRoughness(roughnessOfCell(a)), cosThetaOfCell(t), light.polygon, 1024);
        const double difference = integral * magnitude[0] - reference.norm;
        // A light that no sample reached has no relative error; the zero avoids the division, and
        // such a light is judged against the norm below.
        const double relative = reference.norm > 0.0 ? difference / reference.norm : 0.0;
        const double fresnel = (integral * magnitude[1] - reference.fresnel) / norm;
        std::printf("  %s %+7.2f%% (%+5.2f%%) F %+5.2f%%", light.name, 100.0 * relative, 100.0 * difference / norm,
                    100.0 * fresnel);
        char at[96];
        std::snprintf(at, sizeof(at), "%s, r %.3f, view %.1f deg, %.1f%% of the lobe", light.name,
                      roughnessOfCell(a), degreesOfCell(t), 100.0 * reference.norm / norm);
        // With norm 0.8 the limit is 0.04. A reference of 0.02 against an LTC value of 0.03 is
        // then reported as 1.25% of the norm, not as 50% of the reference.
        const bool isMeaningful = reference.norm >= kMeaningfulShare * norm;
        worst[isInRange][isMeaningful].add(isMeaningful ? relative : difference / norm, at);
      }
      std::printf("\n");
    }
  }
  std::printf("worst errors (lights with at least %.0f%% of the lobe: relative to MC; smaller ones: relative to n)\n",
              100.0 * kMeaningfulShare);
  const char* ranges[] = {"outside roughness >= 0.2, view <= 70 deg", "roughness >= 0.2, view <= 70 deg"};
  for (const int inRange : {1, 0}) {
    std::printf("  %s:\n    meaningful %+7.2f%% (%s)\n    tail       %+7.2f%% (%s)\n", ranges[inRange],
                100.0 * worst[inRange][1].value, worst[inRange][1].where.c_str(), 100.0 * worst[inRange][0].value,
                worst[inRange][0].where.c_str());
  }
}

}  // namespace

// Fits, packs and saves the table before it prints any report, so the file is on disk by the time
// the slow comparison starts. Returns 2 for bad arguments and 1 when saving fails; large fit
// errors are printed but do not change the exit code.
int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    return 2;
  }
  const auto begin = std::chrono::steady_clock::now();
  // Called from the worker threads. The carriage return rewrites a single line on stderr, which
  // leaves stdout to the report; the newline after the fit ends that line.
  const std::vector<LtcCell> cells = fitTable(options.threads, [](int rows) {
    std::fprintf(stderr, "\rfitted %d of 64 rows", rows);
    std::fflush(stderr);
  });
  std::fprintf(stderr, "\n");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

  std::vector<float> inverse(pryden::LtcTables::kLayerFloats);
  std::vector<float> magnitude(pryden::LtcTables::kLayerFloats);
  for (int t = 0; t < kLtcSize; ++t) {
    for (int a = 0; a < kLtcSize; ++a) {
      const LtcCell& cell = cells[t * kLtcSize + a];
      // Both layers share this layout of four floats per texel, row by row in t: a = 3, t = 2
      // starts at (2 * 64 + 3) * 4 = 524.
      const std::size_t i = (std::size_t(t) * kLtcSize + a) * 4;
      const auto texel = texelOfMatrix(cell.matrix);
      std::copy(texel.begin(), texel.end(), inverse.begin() + i);
      magnitude[i] = static_cast<float>(cell.norm);
      magnitude[i + 1] = static_cast<float>(cell.fresnel);
      magnitude[i + 2] = 0.0f;
      // This channel has axes of its own: a runs over the elevation cosine from -1 to 1 and t over
      // the form factor from 0 to 1. It has to be looked up with those, not with the roughness and
      // view that address the other channels.
      magnitude[i + 3] = static_cast<float>(horizonClippedSphereRatio(2.0 * a / 63.0 - 1.0, t / 63.0));
    }
  }
  const pryden::LtcTables tables(std::move(inverse), std::move(magnitude));
  // A bare file name has an empty parent path, for which the current directory stands in.
  std::filesystem::create_directories(options.output.parent_path().empty() ? "." : options.output.parent_path());
  if (!tables.save(options.output)) {
    std::fprintf(stderr, "could not write %s\n", options.output.string().c_str());
    return 1;
  }
  std::printf("wrote %s (%.1f s on %d threads)\n", options.output.string().c_str(), seconds, options.threads);
  printFitErrors(cells);
  if (options.compare) {
    printComparison(tables);
  }
  return 0;
}
