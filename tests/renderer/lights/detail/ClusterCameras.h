#pragma once

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"

namespace pryden::test {

// The view cameras of the cluster tests: off the world axes, looking at the origin.
inline quillo::cg::Camera perspectiveClusterCamera(const glm::dvec2& filmOffset = glm::dvec2(0.0)) {
  quillo::cg::Camera camera("CameraEntity");
  camera.setPerspective(glm::radians(60.0f), 1.5f, 1.0f, 50.0f, filmOffset, glm::radians(60.0f), 1.5f, filmOffset);
  camera.updateProjection();
  camera.updateViewMatrix(glm::lookAt(glm::vec3(3, 1, 10), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)));
  return camera;
}

inline quillo::cg::Camera orthographicClusterCamera() {
  quillo::cg::Camera camera("CameraEntity");
  camera.updateViewMatrix(glm::lookAt(glm::vec3(3, 1, 10), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)));
  camera.setOrthographic(-9.0f, 9.0f, 6.0f, -6.0f, 1.0f, 30.0f);
  return camera;
}

}  // namespace pryden::test
