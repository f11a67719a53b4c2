/*
 * Checks the camera's projections, view matrices and visibility answers against hand-computed
 * numbers and reference functions. Many tests start from perspectiveCamera, whose projection is
 * already built, so it shows clearly which setters mark it dirty and when updateProjection
 * rebuilds it. applyPerspective and the orthographic setters build at once instead. The visibility
 * tests use fixed boxes with known answers, and seeded random boxes whose answers are worked out
 * separately. In its own space a camera looks along -z.
 */
#include "base/cg/Camera.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace quillo::cg {
namespace {

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(actual[k], expected[k], tolerance) << "component " << k;
}

// Matrices are indexed column first, so a failure prints column, then row. A tolerance of 0
// demands equal values.
void expectNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << c << "," << r;
}

// The film view is 60 degrees high with aspect 1.5. The closing updateProjection leaves the
// projection clean and the previous matrix at the initial identity; the dirty-flag tests rely on
// both. A far value of 0 means no far plane.
Camera perspectiveCamera(float near = 1.0f, float far = 100.0f, glm::dvec2 offset = glm::dvec2(0.0)) {
  Camera camera("CameraEntity");
  camera.setPerspective(glm::radians(60.0f), 1.5f, near, far, offset, glm::radians(90.0f), 1.0f, glm::dvec2(0.0));
  camera.updateProjection();
  return camera;
}

TEST(CameraTest, DefaultsAndConstruction) {
  const Camera named("CameraEntity");
  EXPECT_EQ(named.getName(), "CameraEntity");
  EXPECT_EQ(named.getProjectionType(), ProjectionType::Perspective);
  EXPECT_FALSE(named.isReverseDepth());
  EXPECT_EQ(named.getNear(), 1.0f);
  EXPECT_EQ(named.getFar(), 1000.0f);
  EXPECT_EQ(named.getViewMatrix(), glm::mat4(1.0f));
  EXPECT_EQ(named.getOrthographicVolume(), BoundingBox(glm::vec3(0.0f), glm::vec3(1.0f)));
  EXPECT_EQ(named.getVolumetricsFarClip(), 6000.0f);
  EXPECT_TRUE(named.isProjectionDirty());
  EXPECT_TRUE(named.isFrustumDirty());

  const glm::mat4 view = glm::lookAt(glm::vec3(1, 2, 3), glm::vec3(0), glm::vec3(0, 1, 0));
  const Camera fromView(view);
  EXPECT_EQ(fromView.getViewMatrix(), view);
  expectNear(fromView.getTransform() * view, glm::mat4(1.0f), 1e-5f);
  expectNear(fromView.getPosition(), {1, 2, 3}, 1e-5f);
}

TEST(CameraTest, ReverseDepthMapsNearToOneAndFarToZero) {
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    Camera camera = perspectiveCamera(0.1f, 500.0f);
    camera.setReverseDepth(reverse);
    // The helper left the projection clean with reverse depth off, so passing false changes
    // nothing and only true marks it dirty.
    EXPECT_EQ(camera.isProjectionDirty(), reverse);
    camera.updateProjection();
    for (const glm::mat4& p : {camera.getProjectionMatrix(), camera.getRenderProjectionMatrix()}) {
      // Both points lie on a clip plane, at z = -0.1 and z = -500; x and y do not affect depth.
      // After division by w, depth runs from -1 to 1, or from 1 to 0 when reversed.
      const glm::vec4 nearClip = p * glm::vec4(0.01f, 0.02f, -0.1f, 1);
      const glm::vec4 farClip = p * glm::vec4(3, -2, -500.0f, 1);
      EXPECT_NEAR(nearClip.z / nearClip.w, reverse ? 1.0f : -1.0f, 1e-5f);
      EXPECT_NEAR(farClip.z / farClip.w, reverse ? 0.0f : 1.0f, 1e-4f);
    }
  }
}

