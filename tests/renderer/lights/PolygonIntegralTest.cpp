#include "ltcfit/PolygonIntegral.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "ltcfit/LtcFitter.h"
#include "detail/CommittedLtcTables.h"
#include "renderer/lights/LtcTables.h"

namespace pryden::ltcfit {
namespace {

using Polygon = std::vector<glm::dvec3>;

TEST(PolygonIntegralTest, CosineIntegralOfKnownPolygons) {
  const Polygon centred{{-1.0, -1.0, 1.0}, {1.0, -1.0, 1.0}, {1.0, 1.0, 1.0}, {-1.0, 1.0, 1.0}};
  const Polygon corner{{0.0, 0.0, 1.0}, {1.0, 0.0, 1.0}, {1.0, 1.0, 1.0}, {0.0, 1.0, 1.0}};
  const Polygon reversed(centred.rbegin(), centred.rend());
  const Polygon below{{-1.0, -1.0, -1.0}, {-1.0, 1.0, -1.0}, {1.0, 1.0, -1.0}, {1.0, -1.0, -1.0}};
  // A wall crossing the horizon counts as its upper half.
  const Polygon wall{{1.0, -1.0, -1.0}, {1.0, 1.0, -1.0}, {1.0, 1.0, 1.0}, {1.0, -1.0, 1.0}};
  const Polygon upperWall{{1.0, -1.0, 0.0}, {1.0, 1.0, 0.0}, {1.0, 1.0, 1.0}, {1.0, -1.0, 1.0}};
  EXPECT_NEAR(cosineIntegral(centred), 0.55413, 1e-5);
  EXPECT_NEAR(cosineIntegral(corner), 0.13853, 1e-5);
  EXPECT_NEAR(cosineIntegral(reversed), -0.55413, 1e-5);
  EXPECT_EQ(cosineIntegral(below), 0.0);
  EXPECT_EQ(clipToHorizon(wall).size(), 4u);
  EXPECT_NEAR(std::abs(cosineIntegral(wall)), std::abs(cosineIntegral(upperWall)), 1e-12);
  EXPECT_GT(std::abs(cosineIntegral(wall)), 0.01);
  // The identity LTC is the cosine itself.
  EXPECT_NEAR(ltcIntegral(glm::dmat3(1.0), centred), 0.55413, 1e-5);
}


struct Lookup {
  glm::dmat3 inverse;
  double norm;
  double fresnel;
};

// As a shader reads the tables: bilinear between the four cells around (r * 63, u * 63).
Lookup lookUp(const LtcTables& tables, double roughness, double cosTheta) {
  const double x = roughness * 63.0;
  const double y = std::sqrt(1.0 - cosTheta) * 63.0;
  const int x0 = std::min(static_cast<int>(x), 62);
  const int y0 = std::min(static_cast<int>(y), 62);
  const double fx = x - x0;
  const double fy = y - y0;
  std::array<double, 4> m{};
  std::array<double, 4> n{};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const double w = (i ? fx : 1.0 - fx) * (j ? fy : 1.0 - fy);
      const auto a = tables.getInverseMatrixTexel(x0 + i, y0 + j);
      const auto b = tables.getMagnitudeFresnelTexel(x0 + i, y0 + j);
      for (int k = 0; k < 4; ++k) {
        m[k] += w * a[k];
        n[k] += w * b[k];
      }
    }
  }
  const std::array<float, 4> texel{float(m[0]), float(m[1]), float(m[2]), float(m[3])};
  return {inverseOfTexel(texel), n[0], n[1]};
}

struct Comparison {
  double relative;  // (LTC - MC) / MC
  double ofLobe;    // (LTC - MC) / n: the error as a share of all the light the lobe reflects
  double fresnelOfLobe;
  double share;     // MC / n: how much of the lobe the light holds
};

Comparison compare(const Lookup& lookup, double roughness, double cosTheta, const Polygon& polygon) {
  const double integral = std::abs(ltcIntegral(lookup.inverse, polygon));
  const MonteCarloIntegral reference = ggxPolygonIntegral(alphaOfRoughness(roughness), cosTheta, polygon, 512);
  const double difference = integral * lookup.norm - reference.norm;
  return {difference / reference.norm, difference / lookup.norm,
          (integral * lookup.fresnel - reference.fresnel) / lookup.norm, reference.norm / lookup.norm};
}

