#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "base/cg/BoundingBox.h"
#include "base/cg/Intersection.h"
#include "base/cg/Projection.h"
#include "base/cg/Transformable.h"

namespace quillo::cg {

enum class ProjectionType : std::int32_t {
  Orthographic = 1,
  Perspective = 2,
  Matrix = 3,  // an explicit projection matrix
};

// Indices into the frustum planes.
enum class FrustumPlane : std::int32_t { Near = 0, Far = 1, Left = 2, Right = 3, Top = 4, Bottom = 5 };

// Extents of the view window: at the near plane for a perspective camera, in view units for an
// orthographic one.
struct ViewWindow {
  float top = 0.0f;
  float bottom = 0.0f;
  float right = 0.0f;
  float left = 0.0f;
};

// The camera of views, shadows, cube faces and extinction maps. Holds the current and previous
// projection and view matrices (for motion vectors and reprojection), a second render projection
// handed to the shaders, a sub-pixel jitter, a reverse-depth switch and world-space frustum planes.
// The transform of the base is the camera-to-world matrix, always the inverse of the view matrix.
//
// A perspective camera needs each frame: setPerspective (when changed), setJitter, updateProjection,
// updateViewMatrix. Orthographic and explicit-matrix cameras are complete after their set-up call.
// Used on the render thread only; copies are independent.
class Camera : public Transformable {
public:
  Camera() = default;
  explicit Camera(const glm::mat4& view);
  explicit Camera(const std::string& name);

  // Stores the perspective parameters (angles in radians) and marks projection and frustum dirty;
  // builds no matrix.
  void setPerspective(const float& verticalFov, const float& aspect, const float& nearPlane, const float& farPlane,
                      const glm::dvec2& filmOffset, const float& renderVerticalFov, const float& renderAspect,
                      const glm::dvec2& renderFilmOffset);
  // Rebuilds both projections (perspective or orthographic) when dirty, rolling the previous projection.
  void updateProjection();
  // A perspective without offset and a square render projection of 90 degrees, built at once.
  void applyPerspective(float verticalFov, float aspect, float nearPlane, float farPlane);

  // Orthographic projections follow the reverse-depth switch like perspective ones (rebuilt by
  // updateProjection after a change); the render projection is left alone except by the sized form.
  void setOrthographic(float left, float right, float top, float bottom, float nearPlane, float farPlane,
                       const FilmOffset& filmOffset = std::nullopt);
  // The volume in mirrored camera space (positive z in front): min (left, bottom, near), max (right, top, far).
  void setOrthographic(const BoundingBox& volume, const FilmOffset& filmOffset = std::nullopt);
  // Centred on the view axis, with a render projection of its own size.
  void setOrthographic(float width, float height, float renderWidth, float renderHeight, float nearPlane,
                       float farPlane, const FilmOffset& filmOffset, const FilmOffset& renderFilmOffset);
  void setProjectionMatrix(const glm::mat4& projection);

  // Perspective cameras only; a changed value marks the projection dirty.
  void setJitter(const glm::vec2& jitter);
  // Perspective and orthographic cameras; a changed value marks the projection dirty.
  void setReverseDepth(bool isReverseDepth);
  void setProjectionPreset(std::int32_t preset) { m_projectionPreset = preset; }

  // Rolls the previous view, stores the view, sets the transform to its inverse.
  void updateViewMatrix(const glm::mat4& view);
  // Drops the history: the next frame sees no camera motion.
  void storePreviousMatrices();

  glm::mat4 getViewMatrix() const { return m_view; }
  glm::mat4 getProjectionMatrix() const { return m_projection; }
  const glm::mat4& getPreviousViewMatrix() const { return m_previousView; }
  const glm::mat4& getPreviousProjectionMatrix() const { return m_previousProjection; }
  const glm::mat4& getRenderProjectionMatrix() const { return m_renderProjection; }

  // World-space unit directions of the camera's axes (forward is -z).
  glm::vec3 getRightVector() const;
  glm::vec3 getUpVector() const;
  glm::vec3 getForwardVector() const;

  // Camera-to-world for the mirrored camera space (positive z in front) in which the orthographic
  // volume is defined, optionally shifted by the film offset.
  glm::mat4 computeViewMatrix(bool applyFilmOffset) const;