TEST(CameraTest, UpdateProjectionRollsThePreviousMatrixOnlyWhenRebuilding) {
  Camera camera = perspectiveCamera();
  const glm::mat4 first = camera.getProjectionMatrix();
  EXPECT_EQ(camera.getPreviousProjectionMatrix(), glm::mat4(1.0f));
  camera.updateProjection();  // not dirty: nothing happens
  EXPECT_EQ(camera.getPreviousProjectionMatrix(), glm::mat4(1.0f));

  camera.setJitter({0.001f, 0.002f});
  EXPECT_TRUE(camera.isProjectionDirty());
  camera.updateProjection();
  // A rebuild saves the old matrix before replacing it; a clean update must not, or the last
  // change would be lost.
  EXPECT_EQ(camera.getPreviousProjectionMatrix(), first);
  EXPECT_NE(camera.getProjectionMatrix(), first);

  camera.setJitter({0.001f, 0.002f});  // same value
  EXPECT_FALSE(camera.isProjectionDirty());

  camera.storePreviousMatrices();
  EXPECT_EQ(camera.getPreviousProjectionMatrix(), camera.getProjectionMatrix());
}

TEST(CameraTest, NearPlaneWindowAndDerivedFieldOfView) {
  const Camera camera = perspectiveCamera(2.0f, 100.0f);
  // Half of 60 degrees is 30: tan 30 = 0.577, times near 2, puts the top at about 1.155 and, with
  // aspect 1.5, the right edge at 1.732.
  const float top = std::tan(glm::radians(30.0f)) * 2.0f;
  EXPECT_NEAR(camera.getNearPlaneWindow().top, top, 1e-6f);
  EXPECT_NEAR(camera.getNearPlaneWindow().bottom, -top, 1e-6f);
  EXPECT_NEAR(camera.getNearPlaneWindow().right, top * 1.5f, 1e-6f);
  EXPECT_NEAR(camera.getNearPlaneWindow().left, -top * 1.5f, 1e-6f);
  EXPECT_NEAR(camera.getHorizontalFov(), computeHorizontalFov(glm::radians(60.0f), 1.5f), 1e-7f);
}

TEST(CameraTest, ApplyPerspectiveBuildsAtOnceWithASquareRenderProjection) {
  Camera camera;
  camera.applyPerspective(glm::radians(45.0f), 2.0f, 0.5f, 50.0f);
  EXPECT_FALSE(camera.isProjectionDirty());
  expectNear(camera.getProjectionMatrix(),
             makePerspective(glm::radians(45.0f), 2.0f, std::nullopt, 0.5f, 50.0f, glm::vec2(0), false), 0.0f);
  // The render projection ignores the 45 degrees and aspect 2 passed in: it is 90 degrees and
  // square, sharing only near and far.
  expectNear(camera.getRenderProjectionMatrix(),
             makePerspective(1.5707964f, 1.0f, std::nullopt, 0.5f, 50.0f, glm::vec2(0), false), 0.0f);
}

