#include "renderer/common/SpecularDistribution.h"

#include <string>

#include <gtest/gtest.h>

#include "settings/RenderDebugSettings.h"
#include "settings/SettingsRegistry.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

int countOf(const kalvo::test::LogCapture& log, const std::string& fragment) {
  int count = 0;
  for (const auto& message : log.messages()) {
    count += message.text.find(fragment) != std::string::npos ? 1 : 0;
  }
  return count;
}

// The developer setting picks the shaders' distribution: 0 Beckmann (said once to shade the direct
// light only), 1 GGX, and any other value GGX with one warning naming it; without the setting, GGX.
TEST(SpecularDistributionTest, TheDeveloperSettingPicksTheDistribution) {
  auto& registry = SettingsRegistry::instance();
  registry.reset();
  EXPECT_EQ(specularDistribution(), SpecularDistribution::Ggx) << "without the setting";
  registry.registerSettings<SettingsKey::RenderDebugSettings>();
  auto debug = registry.get<RenderDebugSettings>();
  EXPECT_EQ(debug->specularDistribution, 1) << "GGX by default";
  kalvo::test::LogCapture log;
  debug->specularDistribution = 0;
  EXPECT_EQ(specularDistribution(), SpecularDistribution::Beckmann);
  EXPECT_EQ(specularDistribution(), SpecularDistribution::Beckmann);
  EXPECT_EQ(countOf(log, "Beckmann shades the direct light only"), 1) << log.text();
  debug->specularDistribution = 7;
  EXPECT_EQ(specularDistribution(), SpecularDistribution::Ggx);
  EXPECT_EQ(specularDistribution(), SpecularDistribution::Ggx);
  EXPECT_EQ(countOf(log, "specular distribution 7 is neither"), 1) << log.text();
  debug->specularDistribution = 1;
  EXPECT_EQ(specularDistribution(), SpecularDistribution::Ggx);
  registry.reset();
}

}  // namespace
}  // namespace pryden
