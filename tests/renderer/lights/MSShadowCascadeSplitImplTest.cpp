/*
 * Checks how a camera's depth range is cut into shadow cascades and how each slice becomes an
 * orthographic light projection. Each test takes the fixture's default input, changes the options
 * under test, runs computeCascades and reads partitions, light-space boxes and matrices back from
 * the same splitter. Results stay there until a later successful call replaces them, so tests
 * comparing two runs copy the first results out. Expected sizes come from sliceLength, which holds
 * only for the field of view and aspect ratio of makeCamera.
 */
#include "renderer/lights/MSShadowCascadeSplitImpl.h"

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

constexpr float kFov = 1.0471976f;  // 60 degrees
constexpr float kAspect = 1.5f;

quillo::cg::Camera makeCamera(const glm::mat4& view, float nearPlane, float farPlane) {
  quillo::cg::Camera camera(view);
  camera.applyPerspective(kFov, kAspect, nearPlane, farPlane);
  return camera;
}

// The slice diagonal of the test camera's frustum out to depth d: the larger of the cross-section
// diagonal and the eye-to-corner distance.
float sliceLength(float d) {
  // Here ty = 0.577 and tx = 0.866, so the cross-section diagonal is 2.08 d and the eye-to-corner
  // distance 1.44 d; the diagonal wins. Both grow linearly with d, and neither depends on where
  // the camera looks.
  const float ty = std::tan(kFov * 0.5f);
  const float tx = ty * kAspect;
  return std::max(2.0f * d * std::sqrt(tx * tx + ty * ty), d * std::sqrt(1.0f + tx * tx + ty * ty));
}