TEST(CameraTest, OrthographicSetUps) {
  Camera camera = perspectiveCamera();
  const glm::mat4 before = camera.getProjectionMatrix();

  // The order is left, right, top, bottom, near, far. Volume and window report these sides without
  // the film offset; near and far become the box's z range as positive distances.
  camera.setOrthographic(-2, 4, 3, -1, 0.5f, 20.0f, glm::dvec2(0.25, 0.0));
  EXPECT_EQ(camera.getProjectionType(), ProjectionType::Orthographic);
  EXPECT_EQ(camera.getPreviousProjectionMatrix(), before);
  EXPECT_EQ(camera.getOrthographicVolume(), BoundingBox({-2, -1, 0.5f}, {4, 3, 20.0f}));
  EXPECT_EQ(camera.getFilmOffset(), glm::dvec2(0.25, 0.0));
  EXPECT_EQ(camera.getNearPlaneWindow().left, -2.0f);
  EXPECT_EQ(camera.getNearPlaneWindow().top, 3.0f);

  // Jitter is for perspective cameras only.
  const glm::vec2 jitter = camera.getJitter();
  camera.setJitter({0.1f, 0.1f});
  EXPECT_EQ(camera.getJitter(), jitter);
  // The reverse-depth switch rebuilds the parallel projection in that convention, and back.
  const glm::mat4 ortho = camera.getProjectionMatrix();
  EXPECT_EQ(ortho, makeOrthographic(-2, 4, 3, -1, glm::dvec2(0.25, 0.0), 0.5f, 20.0f));
  camera.setReverseDepth(true);
  camera.updateProjection();
  EXPECT_EQ(camera.getProjectionMatrix(), makeOrthographic(-2, 4, 3, -1, glm::dvec2(0.25, 0.0), 0.5f, 20.0f, true));
  camera.setReverseDepth(false);
  camera.updateProjection();
  EXPECT_EQ(camera.getProjectionMatrix(), ortho);

  // The box form reads near and far from z, 1 and 9 here, and resets the film offset of 0.25 left
  // by the earlier call.
  camera.setOrthographic(BoundingBox({-1, -2, 1}, {1, 2, 9}));
  EXPECT_EQ(camera.getOrthographicVolume(), BoundingBox({-1, -2, 1}, {1, 2, 9}));
  EXPECT_EQ(camera.getFilmOffset(), glm::dvec2(0.0));

  // Sizes are centred: film 8 by 6 puts the sides at 4 and 3 either way, render 4 by 2 at 2 and 1.
  // Each projection has its own film offset.
  camera.setOrthographic(8.0f, 6.0f, 4.0f, 2.0f, 1.0f, 10.0f, std::nullopt, glm::dvec2(0.0, 0.5));
  EXPECT_EQ(camera.getOrthographicVolume(), BoundingBox({-4, -3, 1}, {4, 3, 10}));
  EXPECT_EQ(camera.getRenderOrthographicSize(), glm::vec2(4, 2));
  EXPECT_EQ(camera.getRenderFilmOffset(), glm::dvec2(0.0, 0.5));
  expectNear(camera.getRenderProjectionMatrix(), makeOrthographic(-2, 2, 1, -1, glm::dvec2(0.0, 0.5), 1.0f, 10.0f),
             0.0f);
  // Both projections of the sized form follow the switch.
  camera.setReverseDepth(true);
  camera.updateProjection();
  expectNear(camera.getProjectionMatrix(), makeOrthographic(-4, 4, 3, -3, std::nullopt, 1.0f, 10.0f, true), 0.0f);
  expectNear(camera.getRenderProjectionMatrix(),
             makeOrthographic(-2, 2, 1, -1, glm::dvec2(0.0, 0.5), 1.0f, 10.0f, true), 0.0f);
  camera.setReverseDepth(false);

  const glm::mat4 explicitMatrix = glm::mat4(2.0f);
  camera.setProjectionMatrix(explicitMatrix);
  EXPECT_EQ(camera.getProjectionType(), ProjectionType::Matrix);
  EXPECT_EQ(camera.getProjectionMatrix(), explicitMatrix);
  // A camera with an explicit matrix culls nothing. Here the box has x / w of about 1e6, far
  // outside the clip range, and still counts as visible.
  EXPECT_TRUE(camera.isVisible(BoundingBox({1e6f, 1e6f, 1e6f}, {1e6f + 1, 1e6f + 1, 1e6f + 1})));
}

