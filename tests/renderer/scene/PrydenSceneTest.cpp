/*
 * Checks two static functions of PrydenScene that work on plain values, so no scene and no GL
 * context are needed. One picks the shadow map size override for a light, the other places an
 * image in a window.
 */
#include "renderer/scene/PrydenScene.h"

#include <gtest/gtest.h>

namespace pryden {
namespace {

// The maximum takes precedence over the default size and caps the light's own size; a light of
// size 0 gets the maximum itself.
TEST(PrydenSceneTest, LightRecordsTakeTheSceneShadowMapSizeRule) {
  struct Case {
    const char* name;
    bool useMax;
    std::int32_t maxSize;
    bool useDefault;
    std::int32_t defaultSize;
    std::int32_t sizePx;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"maximum above the light's size", true, 2048, false, 0, 1024, 1024},
      {"maximum below the light's size", true, 2048, false, 0, 4096, 2048},
      {"maximum with a light without size", true, 2048, true, 512, 0, 2048},
      {"default size", false, 2048, true, 512, 4096, 512},
      {"no rule", false, 2048, false, 512, 4096, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shared::RenderSettings settings(1);
    settings.useMaxShadowMapSize = c.useMax;
    settings.maxShadowMapSize = c.maxSize;
    settings.defaultShadowMapSize = c.defaultSize;
    shared::Light light(5);
    light.name = "Key";
    light.shadow.shadowMap.useDefaultSize = c.useDefault;
    light.shadow.shadowMap.sizePx = c.sizePx;
    // A leftover override must be replaced, even by -1 when no rule applies.
    light.shadow.shadowMap.sizeOverride = 333;
    const shared::Light adjusted = PrydenScene::adjustLightRecord(light, &settings);
    EXPECT_EQ(adjusted.shadow.shadowMap.sizeOverride, c.expected);
    EXPECT_EQ(adjusted.shadow.shadowMap.sizePx, c.sizePx);
    EXPECT_EQ(adjusted.name, "Key");
  }
  EXPECT_EQ(PrydenScene::adjustLightRecord(shared::Light(5), nullptr).shadow.shadowMap.sizeOverride, -1);
}

// Images are scaled down to fit and centred, but not enlarged. Mirroring swaps left and right.
TEST(PrydenSceneTest, ImagesFitIntoTheWindow) {
  struct Case {
    int width;
    int height;
    bool mirror;
    glm::vec4 expected;
  };
  // For 3840 x 1080 the scale is 960 / 3840 = 0.25, giving 960 x 270 with (540 - 270) / 2 = 135
  // above.
  const Case cases[] = {
      {1920, 1080, false, {0, 0, 960, 540}},
      {200, 100, false, {380, 220, 580, 320}},
      {200, 100, true, {580, 220, 380, 320}},
      {1080, 1080, false, {210, 0, 750, 540}},
      {3840, 1080, false, {0, 135, 960, 405}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(PrydenScene::fitImageToWindow(c.width, c.height, glm::vec2(960, 540), c.mirror), c.expected);
  }
}

}  // namespace
}  // namespace pryden
