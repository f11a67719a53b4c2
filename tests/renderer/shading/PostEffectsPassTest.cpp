/*
 * Checks, without a GL context, how computeClip turns a visible rectangle into a scale and an
 * offset, and which rectangles it refuses by returning no value.
 */
#include "renderer/shading/PostEffectsPass.h"

#include <limits>

#include <gtest/gtest.h>

namespace pryden {
namespace {

TEST(PostEffectsPassTest, ClipMapsTheVisibleRectangleOntoTheOutput) {
  struct Case {
    const char* name;
    OverscanRect rect;
    bool hasClip;
    glm::vec2 scale;
    glm::vec2 offset;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The scale is 1 / size and the offset is -origin * scale: for "offset corner" 1 / 0.25 = 4 and
  // -0.5 * 4 = -2. The last case has a valid size and a NaN origin, so checking the size alone
  // would not catch it.
  for (const Case& c : {Case{"centred 80 %", {true, 0.1f, 0.1f, 0.8f, 0.8f}, true, {1.25f, 1.25f}, {-0.125f, -0.125f}},
                        Case{"whole", {true, 0.0f, 0.0f, 1.0f, 1.0f}, true, {1.0f, 1.0f}, {0.0f, 0.0f}},
                        Case{"offset corner", {true, 0.5f, 0.0f, 0.25f, 0.5f}, true, {4.0f, 2.0f}, {-2.0f, 0.0f}},
                        Case{"zero width", {true, 0.1f, 0.1f, 0.0f, 0.8f}, false, {}, {}},
                        Case{"zero height", {true, 0.1f, 0.1f, 0.8f, 0.0f}, false, {}, {}},
                        Case{"negative width", {true, 0.1f, 0.1f, -0.5f, 0.8f}, false, {}, {}},
                        Case{"not a number", {true, nan, 0.1f, 0.5f, 0.8f}, false, {}, {}}}) {
    SCOPED_TRACE(c.name);
    const auto clip = PostEffectsPass::computeClip(c.rect);
    ASSERT_EQ(clip.has_value(), c.hasClip);
    // A refused rectangle has no clip to compare; its empty scale and offset only fill the table.
    if (clip) {
      EXPECT_FLOAT_EQ(clip->scale.x, c.scale.x);
      EXPECT_FLOAT_EQ(clip->scale.y, c.scale.y);
      EXPECT_FLOAT_EQ(clip->offset.x, c.offset.x);
      EXPECT_FLOAT_EQ(clip->offset.y, c.offset.y);
    }
  }
}

}  // namespace
}  // namespace pryden
