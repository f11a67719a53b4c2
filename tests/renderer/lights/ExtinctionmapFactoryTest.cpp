/*
 * Covers the two ways the extinction-map factory ends in a null map here: its own choice by light
 * type, which also logs a warning, and a replacement function, which stays in force until the test
 * puts the previous one back.
 */
#include "renderer/lights/ExtinctionmapFactory.h"

#include <gtest/gtest.h>

#include "detail/LightFixtures.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

TEST(ExtinctionmapFactoryTest, AreaAndUnknownLightsGetNoMapWithAWarning) {
  for (const std::int32_t type : {3, 7, -1}) {
    SCOPED_TRACE(type);
    kalvo::test::LogCapture log;
    test::FakeLightComponent light(type);
    light.light.volumetrics.extinctionEnabled = true;
    EXPECT_EQ(ExtinctionmapFactory::create(light), nullptr);
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                             "Extinctionmaps for light-type " + std::to_string(type) + " not yet supported!"))
        << log.text();
  }
}

TEST(ExtinctionmapFactoryTest, ARegisteredFunctionReplacesTheBuiltInKinds) {
  int calls = 0;
  auto previous = ExtinctionmapFactory::setCreateFunction([&calls](const ILightComponent&) {
    ++calls;
    return std::unique_ptr<IExtinctionmap>();
  });
  test::FakeLightComponent light(3);
  kalvo::test::LogCapture log;
  // Null is also what the replacement returns, so only the call count and the absent warning tell
  // the two paths apart.
  EXPECT_EQ(ExtinctionmapFactory::create(light), nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(log.contains("not yet supported")) << log.text();
  // The lambda refers to the local counter, so it must be taken out before the test returns.
  ExtinctionmapFactory::setCreateFunction(previous);
}

}  // namespace
}  // namespace pryden
