/*
 * Tests how the engine's camera controller turns polled keys, buttons and cursor positions into
 * camera motion. Modifiers arrive separately through onKey and stay in the controller, while
 * everything else is read from a fake input source during handleInput. A mouse drag takes two
 * polls: the first captures the cursor at the window centre, and later ones read its offset and
 * put it back. Camera results are checked through the view matrix or the eye position derived from
 * it.
 */
#include "engine/CameraController.h"

#include <set>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "engine/IInputSource.h"

namespace pryden {
namespace {

using Source = IInputSource;

// An input source held in plain fields that the tests set directly. Cursor moves made by the
// controller land in the same fields, so a test can see the recentring and must set the position
// again to simulate more movement. The window of 200 by 100 puts the centre at (100, 50).
class FakeInput : public IInputSource {
public:
  void getWindowSize(int& width, int& height) const override {
    width = 200;
    height = 100;
  }
  bool isMouseButtonPressed(int button) const override { return buttons.count(button) != 0; }
  bool isKeyPressed(int key) const override { return keys.count(key) != 0; }
  CursorMode getCursorMode() const override { return mode; }
  void setCursorMode(CursorMode m) override {
    mode = m;
    // Counts each call, even one that sets the mode already in force.
    ++modeChanges;
  }
  void getCursorPosition(double& x, double& y) const override {
    x = cursorX;
    y = cursorY;
  }
  void setCursorPosition(double x, double y) override {
    cursorX = x;
    cursorY = y;
  }

  std::set<int> buttons;
  std::set<int> keys;
  CursorMode mode = CursorMode::Normal;
  int modeChanges = 0;
  double cursorX = 0.0;
  double cursorY = 0.0;
};

// A drag already under way: the cursor is captured and was moved to (x, y).
FakeInput capturedDrag(int button, double x, double y) {
  FakeInput input;
  input.buttons = {button};
  // With the cursor already captured, the first poll reads an offset instead of only catching the
  // cursor.
  input.mode = IInputSource::CursorMode::Disabled;
  input.cursorX = x;
  input.cursorY = y;
  return input;
}

// The modifiers are separate bits, so they can be combined: alt with shift is 5.
constexpr int shift = 1;
constexpr int ctrl = 2;
constexpr int alt = 4;

quillo::cg::Camera makeCamera() {
  quillo::cg::Camera camera("CameraEntity");
  // The eye is at (0, 0, 5) and looks along -z, so forward motion lowers z.
  camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0, 0, 4), glm::vec3(0, 1, 0)));
  return camera;
}

// The inverse view matrix maps camera space to the world, so its last column is the camera's
// position.
glm::vec3 eye(const quillo::cg::Camera& camera) { return glm::vec3(glm::inverse(camera.getViewMatrix())[3]); }

// Moves the camera once with the input held for the time, from the start pose.
glm::vec3 moveWith(const std::set<int>& keys, int mods, double seconds) {
  FakeInput input;
  input.keys = keys;
  CameraController controller;
  // Only the modifiers of this event matter here; the held keys are polled from the input.
  controller.onKey(0, 0, 1, mods);
  auto camera = makeCamera();
  controller.handleInput(input, camera, seconds, false, false);
  return eye(camera) - glm::vec3(0, 0, 5);
}

TEST(EngineCameraControllerTest, ModifiersComeFromTheKeyEvent) {
  CameraController controller;
  controller.onKey(65, 0, 1, alt | shift);
  EXPECT_TRUE(controller.isAlt());
  EXPECT_TRUE(controller.isShift());
  EXPECT_FALSE(controller.isCtrl());
  // Each event replaces the whole modifier state, so alt and shift are gone although no event
  // named them.
  controller.onKey(65, 0, 0, ctrl);
  EXPECT_FALSE(controller.isAlt());
  EXPECT_TRUE(controller.isCtrl());
}

TEST(EngineCameraControllerTest, EngineManipulatorSettings) {
  const auto manipulator = CameraController::makeEngineManipulator();
  EXPECT_EQ(manipulator->getSpeed(), 50.0f);
  EXPECT_EQ(manipulator->getOrbitDistance(), 500.0f);
}

