#include "ltcfit/LtcFitter.h"

#include <gtest/gtest.h>

#include "ltcfit/GgxLobe.h"
#include "ltcfit/LinearlyTransformedCosine.h"
#include "detail/CommittedLtcTables.h"
#include "renderer/lights/LtcTables.h"

namespace pryden::ltcfit {
namespace {


// The tool's fit of a cell, seeded as the tool seeds it (from the stored neighbour before it),
// gives the stored cell again.
TEST(LtcFitterTest, RefittedCellsMatchTheStoredTable) {
  const LtcTables tables = test::loadCommittedLtcTables();
  const struct {
    int a, t;
  } cells[] = {{63, 0}, {40, 0}, {2, 0}, {63, 20}, {44, 33}, {32, 51}, {13, 45}, {5, 60}};
  for (const auto& c : cells) {
    SCOPED_TRACE(testing::Message() << "cell " << c.a << ", " << c.t);
    const bool isIsotropic = c.t == 0;
    LtcParameters start{1.0, 0.0, 1.0, 0.0};
    if (isIsotropic && c.a < kLtcSize - 1) {
      start = parametersOfTexel(tables.getInverseMatrixTexel(c.a + 1, 0), glm::dvec3(0.0, 0.0, 1.0));
    } else if (!isIsotropic) {
      const glm::dvec3 direction = averageDirectionOf(roughnessOfCell(c.a), cosThetaOfCell(c.t - 1), c.t - 1 == 0);
      start = parametersOfTexel(tables.getInverseMatrixTexel(c.a, c.t - 1), direction);
    }
    const LtcCell cell = fitCell(roughnessOfCell(c.a), cosThetaOfCell(c.t), start, isIsotropic);
    const std::array<float, 4> refitted = texelOfMatrix(cell.matrix);
    const std::array<float, 4> stored = tables.getInverseMatrixTexel(c.a, c.t);
    // The stored seed is rounded to float, so the downhill search takes a slightly different path.
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(refitted[k], stored[k], 2e-3f * (std::abs(stored[k]) + 0.05f)) << "channel " << k;
    }
    const std::array<float, 4> magnitude = tables.getMagnitudeFresnelTexel(c.a, c.t);
    EXPECT_FLOAT_EQ(static_cast<float>(cell.norm), magnitude[0]);
    EXPECT_FLOAT_EQ(static_cast<float>(cell.fresnel), magnitude[1]);
  }
}

TEST(LtcFitterTest, TexelPackingRoundTrips) {
  const LtcParameters parameters{0.7, -0.3, 0.55, 0.12};
  const glm::dvec3 direction = glm::normalize(glm::dvec3(-0.4, 0.0, 0.9));
  const LtcParameters back = parametersOfTexel(texelOfMatrix(glm::dmat3(1.0) * matrixOfParameters(parameters)),
                                               glm::dvec3(0.0, 0.0, 1.0));
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(back[k], parameters[k], 1e-6);
  }
  // The stored inverse has a unit middle element and zeros off the xz plane.
  const std::array<float, 4> texel = texelOfMatrix(matrixOfParameters(parameters));
  const glm::dmat3 inverse = inverseOfTexel(texel);
  const glm::dmat3 product = inverse * matrixOfParameters(parameters);
  EXPECT_NEAR(product[0][0] / product[1][1], 1.0, 1e-6);
  EXPECT_NEAR(product[2][0], 0.0, 1e-6);
  EXPECT_NEAR(product[0][2], 0.0, 1e-6);
  EXPECT_TRUE(std::isfinite(direction.x));
}

// The magnitude is the split-sum integral of the same BRDF (height-correlated GGX, A + B).
TEST(LtcFitterTest, LobeIntegralsMatchTheSplitSumReference) {
  const struct {
    double cosTheta, roughness, sum, fresnel;
  } references[] = {{1.0, 0.5, 0.916, 0.0},    {1.0, 1.0, 0.307, 0.0},   {0.5, 0.25, 0.989, 0.033},
                    {0.5, 0.5, 0.857, 0.022},  {0.5, 1.0, 0.451, 0.003}, {0.25, 0.5, 0.840, 0.081},
                    {0.1, 0.25, 0.898, 0.392}};
  for (const auto& r : references) {
    SCOPED_TRACE(testing::Message() << "cos " << r.cosTheta << ", roughness " << r.roughness);
    const GgxLobe::Moments moments = GgxLobe(alphaOfRoughness(r.roughness), r.cosTheta).integrate(256);
    EXPECT_NEAR(moments.norm, r.sum, 3e-3);
    EXPECT_NEAR(moments.fresnel, r.fresnel, 2e-3);
  }
}

// The share of an LTC's lobe above the horizon, against the share of its own samples there.
TEST(LtcFitterTest, HorizonMassIsTheLobesShareAboveTheHorizon) {
  const struct {
    const char* name;
    glm::dmat3 m;
    double exact;  // where it is known; else negative
  } cases[] = {
      {"cosine", glm::dmat3(1.0), 1.0},
      // Turned 60 degrees about y: (1 + cos 60) / 2.
      {"tilted", glm::dmat3(glm::dvec3(0.5, 0.0, 0.8660254037844386), glm::dvec3(0.0, 1.0, 0.0),
                            glm::dvec3(-0.8660254037844386, 0.0, 0.5)),
       0.75},
      {"grazing fit", glm::dmat3(1.0) * matrixOfParameters({0.6, -0.4, 0.3, 0.5}), -1.0},
      {"sheared", matrixOfParameters({0.2, 0.9, 0.7, -1.2}), -1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LinearlyTransformedCosine ltc(c.m);
    constexpr int kStrata = 256;
    int above = 0;
    for (int j = 0; j < kStrata; ++j) {
      for (int i = 0; i < kStrata; ++i) {
        above += ltc.sample((i + 0.5) / kStrata, (j + 0.5) / kStrata).z > 0.0 ? 1 : 0;
      }
    }
    const double share = above / double(kStrata * kStrata);
    EXPECT_NEAR(horizonMass(c.m), share, 2e-3);
    if (c.exact >= 0.0) {
      EXPECT_NEAR(horizonMass(c.m), c.exact, 1e-12);
    }
    EXPECT_GT(share, 0.0);
  }
}

TEST(LtcFitterTest, HorizonSphereTerm) {
  // Above the horizon the clipped form factor is the whole one, |F| * cos(elevation).
  EXPECT_NEAR(horizonClippedSphereRatio(1.0, 0.3), 1.0, 1e-4);
  EXPECT_NEAR(horizonClippedSphereRatio(0.9, 0.1), 0.9, 1e-4);
  // Wholly below: nothing; a hemisphere centred on the horizon keeps half of it.
  EXPECT_NEAR(horizonClippedSphereRatio(-0.9, 0.1), 0.0, 1e-6);
  EXPECT_NEAR(horizonClippedSphereRatio(0.0, 1.0), 0.5, 1e-4);
  EXPECT_NEAR(horizonClippedSphereRatio(0.5, 0.0), 0.5, 1e-12);
}

}  // namespace
}  // namespace pryden::ltcfit