  // World-space corners of the view at the distance: left-top, right-top, left-bottom, right-bottom.
  // Meaningful for perspective cameras.
  std::array<glm::vec3, 4> getFrustumCorners(float distance) const;
  std::array<glm::vec3, 4> getNearPlaneCorners() const { return getFrustumCorners(m_near); }
  std::array<glm::vec3, 4> getFarPlaneCorners() const { return getFrustumCorners(m_far); }

  // Recomputes the world-space planes of a perspective camera when dirty (always in standard depth).
  void updateFrustumPlanes() const;
  void invalidateFrustum() { m_isFrustumDirty = true; }
  // Perspective: the box against the frustum planes (the far plane skipped when far is 0); the index
  // of the rejecting plane goes to planeIndex when given. Orthographic: the box against the view
  // volume. Explicit matrix: always true.
  bool isVisible(const BoundingBox& box, std::int32_t* planeIndex = nullptr) const;

  ProjectionType getProjectionType() const { return m_projectionType; }
  std::int32_t getProjectionPreset() const { return m_projectionPreset; }
  bool isReverseDepth() const { return m_isReverseDepth; }
  float getAspectRatio() const { return m_aspectRatio; }
  float getRenderAspectRatio() const { return m_renderAspectRatio; }
  float getVerticalFov() const { return m_verticalFov; }
  float getHorizontalFov() const { return m_horizontalFov; }
  float getRenderVerticalFov() const { return m_renderVerticalFov; }
  float getNear() const { return m_near; }
  float getFar() const { return m_far; }
  const glm::dvec2& getFilmOffset() const { return m_filmOffset; }
  const glm::dvec2& getRenderFilmOffset() const { return m_renderFilmOffset; }
  // Order: near, far, left, right, top, bottom; (a, b, c, d) with unit normals pointing inwards.
  const std::array<glm::vec4, 6>& getFrustumPlanes() const { return m_frustumPlanes; }
  bool isFrustumDirty() const { return m_isFrustumDirty; }
  bool isProjectionDirty() const { return m_isProjectionDirty; }
  const ViewWindow& getNearPlaneWindow() const { return m_nearPlaneWindow; }
  const glm::vec2& getRenderOrthographicSize() const { return m_renderOrthographicSize; }
  const glm::vec2& getJitter() const { return m_jitter; }
  const BoundingBox& getOrthographicVolume() const { return m_orthographicVolume; }
  float getVolumetricsFarClip() const { return m_volumetricsFarClip; }
  void setVolumetricsFarClip(float farClip) { m_volumetricsFarClip = farClip; }

private:
  void setOrthographicVolume(float left, float right, float top, float bottom, float nearPlane, float farPlane,
                             const FilmOffset& filmOffset);
  void buildOrthographicProjections();

  ProjectionType m_projectionType = ProjectionType::Perspective;
  std::int32_t m_projectionPreset = 0;
  bool m_isReverseDepth = false;
  float m_aspectRatio = 1.0f;
  float m_renderAspectRatio = 1.0f;
  float m_verticalFov = 0.0f;
  float m_horizontalFov = 0.0f;
  float m_renderVerticalFov = 0.0f;
  float m_far = 1000.0f;  // 0: no far-plane culling
  float m_near = 1.0f;
  glm::dvec2 m_filmOffset{0.0};
  glm::dvec2 m_renderFilmOffset{0.0};
  mutable std::array<glm::vec4, 6> m_frustumPlanes{};
  mutable bool m_isFrustumDirty = true;
  ViewWindow m_nearPlaneWindow;
  glm::vec2 m_renderOrthographicSize{0.0f};
  bool m_hasOrthographicRenderProjection = false;
  glm::vec2 m_jitter{0.0f};
  glm::mat4 m_projection{1.0f};
  glm::mat4 m_previousProjection{1.0f};
  glm::mat4 m_renderProjection{1.0f};
  bool m_isProjectionDirty = true;
  glm::mat4 m_view{1.0f};
  glm::mat4 m_previousView{1.0f};
  BoundingBox m_orthographicVolume{glm::vec3(0.0f), glm::vec3(1.0f)};
  float m_volumetricsFarClip = 6000.0f;
  // The view volume's culling test, rebuilt when the volume, the film offset or the transform it
  // was built from changed (the transform is compared, as the base lets it be set directly).
  mutable OrientedBoxTest m_orthographicTest;
  mutable glm::mat4 m_orthographicTestTransform{1.0f};
  mutable bool m_isOrthographicTestDirty = true;
};

}  // namespace quillo::cg