TEST(CameraTest, ViewRollsThePreviousViewAndGivesTheAxes) {
  Camera camera;
  const glm::mat4 first = glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
  const glm::mat4 second = glm::lookAt(glm::vec3(5, 0, 0), glm::vec3(0), glm::vec3(0, 1, 0));
  camera.updateViewMatrix(first);
  camera.updateViewMatrix(second);
  EXPECT_EQ(camera.getPreviousViewMatrix(), first);
  EXPECT_EQ(camera.getViewMatrix(), second);
  EXPECT_TRUE(camera.isFrustumDirty());
  // From (5, 0, 0) towards the origin, forward is -x; crossed with up +y it gives right as -z.
  expectNear(camera.getForwardVector(), {-1, 0, 0}, 1e-6f);
  expectNear(camera.getUpVector(), {0, 1, 0}, 1e-6f);
  expectNear(camera.getRightVector(), {0, 0, -1}, 1e-6f);
  camera.storePreviousMatrices();
  EXPECT_EQ(camera.getPreviousViewMatrix(), second);

  // Copies are independent.
  Camera copy = camera;
  copy.updateViewMatrix(first);
  EXPECT_EQ(camera.getViewMatrix(), second);
}

TEST(CameraTest, ComputeViewMatrixMapsMirroredCameraSpaceToWorld) {
  Camera camera;
  camera.updateViewMatrix(glm::lookAt(glm::vec3(1, 2, 3), glm::vec3(1, 2, -7), glm::vec3(0, 1, 0)));
  camera.setOrthographic(-2, 2, 1, -1, 0.1f, 50.0f, glm::dvec2(0.25, 0.5));
  // The volume keeps near and far as positive distances, so this matrix maps +z forward: with the
  // eye at z = 3, depth 4 lands at 3 - 4 = -1.
  const glm::mat4 m = camera.computeViewMatrix(false);
  // Positive z lies in front of the camera.
  expectNear(glm::vec3(m * glm::vec4(0, 0, 4, 1)), {1, 2, -1}, 1e-5f);
  // The film offset moves the volume by a quarter of its width right and half its height down.
  const glm::mat4 shifted = camera.computeViewMatrix(true);
  // The volume is 4 wide and 2 high, so the shifts are 0.25 * 4 = 1 and 0.5 * 2 = 1.
  expectNear(glm::vec3(shifted * glm::vec4(0, 0, 4, 1)), {2, 1, -1}, 1e-5f);
}

TEST(CameraTest, FrustumCornersProjectToTheImageCorners) {
  Camera camera = perspectiveCamera(0.5f, 80.0f, glm::dvec2(0.1, -0.05));
  camera.updateViewMatrix(glm::lookAt(glm::vec3(3, 1, 2), glm::vec3(-4, 0, -9), glm::vec3(0, 1, 0)));
  const glm::mat4 pv = camera.getProjectionMatrix() * camera.getViewMatrix();
  // Corners come in the order top left, top right, bottom left, bottom right.
  const glm::vec2 expected[4] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  // The second value is the expected clip depth. For the corners at distance 10 it is 2, outside
  // the range, and only x and y are checked.
  for (const auto& [corners, depth] :
       {std::pair{camera.getNearPlaneCorners(), -1.0f}, std::pair{camera.getFarPlaneCorners(), 1.0f},
        std::pair{camera.getFrustumCorners(10.0f), 2.0f}}) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " corner " << i);
      const glm::vec4 clip = pv * glm::vec4(corners[i], 1.0f);
      EXPECT_NEAR(clip.x / clip.w, expected[i].x, 1e-4f);
      EXPECT_NEAR(clip.y / clip.w, expected[i].y, 1e-4f);
      if (depth <= 1.0f) {
        EXPECT_NEAR(clip.z / clip.w, depth, 1e-4f);
      }
    }
  }
}

