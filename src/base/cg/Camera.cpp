/*
 * Keeps a camera's projection, view and culling data in step while its parameters change one at a
 * time. Perspective setters only store values and set dirty flags; updateProjection then builds
 * the matrices, and the frustum planes are built lazily by the first visibility test that needs
 * them. Orthographic set-up builds at once, and an explicit matrix is taken as given. Previous
 * matrices are rolled just before the current ones are overwritten, so the number and order of
 * update calls in a frame decide what motion is seen.
 */
#include "base/cg/Camera.h"

#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "base/cg/Intersection.h"

namespace quillo::cg {

Camera::Camera(const glm::mat4& view) {
  updateViewMatrix(view);
}

Camera::Camera(const std::string& name) {
  setName(name);
}

void Camera::setPerspective(const float& verticalFov, const float& aspect, const float& nearPlane,
                            const float& farPlane, const glm::dvec2& filmOffset, const float& renderVerticalFov,
                            const float& renderAspect, const glm::dvec2& renderFilmOffset) {
  m_projectionType = ProjectionType::Perspective;
  m_verticalFov = verticalFov;
  m_aspectRatio = aspect;
  m_near = nearPlane;
  m_far = farPlane;
  m_filmOffset = filmOffset;
  m_renderVerticalFov = renderVerticalFov;
  m_renderAspectRatio = renderAspect;
  m_renderFilmOffset = renderFilmOffset;
  // Follows the main field of view and aspect, not the render pair.
  m_horizontalFov = computeHorizontalFov(m_verticalFov, m_aspectRatio);
  m_isProjectionDirty = true;
  m_isFrustumDirty = true;
  m_isOrthographicTestDirty = true;
}

void Camera::updateProjection() {
  // Nothing is rolled when the projection is clean, so the previous matrix keeps its older value
  // until the next rebuild or storePreviousMatrices.
  if (!m_isProjectionDirty) {
    return;
  }
  if (m_projectionType == ProjectionType::Orthographic) {
    buildOrthographicProjections();
    return;
  }
  // An explicit matrix must not be overwritten from stored angles. The dirty flag stays set on
  // this path.
  if (m_projectionType != ProjectionType::Perspective) {
    return;
  }
  m_previousProjection = m_projection;
  m_projection = makePerspective(m_verticalFov, m_aspectRatio, m_filmOffset, m_near, m_far, m_jitter, m_isReverseDepth);
  m_renderProjection = makePerspective(m_renderVerticalFov, m_renderAspectRatio, m_renderFilmOffset, m_near, m_far,
                                       m_jitter, m_isReverseDepth);
  // Half the window height at the near plane: a 90 degree field of view with near 0.1 gives top
  // 0.1, and an aspect of 2 gives right 0.2.
  m_nearPlaneWindow.top = std::tan(m_verticalFov / 2.0f) * m_near;
  m_nearPlaneWindow.bottom = -m_nearPlaneWindow.top;
  m_nearPlaneWindow.right = m_nearPlaneWindow.top * m_aspectRatio;
  m_nearPlaneWindow.left = -m_nearPlaneWindow.right;
  m_isProjectionDirty = false;
  m_isOrthographicTestDirty = true;
}

// Reads the window, planes and film offsets already stored, so callers must set those first. The
// jitter is not applied here.
void Camera::buildOrthographicProjections() {
  const ViewWindow& w = m_nearPlaneWindow;
  m_previousProjection = m_projection;
  m_projection = makeOrthographic(w.left, w.right, w.top, w.bottom, m_filmOffset, m_near, m_far, m_isReverseDepth);
  if (m_hasOrthographicRenderProjection) {
    const glm::vec2 half = m_renderOrthographicSize / 2.0f;
    m_renderProjection =
        makeOrthographic(-half.x, half.x, half.y, -half.y, m_renderFilmOffset, m_near, m_far, m_isReverseDepth);
  }
  m_isProjectionDirty = false;
}

void Camera::applyPerspective(float verticalFov, float aspect, float nearPlane, float farPlane) {
  const glm::dvec2 noOffset(0.0);
  const float renderFov = 1.5707964f;
  const float renderAspect = 1.0f;
  setPerspective(verticalFov, aspect, nearPlane, farPlane, noOffset, renderFov, renderAspect, noOffset);
  updateProjection();
}

void Camera::setOrthographic(float left, float right, float top, float bottom, float nearPlane, float farPlane,
                             const FilmOffset& filmOffset) {
  // Cleared before the shared set-up, which builds immediately; a flag left from an earlier sized
  // call would rebuild the render projection too.
  m_hasOrthographicRenderProjection = false;
  setOrthographicVolume(left, right, top, bottom, nearPlane, farPlane, filmOffset);
}

void Camera::setOrthographicVolume(float left, float right, float top, float bottom, float nearPlane, float farPlane,
                                   const FilmOffset& filmOffset) {
  m_projectionType = ProjectionType::Orthographic;
  m_nearPlaneWindow = {top, bottom, right, left};
  m_near = nearPlane;
  m_far = farPlane;
  m_orthographicVolume = BoundingBox({left, bottom, nearPlane}, {right, top, farPlane});
  m_filmOffset = filmOffset.value_or(glm::dvec2(0.0));
  m_isOrthographicTestDirty = true;
  // Built without looking at the dirty flag, so each set-up call rolls the previous projection,
  // even with unchanged values.
  buildOrthographicProjections();
}

void Camera::setOrthographic(const BoundingBox& volume, const FilmOffset& filmOffset) {
  // The y bounds are passed as max then min because the parameters run top before bottom.
  setOrthographic(volume.min.x, volume.max.x, volume.max.y, volume.min.y, volume.min.z, volume.max.z, filmOffset);
}

void Camera::setOrthographic(float width, float height, float renderWidth, float renderHeight, float nearPlane,
                             float farPlane, const FilmOffset& filmOffset, const FilmOffset& renderFilmOffset) {
  // The render size, offset and flag must be in place before the shared set-up, as it builds both
  // projections before returning.
  m_hasOrthographicRenderProjection = true;
  m_renderOrthographicSize = {renderWidth, renderHeight};
  m_renderFilmOffset = renderFilmOffset.value_or(glm::dvec2(0.0));
  setOrthographicVolume(-width / 2.0f, width / 2.0f, height / 2.0f, -height / 2.0f, nearPlane, farPlane, filmOffset);
}

// Rolls the history on each call. The near and far values, angles and window keep what an earlier
// set-up stored and need not match this matrix.
void Camera::setProjectionMatrix(const glm::mat4& projection) {
  m_previousProjection = m_projection;
  m_projection = projection;
  m_projectionType = ProjectionType::Matrix;
}

void Camera::setJitter(const glm::vec2& jitter) {
  if (m_projectionType != ProjectionType::Perspective) {
    return;
  }
  // Setting the same jitter again leaves the projection clean, which avoids a rebuild that would
  // also roll the previous matrix.
  if (jitter.x != m_jitter.x || jitter.y != m_jitter.y) {
    m_jitter = jitter;
    m_isProjectionDirty = true;
  }
}

void Camera::setReverseDepth(bool isReverseDepth) {
  if (isReverseDepth != m_isReverseDepth) {
    m_isReverseDepth = isReverseDepth;
    m_isProjectionDirty = true;
  }
}

void Camera::updateViewMatrix(const glm::mat4& view) {
  // Must come before the overwrite. A second call within a frame makes the first call's view the
  // previous one, and the motion since the last frame is lost.
  m_previousView = m_view;
  m_view = view;
  // The view has to be invertible, since the transform, the axis vectors and orthographic culling
  // all derive from this inverse.
  setTransform(glm::inverse(view));
  m_isFrustumDirty = true;
}

void Camera::storePreviousMatrices() {
  m_previousView = m_view;
  m_previousProjection = m_projection;
}

glm::vec3 Camera::getRightVector() const {
  // w = 0 keeps the camera's position out of the direction, and normalizing removes any scale in
  // the transform.
  return glm::normalize(glm::vec3(getTransform() * glm::vec4(1, 0, 0, 0)));
}

glm::vec3 Camera::getUpVector() const {
  return glm::normalize(glm::vec3(getTransform() * glm::vec4(0, 1, 0, 0)));
}

glm::vec3 Camera::getForwardVector() const {
  return glm::normalize(glm::vec3(getTransform() * glm::vec4(0, 0, -1, 0)));
}

glm::mat4 Camera::computeViewMatrix(bool applyFilmOffset) const {
  // The mirror is on the right, so it acts first: (0, 0, 5) in the volume's space becomes (0, 0,
  // -5) in camera space, which lies in front.
  glm::mat4 m = getTransform() * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
  if (applyFilmOffset) {
    const glm::vec2 offset(m_filmOffset);
    const ViewWindow& w = m_nearPlaneWindow;
    // The offset is a fraction of the window's size, applied along the camera's own axes: a window
    // 10 wide with offset 0.1 moves by 1 unit. The y part is negated.
    m = m *
        glm::translate(glm::mat4(1.0f), glm::vec3((w.right - w.left) * offset.x, -(w.top - w.bottom) * offset.y, 0.0f));
  }
  return m;
}

std::array<glm::vec3, 4> Camera::getFrustumCorners(float distance) const {
  const glm::mat4 inverseProjection = glm::inverse(m_projection);
  const glm::mat4 inverseView = glm::inverse(m_view);
  // Directions at unit depth: w is left as it is on purpose.
  const glm::vec4 a = inverseProjection * glm::vec4(-1, 1, 0, 1);
  // Two opposite corners are enough: a supplies left and top, b supplies right and bottom. With 90
  // degrees, aspect 1 and no offset or jitter, a is (-1, 1), so distance 10 gives (-10, 10, -10)
  // in camera space.
  const glm::vec4 b = inverseProjection * glm::vec4(1, -1, 0, 1);
  const auto at = [&](float x, float y) {
    return glm::vec3(inverseView * glm::vec4(distance * x, distance * y, -distance, 1.0f));
  };
  return {at(a.x, a.y), at(b.x, a.y), at(a.x, b.y), at(b.x, b.y)};
}

void Camera::updateFrustumPlanes() const {
  if (m_projectionType != ProjectionType::Perspective || !m_isFrustumDirty) {
    return;
  }
  // Built apart from m_projection with reverse depth off, so that near and far keep their places
  // below whichever way the camera's depth runs.
  const glm::mat4 p = makePerspective(m_verticalFov, m_aspectRatio, m_filmOffset, m_near, m_far, m_jitter, false);
  const glm::mat4 m = p * m_view;
  // glm stores columns, so a row is gathered across the four of them.
  const auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  // Each sum or difference is one clip inequality, such as x >= -w for the left plane. The order
  // must match FrustumPlane, because isVisible uses and reports these indices.
  m_frustumPlanes = {r3 + r2, r3 - r2, r3 + r0, r3 - r0, r3 - r1, r3 + r1};
  for (glm::vec4& plane : m_frustumPlanes) {
    // Dividing by the normal's length turns the plane equation into a true distance, comparable
    // with the box's extent.
    plane /= glm::length(glm::vec3(plane));
  }
  m_isFrustumDirty = false;
}

bool Camera::isVisible(const BoundingBox& box, std::int32_t* planeIndex) const {
  switch (m_projectionType) {
    case ProjectionType::Perspective: {
      updateFrustumPlanes();
      const glm::vec3 c = box.getCenter();
      const glm::vec3 h = box.getHalfExtent();
      for (std::int32_t i = 0; i < 6; ++i) {
        if (i == static_cast<std::int32_t>(FrustumPlane::Far) && m_far == 0.0f) {
          continue;
        }
        const glm::vec4& p = m_frustumPlanes[i];
        const float s = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
        // The box's reach along the plane's normal. For normal (1, 0, 0) and half extents (1, 2,
        // 3) it is 1: a centre at distance -0.5 is kept, one at -1.5 rejected. An empty box has a
        // NaN centre and is rejected.
        const float r = std::abs(h.x * p.x) + std::abs(h.y * p.y) + std::abs(h.z * p.z);
        // Written so that a NaN distance counts as outside.
        if (!(s >= -r)) {
          if (planeIndex) {
            *planeIndex = i;
          }
          return false;
        }
      }
      // No single plane rejected the box. This is conservative: a box beyond a frustum edge can
      // pass too. planeIndex is left unwritten here.
      return true;
    }
    case ProjectionType::Orthographic:
      // The flag covers volume and film offset changes, the byte comparison a moved transform.
      // Both must be refreshed after a rebuild, or the test would be rebuilt on each call.
      if (m_isOrthographicTestDirty ||
          std::memcmp(&m_orthographicTestTransform, &getTransform(), sizeof(glm::mat4)) != 0) {
        m_orthographicTest = OrientedBoxTest(m_orthographicVolume, computeViewMatrix(true));
        m_orthographicTestTransform = getTransform();
        m_isOrthographicTestDirty = false;
      }
      return m_orthographicTest.intersects(box);
    default:
      return true;
  }
}

}  // namespace quillo::cg
