/*
 * Compares the GLFW-backed input source with what GLFW itself reports for the same window: its
 * size and its cursor mode, switched there and back. The second test passes that source to a
 * camera controller for one step and expects no movement. Both tests build their own input source
 * on the window that the test context owns.
 */
#include "engine/GlfwInputSource.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "engine/CameraController.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

// The real GLFW window of the test context on Xvfb: nothing is pressed there, so the controller
// sees a still mouse and keyboard.
class GlfwInputSourceGLTest : public kalvo::test::GlTestContext {};

TEST_F(GlfwInputSourceGLTest, ReadsTheWindowAndSwitchesTheCursor) {
  GlfwInputSource input(window());
  int width = 0;
  int height = 0;
  input.getWindowSize(width, height);
  int glfwWidth = 0;
  int glfwHeight = 0;
  glfwGetWindowSize(window(), &glfwWidth, &glfwHeight);
  EXPECT_EQ(width, glfwWidth);
  EXPECT_EQ(height, glfwHeight);
  EXPECT_FALSE(input.isKeyPressed(IInputSource::keyW));
  EXPECT_FALSE(input.isMouseButtonPressed(IInputSource::mouseButtonLeft));

  // Each mode is also read from GLFW, so a mode that was only remembered by the input source and
  // never reached the window would fail.
  input.setCursorMode(IInputSource::CursorMode::Disabled);
  EXPECT_EQ(input.getCursorMode(), IInputSource::CursorMode::Disabled);
  EXPECT_EQ(glfwGetInputMode(window(), GLFW_CURSOR), GLFW_CURSOR_DISABLED);
  input.setCursorMode(IInputSource::CursorMode::Normal);
  EXPECT_EQ(glfwGetInputMode(window(), GLFW_CURSOR), GLFW_CURSOR_NORMAL);
}

TEST_F(GlfwInputSourceGLTest, ControllerPollsTheRealWindowWithoutMoving) {
  GlfwInputSource input(window());
  CameraController controller;
  quillo::cg::Camera camera("CameraEntity");
  // auto makes this a copy, so the later comparison is against the matrix from before the
  // controller ran.
  const auto view = camera.getViewMatrix();
  glfwPollEvents();
  EXPECT_TRUE(controller.handleInput(input, camera, 0.02, false, false));
  EXPECT_EQ(camera.getViewMatrix(), view);
  EXPECT_EQ(input.getCursorMode(), IInputSource::CursorMode::Normal);
}

}  // namespace
}  // namespace pryden
