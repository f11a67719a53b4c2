/*
 * Checks on the CPU how transparency shaders are specialised. One part covers the fixed table of
 * variants and the choice among them by projection, volumetrics and extinction. Another follows
 * light records: shadingPathsOf() turns a record into a mask of shader paths, and
 * lightPathExclusions() and transparencyFeatureName() turn such a mask into macros and a readable
 * name. The last test covers the debug colour sequence, whose state is shared by the whole
 * process.
 */
#include "renderer/passes/TransparencyVariants.h"

#include <cmath>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "renderer/lights/GpuLightData.h"
#include "renderer/lights/PrydenLightBuffer.h"

namespace pryden {
namespace {

// The seven variants in their order, each with exactly the definitions it adds to the three
// shadow features; only the extinction slot count has a value.
TEST(TransparencyVariantsTest, TableHoldsTheSevenVariantsWithTheirDefinitions) {
  // Every variant has to carry these three, so the table below lists only what each one adds.
  const std::set<std::string> shadow{"FEATURE_USE_SHADOW_MAP_PLANAR", "FEATURE_USE_SHADOW_MAP_ARRAY",
                                     "FEATURE_BIND_ALL_SHADOW_MAPS"};
  const struct {
    const char* name;
    std::set<std::string> extra;
  } expected[] = {
      {"No Clustering", {}},
      {"Perspective Clustering", {"USE_CLUSTERED_LIGHTS"}},
      {"Perspective Volumetrics", {"USE_CLUSTERED_LIGHTS", "FEATURE_VOLUMETRICS", "NUM_EXTINCTION_MAP_SLOTS"}},
      {"Perspective Volumetrics Only Extinction",
       {"USE_CLUSTERED_LIGHTS", "FEATURE_VOLUMETRICS", "ONLY_VOLUMETRIC_EXTINCTION", "NUM_EXTINCTION_MAP_SLOTS"}},
      {"Orthographic Clustering", {"ORTHOGRAPHIC_PROJECTION", "USE_CLUSTERED_LIGHTS"}},
      {"Orthographic Clustering with Volumetrics",
       {"USE_CLUSTERED_LIGHTS", "FEATURE_VOLUMETRICS", "ORTHOGRAPHIC_PROJECTION", "NUM_EXTINCTION_MAP_SLOTS"}},
      {"Orthographic Volumetrics Only Extinction",
       {"USE_CLUSTERED_LIGHTS", "FEATURE_VOLUMETRICS", "ORTHOGRAPHIC_PROJECTION", "ONLY_VOLUMETRIC_EXTINCTION",
        "NUM_EXTINCTION_MAP_SLOTS"}},
  };
  const auto& variants = transparencyVariants();
  // Stops here on a different count, because the loop indexes both tables in parallel.
  ASSERT_EQ(variants.size(), std::size(expected));
  for (std::size_t i = 0; i < variants.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(variants[i].name, expected[i].name);
    std::set<std::string> names = shadow;
    names.insert(expected[i].extra.begin(), expected[i].extra.end());
    // A map keeps one entry per name, so a definition listed twice makes it smaller than the list
    // it was built from.
    std::map<std::string, std::string> actual(variants[i].definitions.begin(), variants[i].definitions.end());
    EXPECT_EQ(actual.size(), variants[i].definitions.size()) << "a definition is listed twice";
    std::set<std::string> actualNames;
    for (const auto& [name, value] : actual) {
      actualNames.insert(name);
      EXPECT_EQ(value, name == "NUM_EXTINCTION_MAP_SLOTS" ? "1" : "") << name;
    }
    EXPECT_EQ(actualNames, names);
  }
}

// The paths a light record takes in a shader for every kind of light, and what a variant leaves out
// for a scene that lacks them.
TEST(TransparencyVariantsTest, VariantsLeaveOutTheLightPathsNoRecordTakes) {
  using Buffer = PrydenLightBuffer;
  // Types 0 and 3 take one shadow path each, chosen by isDualParaboloid, and type 3 adds the area
  // light path. Types 1 and 2 take none of these.
  const struct {
    std::int32_t type, isDualParaboloid;
    std::uint32_t paths;
  } records[] = {
      {0, 0, Buffer::kVirtualCubeShadowPath},
      {0, 1, Buffer::kParaboloidShadowPath},
      {1, 0, 0},
      {2, 0, 0},
      {3, 0, Buffer::kAreaLightPath | Buffer::kVirtualCubeShadowPath},
      {3, 1, Buffer::kAreaLightPath | Buffer::kParaboloidShadowPath},
  };
  for (const auto& r : records) {
    GpuLightData record;
    record.type = r.type;
    record.isDualParaboloid = r.isDualParaboloid;
    EXPECT_EQ(Buffer::shadingPathsOf(record), r.paths) << r.type << " " << r.isDualParaboloid;
  }
  // A shadowed record adds its sampler slot; one out of range reads slot 0.
  const auto slot = [](std::uint32_t i) { return 1u << (Buffer::kFirstShadowSlotBit + i); };
  for (const auto& [index, bit] : {std::pair{0, slot(0)}, std::pair{3, slot(3)}, std::pair{6, slot(6)},
                                   std::pair{7, slot(0)}, std::pair{-1, slot(0)}}) {
    GpuLightData record;
    // Type 1 has no path bit of its own, as the table above shows, so the mask consists of the
    // slot bit alone. The shadow type set next is what makes the slot count; the records above
    // leave it at its default.
    record.type = 1;
    record.shadowType = 7;
    record.shadowSamplerIndex = index;
    EXPECT_EQ(Buffer::shadingPathsOf(record), bit) << index;
  }
  const std::uint32_t everySlot = Buffer::kAllShadowSlots;
  // Each case gives the paths a scene uses and the macros and name that must follow. A path
  // missing from the mask yields a NO_ macro. The slot macros appear only when some slots are
  // unused: slots 2 and 5 give the mask 4 + 32 = 36 with 2, the lowest, as default, while no slot
  // at all gives 0 for both.
  const struct {
    std::uint32_t paths;
    std::map<std::string, std::string> left;
    const char* name;
  } cases[] = {
      {Buffer::kAllShadingPaths, {}, "Perspective Clustering"},
      {Buffer::kVirtualCubeShadowPath | everySlot,
       {{"NO_AREA_LIGHTS", ""}, {"NO_PARABOLOID_SHADOWS", ""}},
       "Perspective Clustering without area lights, paraboloid shadows"},
      {Buffer::kAreaLightPath | Buffer::kParaboloidShadowPath | everySlot,
       {{"NO_VIRTUAL_CUBE_SHADOWS", ""}},
       "Perspective Clustering without virtual-cube shadows"},
      // The slots a scene's shadows use, and the lowest of them read for any other index.
      {Buffer::kAreaLightPath | Buffer::kParaboloidShadowPath | Buffer::kVirtualCubeShadowPath | slot(2) | slot(5),
       {{"KALVO_SHADOW_SLOTS", "36"}, {"KALVO_DEFAULT_SHADOW_SLOT", "2"}},
       "Perspective Clustering (shadow slots 2, 5)"},
      {0,
       {{"NO_AREA_LIGHTS", ""},
        {"NO_PARABOLOID_SHADOWS", ""},
        {"NO_VIRTUAL_CUBE_SHADOWS", ""},
        {"KALVO_SHADOW_SLOTS", "0"},
        {"KALVO_DEFAULT_SHADOW_SLOT", "0"}},
       "Perspective Clustering without area lights, paraboloid shadows, virtual-cube shadows (no shadow slot)"},
  };
  for (const auto& c : cases) {
    const auto exclusions = lightPathExclusions(c.paths);
    const std::map<std::string, std::string> left(exclusions.begin(), exclusions.end());
    EXPECT_EQ(left, c.left) << c.paths;
    // The name is built from the same mask as the macros, so programs with different exclusions
    // can be told apart by name.
    EXPECT_EQ(transparencyFeatureName("Perspective Clustering", c.paths), c.name);
  }
}

// Runs through all eight combinations of the three flags. Extinction-only matters only together
// with volumetrics, so the eight cases lead to six names, and "No Clustering" is not among them.
TEST(TransparencyVariantsTest, SelectionFollowsProjectionVolumetricsAndExtinctionOnly) {
  const struct {
    bool orthographic, volumetrics, extinctionOnly;
    const char* name;
  } cases[] = {
      {false, false, false, "Perspective Clustering"},
      {false, false, true, "Perspective Clustering"},
      {false, true, false, "Perspective Volumetrics"},
      {false, true, true, "Perspective Volumetrics Only Extinction"},
      {true, false, false, "Orthographic Clustering"},
      {true, false, true, "Orthographic Clustering"},
      {true, true, false, "Orthographic Clustering with Volumetrics"},
      {true, true, true, "Orthographic Volumetrics Only Extinction"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(selectTransparencyVariant(c.orthographic, c.volumetrics, c.extinctionOnly), c.name)
        << c.orthographic << c.volumetrics << c.extinctionOnly;
  }
}

// The hue advances by the golden-ratio step modulo 1 and enters the cosines in radians.
TEST(TransparencyVariantsTest, DebugColoursStepTheHueByTheGoldenRatio) {
  auto& sequence = DebugColorSequence::instance();
  // The sequence is a process-wide singleton that may already have advanced, so the test starts
  // from its current hue instead of assuming 0.
  const float before = sequence.getHue();
  const glm::vec3 colour = sequence.next();
  // next() steps first and then returns the colour of the new hue; from 0.5 the step gives
  // 1.118034, which wraps to 0.118034.
  const float hue = std::fmod(before + 0.618034f, 1.0f);
  EXPECT_FLOAT_EQ(sequence.getHue(), hue);
  // (cos - 1) * 0.5 + 1 moves the cosine from -1..1 to 0..1, and 0.95 caps the brightness. Green
  // and blue use the same curve a third of a turn to either side.
  EXPECT_NEAR(colour.r, ((std::cos(hue) - 1.0f) * 0.5f + 1.0f) * 0.95f, 1e-6f);
  EXPECT_NEAR(colour.g, ((std::cos(hue - 2.09439f) - 1.0f) * 0.5f + 1.0f) * 0.95f, 1e-6f);
  EXPECT_NEAR(colour.b, ((std::cos(hue + 2.09439f) - 1.0f) * 0.5f + 1.0f) * 0.95f, 1e-6f);
  // Hue 0: red at full value, green and blue at cos(2 pi / 3) = -0.5.
  EXPECT_NEAR(sequence.colorOf(0.0f).r, 0.95f, 1e-6f);
  // (-0.5 - 1) * 0.5 + 1 = 0.25, times 0.95 is 0.2375. The offset 2.09439 falls slightly short of
  // 2 pi / 3 and shifts the result by about 2e-6, more than the 1e-6 allowed for red.
  EXPECT_NEAR(sequence.colorOf(0.0f).g, 0.2375f, 1e-5f);
  // Two steps add 1.236 in total, so the hue has wrapped at least once whatever its starting
  // point.
  sequence.next();
  EXPECT_LT(sequence.getHue(), 1.0f);
}

}  // namespace
}  // namespace pryden