TEST(EngineCameraControllerTest, NothingHappensBelowTenMilliseconds) {
  FakeInput input;
  input.keys = {Source::keyW};
  input.buttons = {Source::mouseButtonLeft};
  CameraController controller;
  controller.onKey(0, 0, 1, alt);
  auto camera = makeCamera();
  const auto view = camera.getViewMatrix();
  // 9 ms is below the threshold, so the call returns before it touches the camera or captures the
  // cursor.
  EXPECT_FALSE(controller.handleInput(input, camera, 0.009, false, false));
  EXPECT_EQ(camera.getViewMatrix(), view);
  EXPECT_EQ(input.modeChanges, 0);
  EXPECT_FALSE(controller.apply(camera, 0.009));
}

TEST(EngineCameraControllerTest, KeyboardMotionTable) {
  const double t = 0.02;
  // For 0.02 s this comes to 0.1 units, and to 0.4 with shift. An arrow and its letter key count
  // as one direction, so holding both does not double the step.
  const float forward = static_cast<float>(t * 0.01 * 10.0 * 50.0);  // time x speed x dolly speed x manipulator speed
  const struct {
    const char* name;
    std::set<int> keys;
    int mods;
    float expectedForward;  // along -z, the viewing direction
  } cases[] = {
      {"W", {Source::keyW}, 0, forward},
      {"up arrow", {Source::keyUp}, 0, forward},
      {"up arrow and W move once", {Source::keyUp, Source::keyW}, 0, forward},
      {"up and down cancel", {Source::keyUp, Source::keyDown}, 0, 0.0f},
      {"S", {Source::keyS}, 0, -forward},
      {"shift is four times faster", {Source::keyW}, shift, 4.0f * forward},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const glm::vec3 moved = moveWith(c.keys, c.mods, t);
    // The sign is turned because forward is -z.
    EXPECT_NEAR(-moved.z, c.expectedForward, 1e-4f);
    EXPECT_NEAR(moved.x, 0.0f, 1e-4f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
  }
}

TEST(EngineCameraControllerTest, StrafeAndLift) {
  CameraController controller;
  FakeInput input;
  input.keys = {Source::keyLeft, Source::keyPageUp};
  // updateKeys only works out the amounts, so they can be read without a camera: 0.04 x 0.025
  // gives 0.001 for each.
  ASSERT_TRUE(controller.updateKeys(input, 0.04));
  EXPECT_FLOAT_EQ(controller.strafe(), 0.04f * 0.025f);
  EXPECT_FLOAT_EQ(controller.lift(), 0.04f * 0.025f);
  input.keys = {Source::keyD, Source::keyA, Source::keyPageDown};
  controller.onKey(0, 0, 1, shift);
  ASSERT_TRUE(controller.updateKeys(input, 0.04));
  EXPECT_FLOAT_EQ(controller.strafe(), 0.0f);
  // D and A cancel each other, while page down reverses the lift and shift makes it four times
  // larger, giving -0.004.
  EXPECT_FLOAT_EQ(controller.lift(), -4.0f * 0.04f * 0.025f);

  auto camera = makeCamera();
  input.keys = {Source::keyRight};
  // Clears the shift left over from the step above.
  controller.onKey(0, 0, 1, 0);
  ASSERT_TRUE(controller.handleInput(input, camera, 0.04, false, false));
  EXPECT_NE(eye(camera).x, 0.0f);
  EXPECT_NEAR(eye(camera).z, 5.0f, 1e-4f);
}

TEST(EngineCameraControllerTest, LeftButtonAloneNeitherCapturesNorMoves) {
  FakeInput input;
  input.buttons = {Source::mouseButtonLeft};
  // The cursor is 50 px off the centre, so a drag begun by mistake would have an offset to act on.
  input.cursorX = 150;
  CameraController controller;
  auto camera = makeCamera();
  const auto view = camera.getViewMatrix();
  // True means that the input was processed, not that the camera moved.
  EXPECT_TRUE(controller.handleInput(input, camera, 0.02, false, false));
  EXPECT_EQ(input.mode, IInputSource::CursorMode::Normal);
  EXPECT_EQ(camera.getViewMatrix(), view);
}

TEST(EngineCameraControllerTest, AltDragCapturesTheCursorOrbitsAndReleases) {
  FakeInput input;
  input.buttons = {Source::mouseButtonLeft};
  CameraController controller;
  controller.onKey(0, 0, 1, alt);
  auto camera = makeCamera();
  const auto view = camera.getViewMatrix();

  // First poll: the cursor is caught at the centre, nothing moves yet.
  EXPECT_TRUE(controller.handleInput(input, camera, 0.02, false, false));
  EXPECT_EQ(input.mode, IInputSource::CursorMode::Disabled);
  EXPECT_EQ(input.cursorX, 100.0);
  EXPECT_EQ(input.cursorY, 50.0);
  EXPECT_EQ(camera.getViewMatrix(), view);

  // The user drags 20 px right: the offset is read and the cursor goes back to the centre.
  input.cursorX = 120.0;
  EXPECT_TRUE(controller.handleInput(input, camera, 0.02, false, false));
  EXPECT_EQ(controller.mouseDeltaX(), 20.0);
  EXPECT_EQ(input.cursorX, 100.0);
  EXPECT_NE(camera.getViewMatrix(), view);
  // An orbit keeps the distance to the pivot 500 ahead.
  EXPECT_NEAR(glm::length(eye(camera) - glm::vec3(0, 0, -495)), 500.0f, 1e-2f);

  // Alt is still held; letting go of the button alone frees the cursor at the next poll.
  input.buttons.clear();
  EXPECT_TRUE(controller.handleInput(input, camera, 0.02, false, false));
  EXPECT_EQ(input.mode, IInputSource::CursorMode::Normal);
}

TEST(EngineCameraControllerTest, CtrlLeftDragLooksAroundInPlace) {
  // 20 px below the centre and none sideways.
  FakeInput input = capturedDrag(Source::mouseButtonLeft, 100.0, 70.0);
  CameraController controller;
  controller.onKey(0, 0, 1, ctrl);
  auto camera = makeCamera();
  const auto view = camera.getViewMatrix();
  EXPECT_TRUE(controller.handleInput(input, camera, 0.02, false, false));
  EXPECT_NE(camera.getViewMatrix(), view);
  // The view turns but the eye stays, which sets looking around apart from an orbit.
  EXPECT_NEAR(glm::length(eye(camera) - glm::vec3(0, 0, 5)), 0.0f, 1e-3f);
}

TEST(EngineCameraControllerTest, RightAltDragDolliesUnlessTheUserInterfaceWantsTheMouse) {
  const auto dragged = [](bool uiWantsMouse) {
    FakeInput input = capturedDrag(Source::mouseButtonRight, 140.0, 50.0);
    CameraController controller;
    controller.onKey(0, 0, 1, alt);
    auto camera = makeCamera();
    controller.handleInput(input, camera, 0.02, false, false);  // a drag under way
    // The first poll moved the cursor back to the centre, so the offset of 40 px has to be set
    // again.
    input.cursorX = 140.0;
    // Taken after the first drag, so only the poll with the flag under test is measured.
    const glm::vec3 before = eye(camera);
    controller.handleInput(input, camera, 0.02, uiWantsMouse, false);
    return eye(camera) - before;
  };
  EXPECT_GT(glm::length(dragged(false)), 1.0f);
  EXPECT_EQ(glm::length(dragged(true)), 0.0f);
}

TEST(EngineCameraControllerTest, KeyboardIsIgnoredWhileTheUserInterfaceWantsIt) {
  FakeInput input;
  input.keys = {Source::keyW};
  CameraController controller;
  auto camera = makeCamera();
  const auto view = camera.getViewMatrix();
  // When only the keyboard is claimed, the call still reports true but ignores W; with the mouse
  // claimed as well it returns false.
  EXPECT_TRUE(controller.handleInput(input, camera, 0.02, false, true));
  EXPECT_EQ(camera.getViewMatrix(), view);
  EXPECT_FALSE(controller.handleInput(input, camera, 0.02, true, true));
}

}  // namespace
}  // namespace pryden
