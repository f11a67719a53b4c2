/*
 * Checks how the figures of a scene are added up and printed. ActiveSceneFigures goes into
 * SceneInformation::update, which fills the totals, and sceneInformationLines turns them into text
 * with grouped digits. SceneInformationRefresh sits in front of update and calls the figure source
 * only if the revision has changed.
 */
#include "app/windows/SceneInformation.h"

#include <gtest/gtest.h>

#include "app/windows/GroupedNumber.h"

namespace pryden {
namespace {

TEST(SceneInformationTest, NumbersAreGroupedByThreeWithCommas) {
  // The last row is the largest 64-bit value, the longest text the grouping has to produce.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {15000, "15,000"}, {123456789, "123,456,789"},
      {18446744073709551615ull, "18,446,744,073,709,551,615"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(formatGroupedNumber(value), text);
  }
}

TEST(SceneInformationTest, FiguresCountEachMeshOnceAndOverItsInstances) {
  SceneInformation info;
  ActiveSceneFigures scene;
  scene.sceneName = "100% anchor";
  scene.meshNameCount = 1;
  scene.lightNameCount = 2;
  scene.materialNameCount = 3;
  // The three numbers are instances, vertices and indices. Five instances print as 4, since the
  // mesh itself is not counted as one. The figures in brackets do use all five: 5 * 1,000 vertices
  // and 5 * 3,000 indices.
  scene.polygonObjects = {{5, 1000, 3000}};
  info.update(scene);

  const std::vector<std::string> expected = {"Scene Name: 100% anchor", "", "Lights: 2", "Meshes: 1", "Instances: 4",
                                             "Materials: 3", "", "Vertices: 1,000 ( 5,000 )",
                                             "Indices: 3,000 ( 15,000 )", "Triangles: 1,000 ( 5,000 )"};
  EXPECT_EQ(sceneInformationLines(info), expected);
}

// The scene is counted once per scene revision: frames of an unchanged scene do not walk its
// objects again, an applied change does, and the first frame always counts.
TEST(SceneInformationTest, RefreshCountsOnlyWhenTheSceneRevisionMoves) {
  SceneInformation info;
  SceneInformationRefresh refresh;
  ActiveSceneFigures scene;
  scene.meshNameCount = 1;
  scene.polygonObjects = {{1, 300, 0}};
  int counted = 0;
  // The source counts its own calls, which tells a skipped walk from one that happened to give
  // equal figures.
  const auto figures = [&] {
    ++counted;
    return std::optional<ActiveSceneFigures>(scene);
  };
  // Revision 0 must count on the first call, so a fresh refresh object may not treat 0 as already
  // seen.
  EXPECT_TRUE(refresh.refresh(info, 0, figures));
  EXPECT_FALSE(refresh.refresh(info, 0, figures));
  EXPECT_FALSE(refresh.refresh(info, 0, figures));
  EXPECT_EQ(counted, 1);
  EXPECT_EQ(info.vertices, 300u);

  // The scene changes but its revision does not, so the old 300 has to remain until revision 1
  // arrives.
  scene.polygonObjects = {{2, 600, 0}};
  EXPECT_FALSE(refresh.refresh(info, 0, figures));
  EXPECT_EQ(info.vertices, 300u) << "unchanged revision, figures as counted";
  EXPECT_TRUE(refresh.refresh(info, 1, figures));
  EXPECT_EQ(counted, 2);
  EXPECT_EQ(info.vertices, 600u);
  EXPECT_EQ(info.instancedVertices, 1200u);
  EXPECT_FALSE(refresh.refresh(info, 1, figures));
  EXPECT_EQ(counted, 2);
}

TEST(SceneInformationTest, AMeshWithoutIndicesCountsTrianglesFromVertices) {
  SceneInformation info;
  ActiveSceneFigures scene;
  scene.meshNameCount = 2;
  scene.polygonObjects = {{1, 300, 0}, {2, 30, 60}};
  info.update(scene);
  // Without indices the triangles are 300 / 3 = 100; the other mesh has 60 / 3 = 20. With two
  // instances of the latter, the instanced total is 100 + 2 * 20 = 140.
  EXPECT_EQ(info.triangles, 100u + 20u);
  EXPECT_EQ(info.indices, 60u);
  EXPECT_EQ(info.instancedTriangles, 100u + 40u);
  EXPECT_EQ(info.instances, 1u);
}

TEST(SceneInformationTest, NoActiveSceneKeepsTheLastFiguresAndRefreshesStartFromZero) {
  SceneInformation info;
  ActiveSceneFigures scene;
  scene.sceneName = "first";
  scene.meshNameCount = 1;
  scene.polygonObjects = {{1, 9, 9}};
  info.update(scene);
  info.update(std::nullopt);
  EXPECT_EQ(info.sceneName, "first");
  EXPECT_EQ(info.vertices, 9u);
  info.update(scene);
  EXPECT_EQ(info.vertices, 9u) << "a second refresh must not add to the first";
}

TEST(SceneInformationTest, CountsBeyondThirtyTwoBitsWrapInTheCountLinesOnly) {
  SceneInformation info;
  // Only the low 32 bits reach the count line, so 0x1'0000'0005 prints as 5. The vertex line keeps
  // all 64 bits.
  info.instances = 0x1'0000'0005ull;
  info.vertices = 5'000'000'000ull;
  const auto lines = sceneInformationLines(info);
  EXPECT_EQ(lines[4], "Instances: 5");
  EXPECT_EQ(lines[7], "Vertices: 5,000,000,000 ( 0 )");
}

}  // namespace
}  // namespace pryden