TEST(CameraTest, PerspectiveVisibilityCases) {
  Camera camera = perspectiveCamera(1.0f, 100.0f);
  const BoundingBox inFront({-1, -1, -11}, {1, 1, -9});
  const BoundingBox beyondFar({-1, -1, -300}, {1, 1, -200});
  const BoundingBox straddlingNear({-0.1f, -0.1f, -2}, {0.1f, 0.1f, 5});
  const BoundingBox straddlingLeft({-30, -1, -11}, {-5, 1, -9});
  const BoundingBox leftOfView({-40, -1, -11}, {-30, 1, -9});
  const BoundingBox behind({-1, -1, 5}, {1, 1, 6});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A box with NaN coordinates must count as culled and name plane 0.
  const BoundingBox broken({nan, 0, -10}, {nan, 1, -9});
  // The plane is the one that culls the box: 0 near, 1 far, 2 left, 3 right, 4 top, 5 bottom, or
  // -1 if visible. At distance 10 the view reaches about 8.7 sideways and 5.8 up and down, so a
  // box from x = -30 to -5 is partly inside.
  const struct {
    const char* name;
    BoundingBox box;
    bool visible;
    std::int32_t plane;
  } cases[] = {
      {"in front", inFront, true, -1},
      {"beyond far", beyondFar, false, 1},
      {"straddling near", straddlingNear, true, -1},
      {"straddling left", straddlingLeft, true, -1},
      {"left of view", leftOfView, false, 2},
      {"behind", behind, false, 0},
      {"not a number", broken, false, 0},
      {"right of view", BoundingBox({30, -1, -11}, {40, 1, -9}), false, 3},
      {"above the view", BoundingBox({-1, 30, -11}, {1, 40, -9}), false, 4},
      {"below the view", BoundingBox({-1, -40, -11}, {1, -30, -9}), false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t plane = -1;
    EXPECT_EQ(camera.isVisible(c.box, &plane), c.visible);
    EXPECT_EQ(plane, c.plane);
    EXPECT_EQ(camera.isVisible(c.box), c.visible);
  }
  // isVisible brings the planes up to date by itself; no updateFrustumPlanes call was needed.
  EXPECT_FALSE(camera.isFrustumDirty());

  // Without a far plane everything ahead stays visible.
  Camera unbounded = perspectiveCamera(1.0f, 0.0f);
  EXPECT_TRUE(unbounded.isVisible(beyondFar));
  EXPECT_TRUE(unbounded.isVisible(BoundingBox({-1, -1, -1e6f}, {1, 1, -1e6f + 1})));
  std::int32_t plane = -1;
  EXPECT_FALSE(unbounded.isVisible(leftOfView, &plane));
  EXPECT_EQ(plane, 2);
  EXPECT_FALSE(unbounded.isVisible(behind));
}

// The orthographic test is prepared once per camera change: after each kind of change the
// camera must answer exactly as the uncached test on its current view volume does.
TEST(CameraTest, OrthographicVisibilityFollowsEveryChange) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<BoundingBox> boxes;
  for (int i = 0; i < 200; ++i) {
    const glm::vec3 c(60.0f * uniform(rng), 60.0f * uniform(rng), 60.0f * uniform(rng));
    const glm::vec3 h = glm::abs(glm::vec3(uniform(rng), uniform(rng), uniform(rng))) * 8.0f;
    boxes.emplace_back(c - h, c + h);
  }
  Camera camera("Shadow");
  camera.updateViewMatrix(glm::lookAt(glm::vec3(30, 60, 20), glm::vec3(0), glm::vec3(0, 1, 0)));
  camera.setOrthographic(-20, 20, 20, -20, 1.0f, 100.0f);
  // The changes add up on one camera. The first does nothing and covers the state after set-up;
  // each later one must make the camera drop what it prepared before.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"set up", [] {}},
      {"view", [&] { camera.updateViewMatrix(glm::lookAt(glm::vec3(-40, 10, 5), glm::vec3(3, 0, 0), glm::vec3(0, 1, 0))); }},
      {"transform set directly", [&] { camera.setTransform(glm::translate(camera.getTransform(), glm::vec3(7, 0, 0))); }},
      {"volume", [&] { camera.setOrthographic(-5, 35, 10, -30, 2.0f, 60.0f); }},
      {"film offset", [&] { camera.setOrthographic(-5, 35, 10, -30, 2.0f, 60.0f, glm::dvec2(0.25, -0.5)); }},
  };
  int visible = 0;
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    for (const BoundingBox& box : boxes) {
      // getOrthographicVolume leaves out the film offset, so passing true to computeViewMatrix is
      // what brings it into the expected answer.
      const bool expected = intersectsOrientedBox(box, camera.getOrthographicVolume(), camera.computeViewMatrix(true));
      ASSERT_EQ(camera.isVisible(box), expected);
      visible += expected;
    }
  }
  // Both answers occur, so the comparison means something.
  EXPECT_GT(visible, 0);
  EXPECT_LT(visible, static_cast<int>(boxes.size() * changes.size()));
}

