/*
 * Pins the sampler table against a second copy kept here, row by row and field by field. The rows
 * go through both ways of reaching a definition, the ordered list and the lookup by name, and
 * these must lead to the same object. Further tests hold some named accessors to that same
 * identity and check which fields the nearest-filter form of a sampler leaves alone.
 */
#include "renderer/constants/SamplerDefinitions.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace pryden::samplers {
namespace {

using quillo::gl::SamplerStateDesc;

// One expected definition, filled by position, so a new field has to be added to every row in the
// same place. A single wrap value stands for all three axes.
struct Row {
  const char* name;
  GLint wrap;
  GLint minFilter;
  GLint magFilter;
  bool anisotropic;
  GLint compareFunc;  // 0: no comparison
  bool hasBorder;
  // Compared even where hasBorder is false, so those rows must still carry the alpha that the
  // definition holds, here 0.
  float borderAlpha;
};

// The definitions as the renderer's passes rely on them.
const Row kRows[] = {
    {"BrdfLutSampler", GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, false, 0, false, 0},
    {"PrefEnvironmentSampler", GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false, 0, false, 0},
    {"PointBasedShadowmapCompareSampler", GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, false, GL_LESS, true, 1},
    {"PointBasedShadowmapDepthSampler", GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, false, 0, true, 1},
    {"DirectionalShadowmapCompareSampler", GL_CLAMP_TO_BORDER, GL_LINEAR, GL_LINEAR, false, GL_LESS, true, 0},
    {"DirectionalShadowmapDepthSampler", GL_CLAMP_TO_BORDER, GL_LINEAR, GL_LINEAR, false, 0, true, 0},
    {"LTC_Sampler", GL_CLAMP_TO_EDGE, GL_NEAREST, GL_LINEAR, false, 0, false, 0},
    {"Media_Sampler", GL_CLAMP_TO_EDGE, GL_NEAREST, GL_LINEAR, false, 0, false, 0},
    {"ClampToBorderLinearSampler", GL_CLAMP_TO_BORDER, GL_LINEAR, GL_LINEAR, false, 0, true, 0},
    {"ClampToEdgeAnisotropySampler", GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true, 0, false, 0},
    {"ClampToEdgeLinearSampler", GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, false, 0, false, 0},
    {"ClampToEdgeNearestPointSampler", GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST, false, 0, false, 0},
    {"ClampToEdgeTrilinearSampler", GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false, 0, false, 0},
    {"MirrorRepeatTrilinearSampler", GL_MIRRORED_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false, 0, false, 0},
    {"RepeatTrilinearSampler", GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false, 0, false, 0},
};

// Order counts: row i must be entry i of the list. The size is asserted first so that indexing the
// list by row stays in range.
TEST(SamplerDefinitionsTest, EveryDefinitionHasItsFields) {
  ASSERT_EQ(allSamplerDefinitions().size(), std::size(kRows));
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    SCOPED_TRACE(row.name);
    const SamplerStateDesc* desc = findSamplerDefinition(row.name);
    ASSERT_NE(desc, nullptr);
    // Compares addresses, so a lookup that returned an equal copy would fail.
    EXPECT_EQ(desc, allSamplerDefinitions()[i]);
    EXPECT_EQ(desc->name, row.name);
    EXPECT_EQ(desc->wrapS, row.wrap);
    EXPECT_EQ(desc->wrapT, row.wrap);
    EXPECT_EQ(desc->wrapR, row.wrap);
    EXPECT_EQ(desc->minFilter, row.minFilter);
    EXPECT_EQ(desc->magFilter, row.magFilter);
    EXPECT_EQ(desc->anisotropic, row.anisotropic);
    // GL_LESS is not 0, so its rows expect compare to be true; a 0 row expects false and a stored
    // function of 0.
    EXPECT_EQ(desc->compare, row.compareFunc != 0);
    EXPECT_EQ(desc->compareFunc, row.compareFunc);
    EXPECT_EQ(desc->useBorderColor, row.hasBorder);
    const std::array<float, 4> border{0.0f, 0.0f, 0.0f, row.borderAlpha};
    EXPECT_EQ(desc->borderColor, border);
  }
}

TEST(SamplerDefinitionsTest, NamedAccessorsAndLookups) {
  EXPECT_EQ(&brdfLutSampler(), findSamplerDefinition("BrdfLutSampler"));
  EXPECT_EQ(&ltcSampler(), findSamplerDefinition("LTC_Sampler"));
  EXPECT_EQ(&repeatTrilinearSampler(), allSamplerDefinitions().back());
  // The lookup is case-sensitive, and an unknown or empty name gives null.
  EXPECT_EQ(findSamplerDefinition("brdflutsampler"), nullptr);
  EXPECT_EQ(findSamplerDefinition(""), nullptr);
}

// Starts from a sampler with comparison and a border, so losing either in the nearest form would
// show.
TEST(SamplerDefinitionsTest, NearestFormChangesOnlyTheFilters) {
  const SamplerStateDesc& linear = pointBasedShadowmapCompareSampler();
  const SamplerStateDesc nearest = nearestForm(linear);
  EXPECT_EQ(nearest.name, linear.name);
  EXPECT_EQ(nearest.minFilter, GL_NEAREST);
  EXPECT_EQ(nearest.magFilter, GL_NEAREST);
  EXPECT_EQ(nearest.wrapS, linear.wrapS);
  EXPECT_EQ(nearest.compare, linear.compare);
  EXPECT_EQ(nearest.compareFunc, linear.compareFunc);
  EXPECT_EQ(nearest.borderColor, linear.borderColor);
}

}  // namespace
}  // namespace pryden::samplers
