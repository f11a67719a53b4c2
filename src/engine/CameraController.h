#pragma once

// Flies the engine's camera with mouse and keyboard: polls the window once per update cycle and
// drives the base library's camera manipulator. Input is applied at most every 10 ms: below that
// the polls and the motion change nothing, so the caller's input time keeps growing. Engine
// thread only.

#include <cstdint>
#include <memory>

#include "base/cg/CameraController.h"

namespace quillo::cg {
class Camera;
}

namespace pryden {

class IInputSource;

class CameraController {
public:
  static constexpr double minimumInputSeconds = 0.01;

  // The engine's manipulator: speed 50, orbit distance 500, both orbit axes inverted.
  static std::unique_ptr<quillo::cg::CameraController> makeEngineManipulator();

  explicit CameraController(std::unique_ptr<quillo::cg::CameraController> manipulator = makeEngineManipulator());

  // Stores the modifiers of a key event: shift bit 0, ctrl bit 1, alt bit 2.
  void onKey(std::int32_t key, std::int32_t scancode, std::int32_t action, std::int32_t mods);
  // Buttons and cursor offset; captures the cursor while a camera drag is held.
  bool updateMouse(IInputSource& input, double seconds);
  // Keyboard motion scaled by the input time (four times with shift).
  bool updateKeys(IInputSource& input, double seconds);
  // Applies the polled motion to the camera.
  bool apply(quillo::cg::Camera& camera, double seconds);
  // One input step: the mouse unless the user interface wants it, the keyboard unless it wants
  // that, then the motion when either poll ran. True when motion was applied.
  bool handleInput(IInputSource& input, quillo::cg::Camera& camera, double seconds, bool uiWantsMouse,
                   bool uiWantsKeyboard);

  bool isAlt() const { return m_alt; }
  bool isCtrl() const { return m_ctrl; }
  bool isShift() const { return m_shift; }
  double mouseDeltaX() const { return m_mouseDeltaX; }
  double mouseDeltaY() const { return m_mouseDeltaY; }
  float strafe() const { return m_strafe; }
  float lift() const { return m_lift; }
  float forward() const { return m_forward; }
  const quillo::cg::CameraController& manipulator() const { return *m_manipulator; }

private:
  std::unique_ptr<quillo::cg::CameraController> m_manipulator;
  bool m_alt = false;
  bool m_ctrl = false;
  bool m_shift = false;
  bool m_left = false;
  bool m_middle = false;
  bool m_right = false;
  double m_mouseDeltaX = 0.0;
  double m_mouseDeltaY = 0.0;
  float m_strafe = 0.0f;
  float m_lift = 0.0f;
  float m_forward = 0.0f;
  float m_strafeSpeed = 0.025f;
  float m_forwardSpeed = 0.01f;
  std::int32_t m_windowWidth = 0;
  std::int32_t m_windowHeight = 0;
};

}  // namespace pryden