TEST(CameraTest, FrustumPlanesFollowTheViewAndIgnoreReverseDepth) {
  Camera camera = perspectiveCamera(1.0f, 100.0f);
  camera.updateViewMatrix(glm::lookAt(glm::vec3(0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)));
  const BoundingBox ahead({9, -1, -1}, {11, 1, 1});
  EXPECT_TRUE(camera.isVisible(ahead));
  EXPECT_FALSE(camera.isVisible(BoundingBox({-11, -1, -1}, {-9, 1, 1})));
  const auto planes = camera.getFrustumPlanes();
  camera.setReverseDepth(true);
  camera.updateProjection();
  // Forces a fresh computation, so the comparison is not merely between two readings of the same
  // stored planes.
  camera.invalidateFrustum();
  camera.updateFrustumPlanes();
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(camera.getFrustumPlanes()[i], planes[i]) << i;
  // Near plane of a camera looking along +x: normal +x, through x = 1.
  EXPECT_NEAR(planes[0].x, 1.0f, 1e-5f);
  // Plane values are positive inside: x - 1 is 8 at x = 9, where the box ahead begins, and
  // negative below x = 1.
  EXPECT_NEAR(planes[0].w, -1.0f, 1e-4f);
}

// The plane test against a brute force over the box corners in clip space, on random cameras and
// random boxes (some made from spheres). Cases within a hair of a plane are left out.
TEST(CameraTest, PerspectiveVisibilityMatchesBruteForce) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  const auto randomVec = [&](float scale) { return glm::vec3(uniform(rng), uniform(rng), uniform(rng)) * scale; };
  int decided = 0;
  int visible = 0;
  for (int n = 0; n < 300; ++n) {
    const float near = 0.1f + 2.0f * std::abs(uniform(rng));
    const float far = n % 4 == 0 ? 0.0f : near + 5.0f + 60.0f * std::abs(uniform(rng));
    Camera camera = perspectiveCamera(near, far, glm::dvec2(0.2 * uniform(rng), 0.2 * uniform(rng)));
    camera.setPerspective(glm::radians(30.0f + 60.0f * std::abs(uniform(rng))), 0.5f + 2.0f * std::abs(uniform(rng)),
                          near, far, camera.getFilmOffset(), 1.0f, 1.0f, glm::dvec2(0.0));
    camera.setJitter({0.01f * uniform(rng), 0.01f * uniform(rng)});
    // Even cameras use reverse depth while the reference matrix is built without it, since
    // visibility must not depend on the depth convention.
    camera.setReverseDepth(n % 2 == 0);
    camera.updateProjection();
    const glm::vec3 eye = randomVec(10.0f);
    camera.updateViewMatrix(glm::lookAt(eye, eye + randomVec(1.0f) + glm::vec3(0, 0, 0.01f), glm::vec3(0, 1, 0)));
    // Where the camera has no far plane the reference uses 1e9, and its far plane is skipped
    // below.
    const glm::mat4 pv = makePerspective(camera.getVerticalFov(), camera.getAspectRatio(), camera.getFilmOffset(), near,
                                         far == 0.0f ? 1e9f : far, camera.getJitter(), false) *
                         camera.getViewMatrix();
    for (int b = 0; b < 20; ++b) {
      const BoundingBox box =
          b % 2 ? BoundingBox::fromSphere(randomVec(40.0f), 8.0f * uniform(rng))
                : BoundingBox::fromPoints(std::array{randomVec(40.0f), randomVec(40.0f)}, glm::mat4(1.0f), true);
      // For each clip plane the largest signed value over the corners; all negative: culled.
      float largest[6] = {-1e30f, -1e30f, -1e30f, -1e30f, -1e30f, -1e30f};
      for (const glm::vec4& corner : box.getCorners()) {
        const glm::vec4 c = pv * corner;
        // A clip-space point is inside when x, y and z all lie between -w and w. Each of the six
        // conditions becomes a value that is negative outside, in the camera's plane order: near,
        // far, left, right, top, bottom.
        const float values[6] = {c.w + c.z, c.w - c.z, c.w + c.x, c.w - c.x, c.w - c.y, c.w + c.y};
        // Dividing by a length keeps the sign but removes the scale, so one margin suits near and
        // distant corners.
        for (int i = 0; i < 6; ++i)
          largest[i] = std::max(largest[i], values[i] / glm::length(glm::vec3(c) + c.w));
      }
      bool culled = false;
      bool unclear = false;
      for (int i = 0; i < 6; ++i) {
        if (i == 1 && far == 0.0f)
          continue;
        // One plane with all corners clearly behind it culls the box. A box that misses the
        // frustum without being fully behind a single plane counts as visible.
        culled |= largest[i] < -1e-3f;
        unclear |= std::abs(largest[i]) <= 1e-3f;
      }
      // A box close to one plane is still decided when another plane clearly culls it.
      if (unclear && !culled)
        continue;
      ++decided;
      visible += !culled;
      SCOPED_TRACE(testing::Message() << "camera " << n << " box " << b);
      EXPECT_EQ(camera.isVisible(box), !culled);
    }
  }
  // Of 300 * 20 = 6000 boxes fewer than 500 may be left out, and between a tenth and nine tenths
  // of the rest must be visible.
  EXPECT_GT(decided, 5500);
  EXPECT_GT(visible, decided / 10);
  EXPECT_LT(visible, decided * 9 / 10);
}