class MSShadowCascadeSplitImplTest : public ::testing::Test {
protected:
  CascadeSplitInput input() const {
    CascadeSplitInput in;
    in.objectBounds = quillo::cg::BoundingBox(glm::vec3(-10.0f, -1.0f, -10.0f), glm::vec3(10.0f, 5.0f, 10.0f));
    in.lightView = glm::lookAt(glm::vec3(20.0f, 40.0f, 10.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    in.logSplitWeight = 0.7f;
    in.cascadeCount = 4;
    in.resolution = 1024;
    return in;
  }

  quillo::cg::Camera camera() const {
    return makeCamera(glm::lookAt(glm::vec3(0.0f, 2.0f, 15.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f)),
                      0.5f, 200.0f);
  }

  MSShadowCascadeSplitImpl split;
};

TEST_F(MSShadowCascadeSplitImplTest, PracticalSplitPartitions) {
  // With near 1 and far 1000, three logarithmic cuts lie at 1000^(i/3) = 10, 100, 1000, and
  // uniform ones at 1 + 999 i/3 = 334, 667, 1000. A weight of 1 selects the first, 0 the second.
  const struct {
    const char* name;
    float lambda;
    float partitions[3];
  } cases[] = {{"logarithmic", 1.0f, {10.0f, 100.0f, 1000.0f}}, {"uniform", 0.0f, {334.0f, 667.0f, 1000.0f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CascadeSplitInput in = input();
    in.logSplitWeight = c.lambda;
    in.cascadeCount = 3;
    in.shrinksToWorld = false;
    ASSERT_TRUE(split.computeCascades(in, makeCamera(glm::mat4(1.0f), 1.0f, 1000.0f)));
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(split.getPartition(i), c.partitions[i], 1e-3f * c.partitions[i]);
      // The far distance is the partition in thousandths of the range f - n = 999: partition 10
      // gives 9.99.
      EXPECT_NEAR(split.getFarSplitDistance(i), c.partitions[i] * 0.001f * 999.0f, 1e-3f * c.partitions[i]);
    }
    EXPECT_FLOAT_EQ(split.getWorldSizeMultiple(), 1.0f);
  }
}

TEST_F(MSShadowCascadeSplitImplTest, ShrinkToWorldUsesWholeSceneDiagonals) {
  CascadeSplitInput in = input();
  in.objectBounds = quillo::cg::BoundingBox(glm::vec3(-1.0f), glm::vec3(1.0f));
  in.cascadeCount = 2;
  // On the box's diagonal, 2.5 diagonals from the farthest corner (1, 1, 1).
  const glm::vec3 eye(-4.0f);
  // The box edge is 2, so the diagonal is about 3.46. The 2.5 diagonals to the farthest corner are
  // rounded up to a multiple of 3, a range of about 10.39.
  const float diagonal = 2.0f * std::sqrt(3.0f);
  ASSERT_TRUE(split.computeCascades(in, makeCamera(glm::lookAt(eye, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f)),
                                                   0.5f, 1000.0f)));
  EXPECT_FLOAT_EQ(split.getWorldSizeMultiple(), 3.0f);
  EXPECT_FLOAT_EQ(split.getPartition(1), 1000.0f);
  // The last cascade ends at f - n = 3 diagonals.
  EXPECT_NEAR(split.getFarSplitDistance(1), 3.0f * diagonal, 1e-4f);
}

TEST_F(MSShadowCascadeSplitImplTest, SceneBoxWithoutSizeKeepsTheCameraRange) {
  CascadeSplitInput in = input();
  // Both corners coincide, so the diagonal is zero and cannot serve as a unit for the range; the
  // single cascade then ends at f - n = 50 - 1.
  in.objectBounds = quillo::cg::BoundingBox(glm::vec3(2.0f), glm::vec3(2.0f));
  in.cascadeCount = 1;
  ASSERT_TRUE(split.computeCascades(in, makeCamera(glm::mat4(1.0f), 1.0f, 50.0f)));
  EXPECT_FLOAT_EQ(split.getWorldSizeMultiple(), 1.0f);
  EXPECT_NEAR(split.getFarSplitDistance(0), 49.0f, 1e-4f);
}

TEST_F(MSShadowCascadeSplitImplTest, CascadeSizeDoesNotDependOnCameraOrientation) {
  CascadeSplitInput in = input();
  const glm::vec3 eye(3.0f, 2.0f, 12.0f);
  // No direction is parallel to the up vector, which lookAt could not turn into a view matrix.
  const glm::vec3 directions[] = {{0.0f, 0.0f, -1.0f}, {1.0f, -0.3f, 0.2f}, {-0.5f, 0.8f, 0.1f}, {0.2f, -0.9f, -0.4f}};
  for (const bool snaps : {false, true}) {
    in.snapsTexels = snaps;
    for (const glm::vec3& direction : directions) {
      SCOPED_TRACE(testing::Message() << "snapping " << snaps << ", direction " << direction.x << " " << direction.y
                                      << " " << direction.z);
      const glm::mat4 view = glm::lookAt(eye, eye + direction, glm::vec3(0.0f, 1.0f, 0.0f));
      ASSERT_TRUE(split.computeCascades(in, makeCamera(view, 0.5f, 200.0f)));
      for (int i = 0; i < in.cascadeCount; ++i) {
        const float expected = sliceLength(split.getFarSplitDistance(i));
        const glm::vec3 size = split.getLightSpaceBox(i).max - split.getLightSpaceBox(i).min;
        // Snapping moves each side to a texel boundary on its own, so the size may change by a texel.
        const float tolerance = snaps ? expected / in.resolution * 1.01f : expected * 1e-5f;
        EXPECT_NEAR(size.x, expected, tolerance) << "cascade " << i;
        EXPECT_NEAR(size.y, expected, tolerance) << "cascade " << i;
      }
    }
  }
}

TEST_F(MSShadowCascadeSplitImplTest, SubTexelCameraMoveLeavesSnappedProjectionUnchanged) {
  CascadeSplitInput in = input();
  const quillo::cg::Camera base = camera();
  // The rows of the light view's rotation are the light's axes in world space; the transpose makes
  // row 0 readable as a column.
  const glm::vec3 lightX = glm::transpose(glm::mat3(in.lightView))[0];
  auto moved = [&](float distance) {
    // Translating by -distance before the view transform moves the eye by +distance along lightX
    // and keeps its orientation.
    return makeCamera(base.getViewMatrix() * glm::translate(glm::mat4(1.0f), -distance * lightX), 0.5f, 200.0f);
  };

  // The largest move along light-space x that crosses no texel boundary of any cascade.
  in.snapsTexels = false;
  // Unsnapped boxes are needed here, as snapped ones sit on texel boundaries already.
  ASSERT_TRUE(split.computeCascades(in, base));
  float room = std::numeric_limits<float>::max();
  float smallestTexel = std::numeric_limits<float>::max();
  for (int i = 0; i < in.cascadeCount; ++i) {
    const float texel = sliceLength(split.getFarSplitDistance(i)) / in.resolution;
    const float position = split.getLightSpaceBox(i).min.x / texel;
    // At position 12.3, 0.7 of a texel is left before the next boundary. The left side is enough
    // to look at, since the box is resolution texels wide and its right side has the same
    // fraction. The cascade with the least room limits the move.
    room = std::min(room, (1.0f - (position - std::floor(position))) * texel);
    smallestTexel = std::min(smallestTexel, texel);
  }
  const float move = 0.5f * room;
  ASSERT_GT(move, 0.0f);
  ASSERT_TRUE(split.computeCascades(in, moved(move)));
  // Copied before the next run overwrites it. If the move left even the unsnapped projection
  // unchanged, the equality tested further down would prove nothing.
  const glm::mat4 unsnappedMoved = split.getProjectionMatrix(0);
  ASSERT_TRUE(split.computeCascades(in, base));
  EXPECT_NE(unsnappedMoved, split.getProjectionMatrix(0)) << "without snapping the move shows";

  in.snapsTexels = true;
  ASSERT_TRUE(split.computeCascades(in, base));
  std::array<glm::mat4, 4> before;
  for (int i = 0; i < 4; ++i) {
    before[i] = split.getProjectionMatrix(i);
  }
  ASSERT_TRUE(split.computeCascades(in, moved(move)));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(split.getProjectionMatrix(i), before[i]) << "cascade " << i;
  }

  // A longer move shifts each rectangle by whole texels.
  ASSERT_TRUE(split.computeCascades(in, moved(3.3f * smallestTexel)));
  for (int i = 0; i < 4; ++i) {
    const float texel = sliceLength(split.getFarSplitDistance(i)) / in.resolution;
    const glm::mat4& p = split.getProjectionMatrix(i);
    // Solves p[0][0] x + p[3][0] = -1 for the left edge: with edges 2 and 6 the entries are 0.5
    // and -2, giving (-1 + 2) / 0.5 = 2.
    const float left = (-1.0f - p[3][0]) / p[0][0];
    const float leftBefore = (-1.0f - before[i][3][0]) / before[i][0][0];
    const float texels = (left - leftBefore) / texel;
    EXPECT_NEAR(texels, std::round(texels), 0.01f) << "cascade " << i;
  }
}

TEST_F(MSShadowCascadeSplitImplTest, NearAndFarComeFromTheSceneBox) {
  CascadeSplitInput in = input();
  // Looking straight down from y = 100: light-space z = y - 100, the box spans y = -1 to 5.
  in.lightView = glm::lookAt(glm::vec3(0.0f, 100.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
  ASSERT_TRUE(split.computeCascades(in, camera()));
  for (int i = 0; i < in.cascadeCount; ++i) {
    SCOPED_TRACE(i);
    const quillo::cg::BoundingBox& box = split.getLightSpaceBox(i);
    // The light looks along -z, and the box stores positive distances: the top y = 5 is 95 away,
    // the bottom y = -1 is 101. One unit of margin on both sides gives 94 to 102.
    EXPECT_NEAR(box.min.z, 95.0f - 1.0f, 1e-3f);
    EXPECT_NEAR(box.max.z, 101.0f + 1.0f, 1e-3f);
    EXPECT_NEAR(split.getDepthExtent(i), 8.0f, 1e-3f);
    EXPECT_EQ(split.getViewMatrix(i), in.lightView);
    const glm::mat4& p = split.getProjectionMatrix(i);
    // An orthographic projection has -2 / (f - n) = -0.25 and -(f + n) / (f - n) = -24.5 here.
    EXPECT_NEAR(p[2][2], -2.0f / 8.0f, 1e-6f);
    EXPECT_NEAR(p[3][2], -(102.0f + 94.0f) / 8.0f, 1e-4f);
    EXPECT_NEAR(p[0][0], 2.0f / (box.max.x - box.min.x), 1e-6f);
  }
}

TEST_F(MSShadowCascadeSplitImplTest, CustomRangeSetsEveryFarPlane) {
  CascadeSplitInput in = input();
  ASSERT_TRUE(split.computeCascades(in, camera()));
  std::array<float, 4> automaticNear;
  for (int i = 0; i < 4; ++i) {
    automaticNear[i] = split.getLightSpaceBox(i).min.z;
  }
  in.isAutomaticShadowRange = false;
  in.customShadowRange = 123.0f;
  ASSERT_TRUE(split.computeCascades(in, camera()));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The custom range replaces the far plane exactly, without the margin of the automatic one,
    // while the near plane still comes from the scene.
    EXPECT_EQ(split.getLightSpaceBox(i).max.z, 123.0f);
    EXPECT_EQ(split.getLightSpaceBox(i).min.z, automaticNear[i]);
    EXPECT_FLOAT_EQ(split.getDepthExtent(i), std::abs(123.0f - automaticNear[i]));
    EXPECT_FLOAT_EQ(split.getProjectionMatrix(i)[2][2], -2.0f / (123.0f - automaticNear[i]));
  }
}

TEST_F(MSShadowCascadeSplitImplTest, CascadeMissingTheSceneIsDegenerate) {
  CascadeSplitInput in = input();
  in.shrinksToWorld = false;
  in.cascadeCount = 1;
  in.objectBounds = quillo::cg::BoundingBox(glm::vec3(1000.0f), glm::vec3(1001.0f));
  ASSERT_TRUE(split.computeCascades(in, makeCamera(glm::mat4(1.0f), 0.5f, 10.0f)));
  // No part of the scene box lies in the slice, so near and far are left inverted, with min.z
  // above max.z. The call still returns true; the inverted order is what marks such a cascade.
  EXPECT_EQ(split.getLightSpaceBox(0).min.z, std::numeric_limits<float>::max());
  EXPECT_EQ(split.getLightSpaceBox(0).max.z, -std::numeric_limits<float>::max());

  // A default-constructed box gives no size to measure by, so the multiple is 1 even though
  // shrinking is on.
  in.objectBounds = quillo::cg::BoundingBox();
  in.shrinksToWorld = true;
  ASSERT_TRUE(split.computeCascades(in, makeCamera(glm::mat4(1.0f), 0.5f, 10.0f)));
  EXPECT_EQ(split.getLightSpaceBox(0).min.z, std::numeric_limits<float>::max());
  EXPECT_FLOAT_EQ(split.getWorldSizeMultiple(), 1.0f);
}

TEST_F(MSShadowCascadeSplitImplTest, RefusesUnsplittableInput) {
  kalvo::test::LogCapture log;
  CascadeSplitInput in = input();
  ASSERT_TRUE(split.computeCascades(in, camera()));
  const glm::mat4 before = split.getProjectionMatrix(0);

  EXPECT_FALSE(split.computeCascades(in, makeCamera(glm::mat4(1.0f), 0.0f, 100.0f)));
  EXPECT_TRUE(log.contains("[CascadeSplit] The view camera's near plane must lie in front of the eye: 0"));

  CascadeSplitInput unshrunk = in;
  unshrunk.shrinksToWorld = false;
  EXPECT_FALSE(split.computeCascades(unshrunk, makeCamera(glm::mat4(1.0f), 10.0f, 10.0f)));
  EXPECT_TRUE(log.contains("[CascadeSplit] The view camera's far plane must lie beyond its near plane: near 10, far 10"));

  in.resolution = 0;
  EXPECT_FALSE(split.computeCascades(in, camera()));
  EXPECT_TRUE(log.contains("[CascadeSplit] The shadow map has no texels: resolution 0"));
  // Checked after all three refusals: none of them may touch the earlier results.
  EXPECT_EQ(split.getProjectionMatrix(0), before);
}

TEST_F(MSShadowCascadeSplitImplTest, CascadeCountIsCutToTheTables) {
  kalvo::test::LogCapture log;
  CascadeSplitInput in = input();
  in.cascadeCount = 9;
  ASSERT_TRUE(split.computeCascades(in, camera()));
  EXPECT_TRUE(log.contains("[CascadeSplit] Cascade count 9 outside 1 to 8, using 8"));
  // The camera's far plane is 200, yet the last partition reads 1000: partitions are thousandths
  // of the range, not depths.
  EXPECT_FLOAT_EQ(split.getPartition(7), 1000.0f);

  // Entries beyond the count keep their values.
  in.cascadeCount = 2;
  // Only the first cascadeCount entries are rewritten, so a reader must stop at the count or gets
  // matrices of an older run.
  const glm::mat4 eighth = split.getProjectionMatrix(7);
  ASSERT_TRUE(split.computeCascades(in, camera()));
  EXPECT_EQ(split.getProjectionMatrix(7), eighth);
  EXPECT_FLOAT_EQ(split.getPartition(1), 1000.0f);
}

}  // namespace
}  // namespace pryden
