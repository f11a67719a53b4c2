/*
 * Pins down the decisions made before a shadow map exists: whether a light gets one, which edits
 * to a light force a new one, and how large it is. The tests call static methods of the factory on
 * plain light records, with no GL fixture. Creation is tried here with refused input alone, so a
 * case that should succeed belongs with the tests that have a GL context.
 */
#include "renderer/lights/ShadowmapFactory.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "detail/LightFixtures.h"
#include "logging/LogMessage.h"
#include "scenemodel/RenderSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using test::FakeLightComponent;

shared::Light shadowedLight(std::int32_t type) {
  shared::Light light(quillo::data::Identifier(7));
  light.type = type;
  light.shadow.type = 1;
  return light;
}

TEST(ShadowmapFactoryTest, UnknownTypeAndRefusedSizeMakeNoMap) {
  // The log capture is made anew in each pass, so a warning from one type cannot satisfy the check
  // for the next.
  for (const std::int32_t type : {4, -1, 65535}) {
    kalvo::test::LogCapture log;
    FakeLightComponent component(type);
    EXPECT_EQ(ShadowmapFactory::create(component), nullptr);
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Shadowmaps for light-type ??? not available"))
        << log.text();
  }
  // 300 is not a power of two. 128 and 32768 are, so they are refused for their magnitude, and 0
  // must not reach a texture allocation.
  for (const std::int32_t size : {300, 128, 32768, 0}) {
    SCOPED_TRACE(size);
    kalvo::test::LogCapture log;
    FakeLightComponent component(1);
    component.light.shadow.shadowMap.sizePx = size;
    EXPECT_EQ(ShadowmapFactory::create(component), nullptr);
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                             "No shadow map for light Fake light: shadow-map size " + std::to_string(size)))
        << log.text();
  }
}

TEST(ShadowmapFactoryTest, MapOnlyForEnabledShadowedLights) {
  shared::Light light = shadowedLight(0);
  EXPECT_TRUE(ShadowmapFactory::needsShadowmap(light));
  light.enabled = false;
  EXPECT_FALSE(ShadowmapFactory::needsShadowmap(light));
  // The light is enabled again before its shadow type is cleared, so each condition is shown to
  // rule out the map by itself.
  light.enabled = true;
  light.shadow.type = 0;
  EXPECT_FALSE(ShadowmapFactory::needsShadowmap(light));
}

TEST(ShadowmapFactoryTest, ReplacementRules) {
  // The type is the light type before the edit. The old size override is -1 in each case, which
  // means no override, and nextOverride is the one that goes with the edited light.
  struct Case {
    const char* change;
    std::int32_t type;
    std::function<void(shared::Light&)> edit;
    std::int32_t nextOverride;
    bool isReplaced;
  };
  // The cascade count appears twice because it matters by light type: a point light keeps its map,
  // a directional light needs a new one.
  const Case cases[] = {
      {"colour", 1, [](shared::Light& l) { l.source.color = glm::vec3(1, 0, 0); }, -1, false},
      {"intensity", 1, [](shared::Light& l) { l.source.intensity = 5.0f; }, -1, false},
      {"shadow colour", 2, [](shared::Light& l) { l.shadow.color = glm::vec3(0.5f); }, -1, false},
      {"bias", 0, [](shared::Light& l) { l.shadow.absoluteBias = 0.1f; }, -1, false},
      {"cascade count of a point light", 0, [](shared::Light& l) { l.shadow.cascades.count = 2; }, -1, false},
      {"size", 1, [](shared::Light& l) { l.shadow.shadowMap.sizePx = 2048; }, -1, true},
      {"soft-shadow mode", 1, [](shared::Light& l) { l.shadow.softShadowMode = 1; }, -1, true},
      {"type", 1, [](shared::Light& l) { l.type = 0; }, -1, true},
      {"shadow type", 0, [](shared::Light& l) { l.shadow.type = 7; }, -1, true},
      {"one-sided", 3, [](shared::Light& l) { l.source.oneSided = true; }, -1, true},
      {"cascade count of a directional light", 2, [](shared::Light& l) { l.shadow.cascades.count = 2; }, -1, true},
      {"size override", 1, [](shared::Light&) {}, 512, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    const shared::Light previous = shadowedLight(c.type);
    // The edit works on a copy, so it is the one difference between the two records. The last case
    // edits nothing and differs in the override alone, -1 against 512.
    shared::Light next = previous;
    c.edit(next);
    EXPECT_EQ(ShadowmapFactory::needsReplacement(previous, -1, next, c.nextOverride), c.isReplaced);
  }
}

TEST(ShadowmapFactoryTest, SizeOverrideFromTheRenderSettings) {
  struct Case {
    bool useMax;
    std::int32_t maxSize;
    bool useDefault;
    std::int32_t defaultSize;
    std::int32_t sizePx;
    std::int32_t sizeOverride;
    std::int32_t effective;
  };
  // With a maximum alone, the override is the smaller of maximum and own size: 4096 and 1024 give
  // 1024, 512 and 1024 give 512. With the default alone it is the default, 512. With both, the
  // maximum of 2048 wins over the default of 256, whether the light's own size is 0 or 4096.
  const Case cases[] = {
      {false, 4096, false, 512, 1024, -1, 1024}, {true, 4096, false, 512, 1024, 1024, 1024},
      {true, 512, false, 256, 1024, 512, 512},   {true, 2048, true, 256, 0, 2048, 2048},
      {false, 4096, true, 512, 1024, 512, 512},  {true, 2048, true, 256, 4096, 2048, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.useMax << " " << c.maxSize << " " << c.useDefault << " " << c.sizePx);
    shared::RenderSettings settings(quillo::data::Identifier(1));
    settings.useMaxShadowMapSize = c.useMax;
    settings.maxShadowMapSize = c.maxSize;
    settings.defaultShadowMapSize = c.defaultSize;
    shared::Light light = shadowedLight(1);
    light.shadow.shadowMap.useDefaultSize = c.useDefault;
    light.shadow.shadowMap.sizePx = c.sizePx;
    const std::int32_t sizeOverride = ShadowmapFactory::computeSizeOverride(settings, light);
    EXPECT_EQ(sizeOverride, c.sizeOverride);
    // An override of -1 falls back to the light's own size, as in the first case, where 1024
    // remains.
    EXPECT_EQ(ShadowmapFactory::effectiveSize(light, sizeOverride), c.effective);
  }
}

}  // namespace
}  // namespace pryden