TEST(CameraTest, OrthographicVisibilityUsesTheShiftedVolume) {
  Camera camera;
  camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0)));
  camera.setOrthographic(-2, 2, 2, -2, 1.0f, 20.0f);
  // From z = 10 looking down -z, near 1 and far 20 span world z from 9 to -10; the sides lie at 2
  // and -2.
  const struct {
    const char* name;
    BoundingBox box;
    bool visible;
  } cases[] = {
      {"at the centre", BoundingBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}), true},
      {"beside", BoundingBox({3, -0.5f, -0.5f}, {4, 0.5f, 0.5f}), false},
      {"behind the camera", BoundingBox({-0.5f, -0.5f, 10.5f}, {0.5f, 0.5f, 11}), false},
      {"beyond far", BoundingBox({-0.5f, -0.5f, -15}, {0.5f, 0.5f, -11}), false},
      {"straddling the side", BoundingBox({1.5f, -0.5f, -0.5f}, {2.5f, 0.5f, 0.5f}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(camera.isVisible(c.box), c.visible);
  }
  // A film offset of a quarter width moves the volume one unit to the right: the box beside comes in.
  camera.setOrthographic(-2, 2, 2, -2, 1.0f, 20.0f, glm::dvec2(0.5, 0.0));
  // An offset of 0.5 times the width of 4 moves the x range from -2..2 to 0..4: the box at 3 to 4
  // is now inside, the one at -2.5 to -1.5 outside.
  EXPECT_TRUE(camera.isVisible(BoundingBox({3, -0.5f, -0.5f}, {4, 0.5f, 0.5f})));
  EXPECT_FALSE(camera.isVisible(BoundingBox({-2.5f, -0.5f, -0.5f}, {-1.5f, 0.5f, 0.5f})));
}

}  // namespace
}  // namespace quillo::cg
