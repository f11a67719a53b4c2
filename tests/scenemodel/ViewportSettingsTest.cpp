/*
 * Checks reading and writing of ViewportSettings and the arithmetic that enlarges a viewport by
 * its overscan percentage. The reader returns a record as soon as the ViewportSetting key exists
 * and lays the members it finds over the defaults. The computation works on each axis by itself,
 * makes the added amount even and saturates instead of overflowing.
 */
#include "scenemodel/ViewportSettings.h"
#include "scenemodel/ViewportSettingsJson.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using test::expectJsonError;
using test::parseJson;

TEST(ViewportSettingsTest, Defaults) {
  const ViewportSettings v;
  EXPECT_EQ(v.width, 0);
  EXPECT_EQ(v.height, 0);
  EXPECT_EQ(v.finalWidth, 0);
  EXPECT_EQ(v.finalHeight, 0);
  // The scales start at 1, not at 0 like the sizes.
  EXPECT_EQ(v.orthoScale, 1.0f);
  EXPECT_EQ(v.fovScale, 1.0f);
  EXPECT_EQ(v.overscanPercent, glm::ivec2(0, 0));
}

TEST(ViewportSettingsTest, AnyPresentMemberGivesARecord) {
  // The key alone decides: even 5 or null under it gives a record, which then holds the defaults.
  const struct {
    const char* json;
    bool hasRecord;
  } cases[] = {
      {R"({"ViewportSetting": {}})", true},
      {R"({"ViewportSetting": 5})", true},
      {R"({"ViewportSetting": null})", true},
      {R"({"Viewport": {"Width": 3}})", false},
      {"{}", false},
      {"7", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto v = parseViewportSettings(parseJson(c.json));
    // Has to be an ASSERT comparing presence, since a null result is correct for half of the cases
    // and must not be dereferenced.
    ASSERT_EQ(v != nullptr, c.hasRecord);
    if (v) {
      EXPECT_EQ(*v, ViewportSettings{});
    }
  }
}

TEST(ViewportSettingsTest, PartialObjectUpdatesTheDefaults) {
  const auto v = parseViewportSettings(
      parseJson(R"({"ViewportSetting": {"Width": 640.7, "FovScale": 2, "OverscanPercent": {"X": 5, "Y": -3}}})"));
  ASSERT_NE(v, nullptr);
  ViewportSettings expected;
  // 640.7 is truncated, not rounded to 641.
  expected.width = 640;
  expected.fovScale = 2.0f;
  expected.overscanPercent = {5, -3};
  EXPECT_EQ(*v, expected);
}

TEST(ViewportSettingsTest, WrongTypesThrow) {
  // OverscanPercent needs both X and Y: with Y absent the read throws instead of keeping the
  // default. An array of two numbers is no substitute for the object.
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"OverscanPercent": {"X": 10}})", "not a number"},
      {R"({"OverscanPercent": [10, 10]})", "not an object"},
      {R"({"Width": "1920"})", "not a number"},
      {R"({"OrthoScale": false})", "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    expectJsonError(
        [&] { (void)parseViewportSettings(parseJson(std::string(R"({"ViewportSetting": )") + c.json + "}")); },
        c.message);
  }
}

TEST(ViewportSettingsTest, RoundTripAndMemberOrder) {
  ViewportSettings v;
  v.width = 1920;
  v.height = 1080;
  v.finalWidth = 3840;
  v.finalHeight = 2160;
  // Neither 0.1 nor 1.3 is exact in binary, so the comparison below also requires enough digits in
  // the text.
  v.orthoScale = 0.1f;
  v.fovScale = 1.3f;
  v.overscanPercent = {10, -5};
  const auto written = writeViewportSettings(v);
  // The members come out in alphabetical order, not in the order they are set above.
  EXPECT_EQ(test::memberNames(written.at("ViewportSetting")),
            (std::vector<std::string>{"FinalHeight", "FinalWidth", "FovScale", "Height", "OrthoScale",
                                      "OverscanPercent", "Width"}));
  const auto back = parseViewportSettings(parseJson(written.serialize()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(*back, v);
}

TEST(ViewportSettingsTest, OverscanArithmetic) {
  constexpr auto max = std::numeric_limits<std::int32_t>::max();
  // The amount is size * percent / 100, truncated and then made even: 1015 at 10 percent gives
  // 101.5, then 101, then 102. For 333 at 3 percent, 9.99 becomes 9 and then 10. An odd positive
  // amount goes up by 1, but -51 goes up by 3 to -48 because its remainder is -1. At the top end
  // the amount stops at max - 1, the largest even 32-bit value.
  const struct {
    const char* name;
    glm::ivec2 size;
    glm::ivec2 percent;
    glm::ivec2 amount;
    glm::ivec2 overscanned;
  } cases[] = {
      {"defaults", {0, 0}, {0, 0}, {0, 0}, {0, 0}},
      {"no overscan", {640, 480}, {0, 0}, {0, 0}, {640, 480}},
      {"full hd at ten percent", {1920, 1080}, {10, 10}, {192, 108}, {2112, 1188}},
      {"fraction truncated, already even", {1001, 100}, {10, 0}, {100, 0}, {1101, 100}},
      {"fraction truncated, then rounded up to even", {1015, 100}, {10, 0}, {102, 0}, {1117, 100}},
      {"negative overscan", {1010, 100}, {-5, 0}, {-50, 0}, {960, 100}},
      // -51 goes up by the remainder of truncating division, as the shared rounding helper does.
      {"negative odd amount", {1020, 100}, {-5, 0}, {-48, 0}, {972, 100}},
      {"height only", {100, 333}, {0, 3}, {0, 10}, {100, 343}},
      {"huge values saturate", {max, max}, {max, 100}, {max - 1, max - 1}, {max, max}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewportSettings v;
    v.width = c.size.x;
    v.height = c.size.y;
    v.overscanPercent = c.percent;
    const auto result = computeOverscannedViewport(v);
    EXPECT_EQ(result.amount, c.amount);
    // The new size is the old one plus the amount, as in 1920 + 192 = 2112; a sum beyond the
    // 32-bit maximum is held at that maximum.
    EXPECT_EQ(result.size, c.overscanned);
  }
}

}  // namespace
}  // namespace pryden::shared
