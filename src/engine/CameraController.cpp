/*
 * Turns polled mouse and keyboard state into camera movement. onKey only remembers the modifier
 * keys; handleInput then polls mouse and keys into members and calls apply, which passes them to
 * the manipulator. Modifiers must therefore arrive before the poll they are to affect. Steps
 * shorter than minimumInputSeconds move nothing.
 */
#include "engine/CameraController.h"

#include "base/cg/Camera.h"
#include "engine/IInputSource.h"

namespace pryden {

std::unique_ptr<quillo::cg::CameraController> CameraController::makeEngineManipulator() {
  auto manipulator = std::make_unique<quillo::cg::CameraController>();
  manipulator->setSpeed(50.0f);
  manipulator->setOrbitDistance(500.0f);
  manipulator->setInvertOrbitVertical(true);
  manipulator->setInvertOrbitHorizontal(true);
  return manipulator;
}

CameraController::CameraController(std::unique_ptr<quillo::cg::CameraController> manipulator)
    : m_manipulator(std::move(manipulator)) {}

void CameraController::onKey(std::int32_t, std::int32_t, std::int32_t, std::int32_t mods) {
  // The modifiers are a bit mask: 5 is 4 + 1, so Shift and Alt are held and Ctrl is not.
  m_shift = (mods & 1) != 0;
  m_ctrl = (mods & 2) != 0;
  m_alt = (mods & 4) != 0;
}

bool CameraController::updateMouse(IInputSource& input, double seconds) {
  int width = 0;
  int height = 0;
  input.getWindowSize(width, height);
  m_windowWidth = width;
  m_windowHeight = height;
  const double centreX = width * 0.5;
  const double centreY = height * 0.5;
  // Starting at the centre makes the movement zero unless a running drag reads the real cursor
  // below.
  double x = centreX;
  double y = centreY;
  m_mouseDeltaX = 0.0;
  m_mouseDeltaY = 0.0;
  if (seconds < minimumInputSeconds) {
    return false;
  }
  m_left = input.isMouseButtonPressed(IInputSource::mouseButtonLeft);
  m_right = input.isMouseButtonPressed(IInputSource::mouseButtonRight);
  m_middle = input.isMouseButtonPressed(IInputSource::mouseButtonMiddle);
  // Alt makes a drag of any button, Ctrl only of the left one.
  const bool isDragging = (m_left || m_right || m_middle) && (m_alt || (m_left && m_ctrl));
  if (isDragging) {
    if (input.getCursorMode() == IInputSource::CursorMode::Disabled) {
      // The cursor is put back after each reading, so the offset from the centre is the movement
      // since the last poll, and the window edge cannot stop a drag.
      input.getCursorPosition(x, y);
      input.setCursorPosition(centreX, centreY);
    } else {
      // The first poll of a drag only centres and hides the cursor. Its position is not read, so
      // the camera does not jump by the distance to the centre.
      input.setCursorPosition(centreX, centreY);
      input.setCursorMode(IInputSource::CursorMode::Disabled);
    }
  } else if (input.getCursorMode() == IInputSource::CursorMode::Disabled) {
    input.setCursorMode(IInputSource::CursorMode::Normal);
  }
  m_mouseDeltaX = x - centreX;
  m_mouseDeltaY = y - centreY;
  return true;
}

bool CameraController::updateKeys(IInputSource& input, double seconds) {
  m_strafe = 0.0f;
  m_lift = 0.0f;
  m_forward = 0.0f;
  if (seconds < minimumInputSeconds) {
    return false;
  }
  const float t = static_cast<float>(seconds);
  const float boost = m_shift ? 4.0f : 1.0f;
  // Of each pair the arrow key counts first, so arrow and letter together move once.
  const auto either = [&](int arrow, int letter) { return input.isKeyPressed(arrow) || input.isKeyPressed(letter); };
  if (either(IInputSource::keyUp, IInputSource::keyW)) {
    // Scaling by the elapsed time keeps the speed independent of the frame rate. Opposite keys
    // held together cancel out.
    m_forward += t * m_forwardSpeed * boost;
  }
  if (either(IInputSource::keyDown, IInputSource::keyS)) {
    m_forward -= t * m_forwardSpeed * boost;
  }
  if (either(IInputSource::keyRight, IInputSource::keyD)) {
    m_strafe -= t * m_strafeSpeed * boost;
  }
  if (either(IInputSource::keyLeft, IInputSource::keyA)) {
    m_strafe += t * m_strafeSpeed * boost;
  }
  if (input.isKeyPressed(IInputSource::keyPageUp)) {
    m_lift += t * m_strafeSpeed * boost;
  }
  if (input.isKeyPressed(IInputSource::keyPageDown)) {
    m_lift -= t * m_strafeSpeed * boost;
  }
  return true;
}

bool CameraController::apply(quillo::cg::Camera& camera, double seconds) {
  if (seconds < minimumInputSeconds) {
    return false;
  }
  // Movement becomes a fraction of the window: 40 pixels in a window 800 wide give 0.05. A window
  // of zero size gives 0 instead of a division by zero.
  const auto dx = static_cast<float>(m_windowWidth != 0 ? m_mouseDeltaX / m_windowWidth : 0.0);
  const auto dy = static_cast<float>(m_windowHeight != 0 ? m_mouseDeltaY / m_windowHeight : 0.0);
  // The left button wins when several are held, so one poll makes at most one kind of mouse move.
  if (m_left) {
    if (m_alt) {
      m_manipulator->orbit(camera, dx, dy);
    } else if (m_ctrl) {
      m_manipulator->rotate(camera, dx, dy);
    }
  } else if (m_middle && m_alt) {
    m_manipulator->pan(camera, dx, dy);
  } else if (m_right && m_alt) {
    m_manipulator->dolly(camera, dx);
  }
  m_manipulator->dolly(camera, m_forward);
  m_manipulator->pan(camera, m_strafe, m_lift);
  return true;
}

bool CameraController::handleInput(IInputSource& input, quillo::cg::Camera& camera, double seconds,
                                   bool uiWantsMouse, bool uiWantsKeyboard) {
  if (uiWantsMouse) {
    // The mouse belongs to the user interface: no drag may go on from an earlier poll.
    m_left = m_middle = m_right = false;
    m_mouseDeltaX = m_mouseDeltaY = 0.0;
  }
  const bool mousePolled = !uiWantsMouse && updateMouse(input, seconds);
  const bool keysPolled = !uiWantsKeyboard && updateKeys(input, seconds);
  // Both polls also report false when the step is too short.
  if (!mousePolled && !keysPolled) {
    return false;
  }
  return apply(camera, seconds);
}

}  // namespace pryden
