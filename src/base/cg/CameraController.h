#pragma once

#include "base/cg/Camera.h"

namespace quillo::cg {

// Turns interactive input into camera motion: dolly, orbit, rotate in place and pan. Every move
// ends with a right-handed look-at view handed to Camera::updateViewMatrix, so the camera's
// previous view holds the pose before the move. A move whose amounts are all 0 leaves the camera
// untouched. Render thread only.
class CameraController {
public:
  CameraController() = default;

  void setSpeed(float speed) { m_speed = speed; }
  void setOrbitDistance(float distance) { m_orbitDistance = distance; }
  void setInvertOrbitVertical(bool invert) { m_isOrbitVerticalInverted = invert; }
  void setInvertOrbitHorizontal(bool invert) { m_isOrbitHorizontalInverted = invert; }

  // Along the viewing direction.
  void dolly(Camera& camera, float amount) const;
  // Around the point orbit distance in front of the camera.
  void orbit(Camera& camera, float horizontal, float vertical) const;
  // Looks around from the camera's position.
  void rotate(Camera& camera, float horizontal, float vertical) const;
  // Sideways and up or down.
  void pan(Camera& camera, float horizontal, float vertical) const;

  float getSpeed() const { return m_speed; }
  float getOrbitDistance() const { return m_orbitDistance; }

private:
  float m_speed = 1.0f;
  float m_rotateSpeed = 0.005f;  // radians per input unit
  float m_dollySpeed = 10.0f;
  float m_orbitSpeed = 5.0f;
  float m_panSpeed = 5.0f;
  float m_orbitDistance = 5.0f;
  bool m_isDollyInverted = false;
  bool m_isOrbitVerticalInverted = false;
  bool m_isOrbitHorizontalInverted = false;
  bool m_isPanHorizontalInverted = false;
  bool m_isPanVerticalInverted = false;
  bool m_isRotateHorizontalInverted = false;
  bool m_isRotateVerticalInverted = false;
};

}  // namespace quillo::cg
