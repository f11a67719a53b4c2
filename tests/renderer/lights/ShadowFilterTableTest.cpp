#include "renderer/lights/ShadowFilterTable.h"

#include <gtest/gtest.h>

#include "scenemodel/Light.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

// The table itself, for what the frame cannot tell apart (tap counts and patterns).
TEST(ShadowFilterTableTest, EveryShadowTypeNamesItsFilter) {
  struct Row {
    std::int32_t type;
    std::int32_t mode;
    ShadowFilterKind kind;
    std::int32_t taps;
    bool isContactHardening;
    bool isBuilt;
  };
  const Row rows[] = {
      {1, 0, ShadowFilterKind::Hard, 1, false, true},
      {1, 1, ShadowFilterKind::Hard, 1, false, true},
      {2, 0, ShadowFilterKind::VogelDisk, 8, false, true},
      {3, 0, ShadowFilterKind::VogelDisk, 8, true, true},
      {4, 0, ShadowFilterKind::VogelDisk, 16, false, true},
      {5, 0, ShadowFilterKind::Grid, 9, false, true},
      {6, 0, ShadowFilterKind::PoissonDisk, 8, false, true},
      {7, 0, ShadowFilterKind::RotatedPoissonDisk, 8, false, true},
      {7, 1, ShadowFilterKind::RotatedPoissonDisk, 8, true, true},
      {8, 0, ShadowFilterKind::VogelDisk, 16, false, true},
      {9, 0, ShadowFilterKind::RotatedPoissonDisk, 8, false, false},
      {10, 1, ShadowFilterKind::RotatedPoissonDisk, 8, true, false},
      {42, 0, ShadowFilterKind::RotatedPoissonDisk, 8, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "type " << row.type << ", mode " << row.mode);
    const ShadowFilter filter = shadowFilterFor(row.type, row.mode);
    EXPECT_EQ(filter.kind, row.kind);
    EXPECT_EQ(filter.taps, row.taps);
    EXPECT_EQ(filter.isContactHardening, row.isContactHardening);
    EXPECT_EQ(filter.unbuiltName == nullptr, row.isBuilt);
  }
}

// The light's size its contact hardening uses: the shape's mean extent, or the sun's angular size
// in hundredths of the real sun's.
TEST(ShadowFilterTableTest, TheLightSizeComesFromTheShapeOrTheSunsApparentSize) {
  shared::Light light(quillo::data::Identifier{1});
  light.type = shared::Light::typeSpot;
  light.area.size = glm::vec3(40.0f, 20.0f, 5.0f);
  EXPECT_FLOAT_EQ(shadowLightSize(light), 30.0f);
  light.type = shared::Light::typeDirectional;
  light.area.size = glm::vec3(100.0f);
  EXPECT_NEAR(shadowLightSize(light), 0.00925f, 1e-6f) << "the default is the real sun, 0.53 degrees";
  light.area.size.x = -5.0f;
  EXPECT_EQ(shadowLightSize(light), 0.0f);
}

// A type the renderer does not build is named in the log with the light and its stand-in.
TEST(ShadowFilterTableTest, AnUnbuiltTypeIsLoggedWithItsStandIn) {
  shared::Light light(quillo::data::Identifier{1});
  light.name = "Key";
  light.shadow.type = 9;
  kalvo::test::LogCapture log;
  logUnbuiltShadowFilter(light);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                           "[Shadows] light \"Key\": shadow type 9 (variance shadow maps) is not built; its shadow is "
                           "filtered with the rotated Poisson disk"))
      << log.text();
  log.clear();
  light.shadow.type = 7;
  logUnbuiltShadowFilter(light);
  EXPECT_TRUE(log.messages().empty());
}

}  // namespace
}  // namespace pryden
