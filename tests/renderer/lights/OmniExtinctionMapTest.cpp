#include "renderer/lights/OmniExtinctionMap.h"

#include <gtest/gtest.h>

namespace pryden {
namespace {

VolumetricsDispatchSettings requested(std::array<std::uint32_t, 3> groups, std::uint32_t threads) {
  VolumetricsDispatchSettings settings;
  settings.requestedGroups = groups;
  settings.requestedThreadsPerDimension = threads;
  return settings;
}

TEST(OmniExtinctionMapTest, FaceRecordsRun32ThreadsOnTheFacePlane) {
  struct Case {
    const char* name;
    VolumetricsDispatchSettings map;
    std::array<std::array<std::uint32_t, 3>, 3> groups;  // per face axis
  };
  const Case cases[] = {
      {"defaults (128 x 128 x 256)", requested({16, 16, 32}, 8), {{{1, 5, 9}, {5, 1, 9}, {5, 5, 1}}}},
      // One group more than the quotient even when it is exact: an axis of 32 cells takes two.
      {"an axis of exactly 32 cells", requested({4, 16, 32}, 8), {{{1, 5, 9}, {2, 1, 9}, {2, 5, 1}}}},
      {"a small map", requested({1, 1, 1}, 4), {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t axis = 0; axis < 3; ++axis) {
      SCOPED_TRACE(axis);
      const VolumetricsDispatchSettings record = OmniExtinctionMap::faceRecord(c.map, axis);
      EXPECT_EQ(record.threadsPerDimension, 32u);
      EXPECT_EQ(record.dispatchGroups, c.groups[axis]);
    }
  }
}

TEST(OmniExtinctionMapTest, FaceOriginsAndOddSizeOffsets) {
  const glm::uvec3 size(8, 5, 16);
  EXPECT_EQ(OmniExtinctionMap::faceOrigin(size, {-1, 0, 0}), glm::uvec3(0, 0, 0));
  EXPECT_EQ(OmniExtinctionMap::faceOrigin(size, {1, 0, 0}), glm::uvec3(7, 0, 0));
  EXPECT_EQ(OmniExtinctionMap::faceOrigin(size, {0, 1, 0}), glm::uvec3(0, 4, 0));
  EXPECT_EQ(OmniExtinctionMap::faceOrigin(size, {0, 0, 1}), glm::uvec3(0, 0, 15));
  EXPECT_EQ(OmniExtinctionMap::oddSizeOffset(size), glm::vec3(0.0f, 0.5f, 0.0f));
}

TEST(OmniExtinctionMapTest, DebugRayVisitsEveryCellItCrossesInOrder) {
  // From the centre of a 4^3 grid to the centre of a corner cell: a diagonal crossing.
  const OmniExtinctionMap::Traversal walk = OmniExtinctionMap::traverse(glm::vec3(2.0f), glm::ivec3(3, 3, 3));
  ASSERT_FALSE(walk.cells.empty());
  EXPECT_EQ(walk.cells.front(), glm::ivec3(2, 2, 2));
  EXPECT_EQ(walk.cells.back(), glm::ivec3(3, 3, 3));
  for (std::size_t i = 1; i < walk.cells.size(); ++i) {
    const glm::ivec3 step = walk.cells[i] - walk.cells[i - 1];
    EXPECT_EQ(std::abs(step.x) + std::abs(step.y) + std::abs(step.z), 1) << "one face at a time";
  }
  // Along one axis: one cell per step, every boundary a sample point.
  const OmniExtinctionMap::Traversal straight = OmniExtinctionMap::traverse(glm::vec3(0.5f, 0.5f, 0.5f), {3, 0, 0});
  EXPECT_EQ(straight.cells, (std::vector<glm::ivec3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ(straight.points.size(), 4u);
}

}  // namespace
}  // namespace pryden
