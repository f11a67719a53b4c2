/*
 * Checks the parts of the dual paraboloid shadow map that work on a freshly constructed object
 * without a GL context: hemisphere signs, culling of boxes against one plane, and the values
 * reported before anything is rendered.
 */
#include "renderer/lights/DualParaboloidShadowmap.h"

#include <gtest/gtest.h>

namespace pryden {
namespace {

TEST(DualParaboloidShadowmapTest, HemisphereDirections) {
  // With two hemispheres, indices 0 and 1 give opposite signs; with a single one, index 0 gives -1
  // instead of +1.
  EXPECT_EQ(DualParaboloidShadowmap::hemisphereDirection(0, 2), 1.0f);
  EXPECT_EQ(DualParaboloidShadowmap::hemisphereDirection(1, 2), -1.0f);
  EXPECT_EQ(DualParaboloidShadowmap::hemisphereDirection(0, 1), -1.0f);
}

TEST(DualParaboloidShadowmapTest, PlaneCullingKeepsBoxesReachingThePositiveSide) {
  DualParaboloidShadowmap map;
  // The plane z = 2 facing +z.
  map.setCullingPlane(glm::vec4(0, 0, 1, -2));
  struct Case {
    glm::vec3 min;
    glm::vec3 max;
    bool isVisible;
  };
  // The plane value of a point is z - 2, and a box is kept when its largest value is at least 0. A
  // top of 2 gives exactly 0 and stays; 1.99 gives -0.01 and is culled.
  const Case cases[] = {
      {{-1, -1, 3}, {1, 1, 4}, true},         // wholly in front
      {{-1, -1, 1}, {1, 1, 3}, true},         // straddling
      {{-1, -1, 0}, {1, 1, 2}, true},         // touching
      {{-1, -1, -5}, {1, 1, 1.99f}, false},  // wholly behind
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.isVisible(quillo::cg::BoundingBox(c.min, c.max)), c.isVisible) << c.max.z;
  }
  // A tilted plane: the box's reach is the projection of its half extent on the normal.
  map.setCullingPlane(glm::vec4(glm::normalize(glm::vec3(1, 1, 0)), 0.0f));
  // The centre at (-0.9, -0.9) lies 1.27 behind the plane and the reach is 1.41, so the box
  // crosses it. In the next line the centre lies 1.56 behind and the same reach falls short.
  EXPECT_TRUE(map.isVisible(quillo::cg::BoundingBox(glm::vec3(-1.9f, -1.9f, 0), glm::vec3(0.1f, 0.1f, 1))));
  EXPECT_FALSE(map.isVisible(quillo::cg::BoundingBox(glm::vec3(-2.1f, -2.1f, 0), glm::vec3(-0.1f, -0.1f, 1))));
  // toggleCulling() returns the new state. With culling off, a box far behind the plane counts as
  // visible.
  EXPECT_FALSE(map.toggleCulling());
  EXPECT_TRUE(map.isVisible(quillo::cg::BoundingBox(glm::vec3(-9), glm::vec3(-8))));
}

TEST(DualParaboloidShadowmapTest, StatisticsAlwaysListBothHemispheres) {
  const DualParaboloidShadowmap map;
  const std::vector<ShadowStatisticsEntry> entries = map.getStatistics();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "Front (-Z) -> Rendered: 0 Culled: 0");
  EXPECT_EQ(entries[0].color, IShadowmap::kDebugColors[0]);
  EXPECT_EQ(entries[1].text, "Back  (+Z) -> Rendered: 0 Culled: 0");
  EXPECT_EQ(entries[1].color, IShadowmap::kDebugColors[1]);
  EXPECT_EQ(map.isDualParaboloid(), 1);
  EXPECT_FALSE(map.isCascaded());
  EXPECT_EQ(map.getLightingMode(), 0);
  EXPECT_TRUE(map.needsUpdate());
  EXPECT_EQ(map.getResolution(), 0);
  EXPECT_EQ(map.getTexture(), nullptr);
  EXPECT_EQ(map.getBufferSlot(), 0);
}

}  // namespace
}  // namespace pryden
