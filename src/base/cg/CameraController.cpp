/*
 * Applies one input step to a Camera by reading its current pose, computing a new eye or
 * direction, and building a fresh view matrix from them. No motion is kept between calls; the
 * members read here are speeds, inversion flags and the orbit distance. The turning moves go
 * through quaternions and level the up vector, while the straight moves pass the camera's own up
 * vector on.
 */
#include "base/cg/CameraController.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

namespace quillo::cg {

namespace {

// The inverse view matrix maps view space to world space, so its last column is where the
// view-space origin, the eye, lies in the world.
glm::vec3 eyeOf(const Camera& camera) {
  return glm::vec3(glm::inverse(camera.getViewMatrix())[3]);
}

// The axis must be of unit length, otherwise the vector turns by a different angle than the one
// given.
glm::quat rotation(float angle, const glm::vec3& axis) {
  const glm::vec3 v = axis * std::sin(angle / 2.0f);
  return glm::quat(std::cos(angle / 2.0f), v.x, v.y, v.z);
}

glm::vec3 rotated(const glm::quat& q, const glm::vec3& v) {
  const glm::quat p = q * glm::quat(0.0f, v.x, v.y, v.z) * glm::inverse(q);
  return {p.x, p.y, p.z};
}

// Pulls the up vector hard towards the world y axis, so orbiting and looking around never roll.
glm::vec3 biasedUp(const glm::vec3& up) {
  // The sign of y survives, so an upside-down camera stays upside down: (0.6, -0.8, 0) becomes
  // almost (0, -1, 0).
  return glm::normalize(glm::vec3(up.x * 0.001f, up.y * 10.0f, up.z * 0.001f));
}

}  // namespace

void CameraController::dolly(Camera& camera, float amount) const {
  if (amount == 0.0f) {
    return;
  }
  const glm::vec3 forward = camera.getForwardVector();
  const glm::vec3 eye =
      eyeOf(camera) + glm::normalize(forward) * (m_dollySpeed * m_speed) * (m_isDollyInverted ? -amount : amount);
  camera.updateViewMatrix(glm::lookAt(eye, eye + forward, camera.getUpVector()));
}

void CameraController::orbit(Camera& camera, float horizontal, float vertical) const {
  if (horizontal == 0.0f && vertical == 0.0f) {
    return;
  }
  const glm::vec3 f = glm::normalize(camera.getForwardVector());
  const glm::vec3 u = glm::normalize(camera.getUpVector());
  const glm::vec3 axis = glm::normalize(glm::cross(u, f));
  const glm::vec3 eye = eyeOf(camera);
  const glm::vec3 pivot = eye + f * m_orbitDistance;
  const glm::vec3 offset = eye - pivot;
  // Dividing by the distance keeps the eye's arc length independent of it: with the defaults one
  // input unit is 5 * 1 / 5 = 1 radian on a radius of 5. The distance must not be 0.
  const float k = m_orbitSpeed * m_speed / m_orbitDistance;
  const glm::quat q1 = rotation((m_isOrbitVerticalInverted ? vertical : -vertical) * k, axis);
  const glm::quat q2 = rotation((m_isOrbitHorizontalInverted ? -horizontal : horizontal) * k, u);
  // The right factor acts first: the turn about up, then the tilt about the side axis.
  const glm::quat q = q1 * q2;
  const glm::vec3 newEye = pivot + rotated(q, offset);
  const glm::vec3 target = newEye + glm::normalize(pivot - newEye);
  camera.updateViewMatrix(glm::lookAt(newEye, target, biasedUp(u)));
}

void CameraController::rotate(Camera& camera, float horizontal, float vertical) const {
  if (horizontal == 0.0f && vertical == 0.0f) {
    return;
  }
  const glm::vec3 position = camera.getPosition();
  const glm::vec3 f = camera.getForwardVector();
  const glm::vec3 u = camera.getUpVector();
  const glm::vec3 axis = glm::normalize(glm::cross(u, f));
  const glm::quat yaw =
      rotation((m_isRotateHorizontalInverted ? -horizontal : horizontal) * m_rotateSpeed * m_speed, u);
  const glm::quat pitch = rotation(m_rotateSpeed * vertical * (m_isRotateVerticalInverted ? m_speed : -m_speed), axis);
  // Pitch acts first, then yaw about the up vector from before the move.
  const glm::quat q = yaw * pitch;
  const glm::vec3 newForward = rotated(q, f);
  const glm::vec3 newUp = rotated(q, u);
  camera.updateViewMatrix(glm::lookAt(position, position + newForward, biasedUp(newUp)));
}

void CameraController::pan(Camera& camera, float horizontal, float vertical) const {
  if (horizontal == 0.0f && vertical == 0.0f) {
    return;
  }
  const float c = m_panSpeed * m_speed;
  glm::vec3 eye = eyeOf(camera);
  eye += camera.getRightVector() * c * (m_isPanHorizontalInverted ? horizontal : -horizontal);
  eye += camera.getUpVector() * c * (m_isPanVerticalInverted ? -vertical : vertical);
  const glm::vec3 forward = camera.getForwardVector();
  camera.updateViewMatrix(glm::lookAt(eye, eye + forward, camera.getUpVector()));
}

}  // namespace quillo::cg