// Roughness 0.2 to 1, views up to 70 degrees, on stored cells. A light in the mirror direction and
// a ceiling light are within 3 % of the Monte Carlo value wherever they hold a fifth of the lobe or
// more, and within 3 % of the whole lobe everywhere. Off the highlight the LTC's tails differ from
// GGX's (the wall crossing the horizon, the small light off the plane of incidence): their errors
// are bounded as a share of the lobe.
TEST(PolygonIntegralTest, LtcTablesMatchMonteCarloOverPolygonalLights) {
  const LtcTables tables = test::loadCommittedLtcTables();
  const int roughnessCells[] = {13, 20, 32, 44, 54, 63};
  const int viewCells[] = {0, 13, 25, 32, 41, 46, 51};
  const struct {
    const char* name;
    double lobeBound;
    bool isHighlight;
  } bounds[] = {{"mirror square", 0.03, true}, {"overhead square", 0.03, true}, {"horizon wall", 0.035, false},
                {"side triangle", 0.005, false}};
  for (const int a : roughnessCells) {
    for (const int t : viewCells) {
      const double roughness = roughnessOfCell(a);
      const double cosTheta = cosThetaOfCell(t);
      const Lookup lookup = lookUp(tables, roughness, cosTheta);
      const std::vector<ComparisonLight> lights = comparisonLights(cosTheta);
      for (std::size_t i = 0; i < lights.size(); ++i) {
        SCOPED_TRACE(testing::Message() << lights[i].name << ", roughness " << roughness << ", view "
                                        << std::acos(cosTheta) * 180.0 / 3.14159265358979 << " deg");
        ASSERT_STREQ(lights[i].name, bounds[i].name);
        const Comparison c = compare(lookup, roughness, cosTheta, lights[i].polygon);
        EXPECT_LE(std::abs(c.ofLobe), bounds[i].lobeBound);
        EXPECT_LE(std::abs(c.fresnelOfLobe), 0.03);
        if (bounds[i].isHighlight && c.share >= 0.2) {
          EXPECT_LE(std::abs(c.relative), 0.03);
        }
      }
    }
  }
}

// The measure of the tables' accuracy, on stored cells for roughness 0.2 to 1 and views up to 70
// degrees: a light holding at least 5 % of the lobe (of n, the BRDF's integral) is within 3 % of
// the Monte Carlo value; a smaller one, in the lobe's tail, where relative errors mean little,
// within 0.5 % of n. The LTC has four parameters: where a grazing view's GGX lobe is at once
// peaked towards the mirror direction, cut by the horizon and long-tailed towards the normal, it
// cannot follow all three, and the few lights it misses by more than 3 % (and the small mirror
// square of the roughest isotropic lobe, at 2.9 %) carry their measured bound with a margin for
// the Monte Carlo noise, so that a worse fit still fails.
TEST(PolygonIntegralTest, StoredCellsMatchMonteCarloOverTheLightsThatMatter) {
  const LtcTables tables = test::loadCommittedLtcTables();
  const int roughnessCells[] = {13, 20, 32, 44, 54, 63};
  const int viewCells[] = {0, 13, 25, 32, 41, 46, 51};
  const struct {
    int a, t;
    const char* light;
    double bound;
  } misses[] = {{63, 0, "mirror square", 0.035}, {20, 51, "overhead square", 0.17}, {44, 41, "horizon wall", 0.045}, {44, 46, "horizon wall", 0.07},
                {44, 51, "horizon wall", 0.095}, {54, 51, "mirror square", 0.09}};
  constexpr double kMeaningfulShare = 0.05;
  for (const int a : roughnessCells) {
    for (const int t : viewCells) {
      const double roughness = roughnessOfCell(a);
      const double cosTheta = cosThetaOfCell(t);
      const Lookup lookup = lookUp(tables, roughness, cosTheta);
      for (const ComparisonLight& light : comparisonLights(cosTheta)) {
        SCOPED_TRACE(testing::Message() << light.name << ", cell " << a << ", " << t << " (roughness " << roughness
                                        << ", view " << std::acos(cosTheta) * 180.0 / 3.14159265358979 << " deg)");
        const Comparison c = compare(lookup, roughness, cosTheta, light.polygon);
        if (c.share < kMeaningfulShare) {
          EXPECT_LE(std::abs(c.ofLobe), 0.005) << "share " << c.share;
          continue;
        }
        double bound = 0.03;
        for (const auto& miss : misses) {
          if (miss.a == a && miss.t == t && std::string(miss.light) == light.name) {
            bound = miss.bound;
          }
        }
        EXPECT_LE(std::abs(c.relative), bound) << "share " << c.share;
      }
    }
  }
}

// Between the cells, interpolated as a sampler does.
TEST(PolygonIntegralTest, InterpolatedLookupsMatchMonteCarlo) {
  const LtcTables tables = test::loadCommittedLtcTables();
  const struct {
    double roughness, degrees;
  } points[] = {{0.45, 30.0}, {0.8, 60.0}, {0.3, 50.0}, {0.97, 5.0}};
  for (const auto& p : points) {
    const double cosTheta = std::cos(p.degrees * 3.14159265358979 / 180.0);
    const Lookup lookup = lookUp(tables, p.roughness, cosTheta);
    for (const ComparisonLight& light : comparisonLights(cosTheta)) {
      if (std::string(light.name) != "mirror square" && std::string(light.name) != "overhead square") {
        continue;
      }
      SCOPED_TRACE(testing::Message() << light.name << ", roughness " << p.roughness << ", view " << p.degrees);
      const Comparison c = compare(lookup, p.roughness, cosTheta, light.polygon);
      EXPECT_LE(std::abs(c.ofLobe), 0.03);
    }
  }
}

}  // namespace
}  // namespace pryden::ltcfit
