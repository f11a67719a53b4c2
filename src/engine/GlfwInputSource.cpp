/*
 * Answers the engine's input polls by asking GLFW directly, with no state beyond the window
 * pointer. Button and key numbers pass through untranslated, which the assertions below make
 * possible.
 */
#include "engine/GlfwInputSource.h"

#include <GLFW/glfw3.h>

namespace pryden {

// The interface repeats GLFW's numbers so that its users need no GLFW header; a mismatch stops the
// build instead of reading the wrong key.
static_assert(IInputSource::mouseButtonLeft == GLFW_MOUSE_BUTTON_LEFT);
static_assert(IInputSource::mouseButtonRight == GLFW_MOUSE_BUTTON_RIGHT);
static_assert(IInputSource::mouseButtonMiddle == GLFW_MOUSE_BUTTON_MIDDLE);
static_assert(IInputSource::keyA == GLFW_KEY_A && IInputSource::keyD == GLFW_KEY_D);
static_assert(IInputSource::keyS == GLFW_KEY_S && IInputSource::keyW == GLFW_KEY_W);
static_assert(IInputSource::keyRight == GLFW_KEY_RIGHT && IInputSource::keyLeft == GLFW_KEY_LEFT);
static_assert(IInputSource::keyDown == GLFW_KEY_DOWN && IInputSource::keyUp == GLFW_KEY_UP);
static_assert(IInputSource::keyPageUp == GLFW_KEY_PAGE_UP && IInputSource::keyPageDown == GLFW_KEY_PAGE_DOWN);

// The size is in screen coordinates, as is the cursor position, and can differ from the
// framebuffer's pixels.
void GlfwInputSource::getWindowSize(int& width, int& height) const { glfwGetWindowSize(m_window, &width, &height); }

bool GlfwInputSource::isMouseButtonPressed(int button) const {
  return glfwGetMouseButton(m_window, button) == GLFW_PRESS;
}

bool GlfwInputSource::isKeyPressed(int key) const { return glfwGetKey(m_window, key) == GLFW_PRESS; }

IInputSource::CursorMode GlfwInputSource::getCursorMode() const {
  // Any mode but disabled, a merely hidden cursor included, is reported as Normal.
  return glfwGetInputMode(m_window, GLFW_CURSOR) == GLFW_CURSOR_DISABLED ? CursorMode::Disabled : CursorMode::Normal;
}

void GlfwInputSource::setCursorMode(CursorMode mode) {
  glfwSetInputMode(m_window, GLFW_CURSOR, mode == CursorMode::Disabled ? GLFW_CURSOR_DISABLED : GLFW_CURSOR_NORMAL);
}

void GlfwInputSource::getCursorPosition(double& x, double& y) const { glfwGetCursorPos(m_window, &x, &y); }

void GlfwInputSource::setCursorPosition(double x, double y) { glfwSetCursorPos(m_window, x, y); }

}  // namespace pryden
