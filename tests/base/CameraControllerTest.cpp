/*
 * Applies dolly, pan, rotate and orbit to a Camera and checks the pose that results. The
 * controller holds only settings and is passed as const; each move reads the camera's view matrix,
 * writes a new one and leaves the old one as the previous view. One table of moves, scaled by 0, 1
 * or -1, covers the rules common to all of them: zero changes nothing and the reverse leads back.
 * The remaining tests check distances and angles computed from the speed and orbit distance.
 */
#include "base/cg/CameraController.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace quillo::cg {
namespace {

glm::vec3 eyeOf(const Camera& camera) {
  return camera.getPosition();
}

// The engine's settings.
CameraController engineController() {
  CameraController controller;
  // Speed scales the distances and angles of the moves. The orbit distance places the pivot that
  // far ahead and also divides the orbit angle, so a farther pivot means a smaller turn.
  controller.setSpeed(50.0f);
  controller.setOrbitDistance(500.0f);
  controller.setInvertOrbitVertical(true);
  controller.setInvertOrbitHorizontal(true);
  return controller;
}

// The up vector is the world y axis, so eye and target must not lie exactly above one another, or
// the look-at has no defined right vector.
Camera cameraAt(const glm::vec3& eye, const glm::vec3& target) {
  return Camera(glm::lookAt(eye, target, glm::vec3(0, 1, 0)));
}

using Move = std::function<void(const CameraController&, Camera&, float)>;

// The float passed to move scales its amounts, so one entry serves as the zero, forward and
// reverse move. isTranslation marks moves that can be reversed from a tilted pose too.
struct MoveCase {
  const char* name;
  Move move;
  bool isTranslation;
};

const MoveCase kMoves[] = {
    {"dolly", [](const CameraController& c, Camera& cam, float s) { c.dolly(cam, 0.7f * s); }, true},
    {"pan", [](const CameraController& c, Camera& cam, float s) { c.pan(cam, 0.3f * s, -0.2f * s); }, true},
    {"rotate horizontally", [](const CameraController& c, Camera& cam, float s) { c.rotate(cam, 4.0f * s, 0.0f); },
     false},
    {"rotate vertically", [](const CameraController& c, Camera& cam, float s) { c.rotate(cam, 0.0f, 3.0f * s); },
     false},
    {"orbit horizontally", [](const CameraController& c, Camera& cam, float s) { c.orbit(cam, 0.4f * s, 0.0f); },
     false},
    {"orbit vertically", [](const CameraController& c, Camera& cam, float s) { c.orbit(cam, 0.0f, 0.3f * s); }, false},
};

TEST(CameraControllerTest, ZeroAmountsLeaveTheCameraUntouched) {
  const CameraController controller = engineController();
  for (const MoveCase& m : kMoves) {
    SCOPED_TRACE(m.name);
    Camera camera = cameraAt({0, 100, 800}, {0, 0, 0});
    // Gives the camera a previous view that differs from the current one. Without it, a zero move
    // that wrongly copied current to previous would go unnoticed.
    camera.updateViewMatrix(glm::lookAt(glm::vec3(10, 100, 800), glm::vec3(0), glm::vec3(0, 1, 0)));
    const glm::mat4 view = camera.getViewMatrix();
    const glm::mat4 previous = camera.getPreviousViewMatrix();
    m.move(controller, camera, 0.0f);
    EXPECT_EQ(camera.getViewMatrix(), view);
    EXPECT_EQ(camera.getPreviousViewMatrix(), previous);
  }
}

// Turns are exactly reversible from a level camera only: they pull the up vector towards the world
// y axis, which takes out the tilt of a camera looking down. Moves along the camera's axes reverse
// from any pose.
TEST(CameraControllerTest, EveryMoveReturnsToTheStartWhenReversed) {
  const CameraController engine = engineController();
  // The default settings run through the same moves, so reversing must not depend on the engine's
  // speed or inverted orbit.
  const CameraController plain;
  for (const CameraController* controller : {&engine, &plain}) {
    for (const MoveCase& m : kMoves) {
      for (bool isLevel : {true, false}) {
        if (!isLevel && !m.isTranslation)
          continue;
        SCOPED_TRACE(testing::Message() << m.name << (controller == &engine ? " (engine)" : " (defaults)")
                                        << (isLevel ? " level" : " looking down"));
        // Level means that the target has the eye's height of 120; a target at 40 tilts the view
        // downwards.
        Camera camera = cameraAt({30, 120, 700}, {-20, isLevel ? 120.0f : 40.0f, 0});
        const glm::mat4 start = camera.getViewMatrix();
        m.move(*controller, camera, 1.0f);
        const glm::mat4 moved = camera.getViewMatrix();
        // Makes sure that the first step did something, since a move without effect would also end
        // where it began. Column 3 holds the translation and column 2 changes with a turn, so the
        // sum covers both kinds of move.
        EXPECT_GT(glm::length(glm::vec4(moved[3] - start[3])) + glm::length(glm::vec3(moved[2] - start[2])), 1e-3f);
        EXPECT_EQ(camera.getPreviousViewMatrix(), start);
        m.move(*controller, camera, -1.0f);
        // The reverse move records the moved pose and not the start, so each call shifts the
        // history by exactly one view.
        EXPECT_EQ(camera.getPreviousViewMatrix(), moved);
        // Float round trips through inverse and look-at, 700 units from the origin.
        const Camera original(start);
        // The position may be off by 0.07 units, while the unit-length direction vectors get a
        // limit of 1e-4.
        EXPECT_LT(glm::length(eyeOf(camera) - eyeOf(original)), 1e-4f * 700.0f);
        EXPECT_LT(glm::length(camera.getForwardVector() - original.getForwardVector()), 1e-4f);
        EXPECT_LT(glm::length(camera.getUpVector() - original.getUpVector()), 1e-4f);
      }
    }
  }
}

TEST(CameraControllerTest, OrbitTurnsAboutThePivotInFront) {
  const CameraController controller = engineController();
  Camera camera = cameraAt({0, 0, 500}, {0, 0, 0});
  controller.orbit(camera, 0.1f, 0.0f);
  // 0.1 * 5 * 50 / 500 = 0.05 radians about the up axis, around the point 500 units ahead.
  const glm::vec3 eye = eyeOf(camera);
  EXPECT_NEAR(glm::length(eye), 500.0f, 1e-2f);
  // The camera starts on the +z axis with the pivot at the origin, so atan2(x, z) is the angle
  // travelled: x ends near 500 * sin(0.05) = 25. The absolute value leaves out the direction,
  // which depends on the inversion setting.
  EXPECT_NEAR(std::abs(std::atan2(eye.x, eye.z)), 0.05f, 1e-5f);
  EXPECT_NEAR(eye.y, 0.0f, 1e-3f);
  const glm::vec3 toPivot = glm::normalize(-eye);
  // A dot product of 1 means that the camera still faces the pivot after moving round it.
  EXPECT_NEAR(glm::dot(camera.getForwardVector(), toPivot), 1.0f, 1e-6f);
  EXPECT_NEAR(camera.getUpVector().y, 1.0f, 1e-6f);
}

TEST(CameraControllerTest, DollyAndPanDistances) {
  const CameraController controller = engineController();
  Camera camera = cameraAt({0, 0, 0}, {0, 0, -1});
  controller.dolly(camera, 0.5f);  // 10 * 50 * 0.5 along -z
  EXPECT_NEAR(eyeOf(camera).z, -250.0f, 1e-3f);
  // The moves build on each other with the same camera, but each one changes a different axis, so
  // every check reads its own distance.
  controller.pan(camera, 1.0f, 0.0f);  // 5 * 50 against the right vector
  EXPECT_NEAR(eyeOf(camera).x, -250.0f, 1e-3f);
  controller.pan(camera, 0.0f, 1.0f);  // along the up vector
  EXPECT_NEAR(eyeOf(camera).y, 250.0f, 1e-3f);
  // Neither dolly nor pan may turn the view.
  EXPECT_NEAR(camera.getForwardVector().z, -1.0f, 1e-6f);
}

TEST(CameraControllerTest, RotateLooksAroundWithoutMovingOrRolling) {
  const CameraController controller = engineController();
  Camera camera = cameraAt({5, 6, 7}, {5, 6, 0});
  // Both angles are applied in one call, so the checks below also show that yaw and pitch do not
  // disturb each other.
  controller.rotate(camera, 2.0f, 1.0f);
  const glm::vec3 eye = eyeOf(camera);
  EXPECT_NEAR(glm::length(eye - glm::vec3(5, 6, 7)), 0.0f, 1e-4f);
  // Horizontal: 2 * 0.005 * 50 = 0.5 radians of yaw.
  const glm::vec3 f = camera.getForwardVector();
  // Facing -z gives an angle of 0 here, and a positive yaw turns the view towards -x.
  EXPECT_NEAR(std::atan2(-f.x, -f.z), 0.5f, 1e-4f);
  // Vertical: 1 * 0.005 * 50 = 0.25 radians upwards.
  EXPECT_NEAR(std::asin(f.y), 0.25f, 1e-4f);
  // A right vector without any y part is level, which means that the camera has not rolled.
  EXPECT_NEAR(glm::dot(camera.getRightVector(), glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace quillo::cg
