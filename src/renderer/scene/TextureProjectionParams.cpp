/*
 * Turns a material assignment's placement into the rotation-scale, position and projector that
 * texture lookups use, then hands them to a shader. The update first guards sizes against zero,
 * then builds the rotation-scale and the position from it, and goes on to the projector only for
 * camera projection. The upload mixes these stored results with values read straight from the
 * assignment it is given, so it should get the same assignment as the last update.
 */
#include "renderer/scene/TextureProjectionParams.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/cg/Projection.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "scenemodel/MaterialAssignmentSettings.h"

namespace pryden {

namespace {

using shared::CameraSettings;
using shared::MaterialAssignmentSettings;

constexpr std::int32_t kPlanarYProjection = 3;
constexpr std::int32_t kShearProjection = 8;

glm::mat4 rotation(float angle, const glm::vec3& axis) {
  return glm::mat4_cast(glm::angleAxis(angle, axis));
}

// The negated comparison also catches NaN, for which every comparison is false, so NaN becomes
// plus or minus kMinSize as well. Negative zero keeps its sign: -0.0 gives -1.0e-6. Infinity
// passes unchanged.
float offZero(float value) {
  if (!(std::abs(value) >= TextureProjectionParams::kMinSize)) {
    return std::signbit(value) ? -TextureProjectionParams::kMinSize : TextureProjectionParams::kMinSize;
  }
  return value;
}

// Unlike offZero this refuses instead of replacing, and it also turns infinity away. Negative
// values are accepted.
bool isUsable(float value) {
  return std::isfinite(value) && std::abs(value) >= TextureProjectionParams::kMinSize;
}

// The camera's projection, or nothing when it would divide by zero.
std::optional<glm::mat4> cameraProjection(const CameraSettings& camera, const glm::dvec2& filmOffset,
                                          float outputAspect) {
  const bool hasClipRange = std::isfinite(camera.farPlane - camera.nearPlane) &&
                            std::abs(camera.farPlane - camera.nearPlane) >= TextureProjectionParams::kMinSize;
  if (camera.projectionType == CameraSettings::projectionOrthographic) {
    if (!isUsable(camera.zoom) || !hasClipRange) {
      return std::nullopt;
    }
    // A zoom of 2 makes the view 512 units wide, so the half width is 256. The same extent serves
    // both axes; the film aspect ratio is applied later, in update.
    const auto halfWidth = static_cast<float>(1024.0 / static_cast<double>(camera.zoom)) * 0.5f;
    return quillo::cg::makeOrthographic(-halfWidth, halfWidth, halfWidth, -halfWidth, filmOffset, camera.nearPlane,
                                        camera.farPlane);
  }
  // The upper bound stays just under pi, where the tangent of half the angle grows without limit.
  // A near plane of zero is refused only on this perspective path; the orthographic one needs just
  // a clip range.
  const bool hasFov = std::isfinite(camera.verticalFov) && camera.verticalFov > TextureProjectionParams::kMinSize &&
                      camera.verticalFov < 3.14159f;
  if (!hasFov || !hasClipRange || !isUsable(camera.nearPlane) || !isUsable(outputAspect)) {
    return std::nullopt;
  }
  return quillo::cg::makePerspective(camera.verticalFov, 1.0f, filmOffset * static_cast<double>(outputAspect),
                                     camera.nearPlane, camera.farPlane, glm::vec2(0.0f), false);
}

}  // namespace

// Without a material id the members keep their defaults: identity matrices and a zero position.
TextureProjectionParams::TextureProjectionParams(const MaterialAssignmentSettings& assignment) {
  update(assignment);
}

void TextureProjectionParams::update(const MaterialAssignmentSettings& assignment) {
  if (!assignment.MaterialId.isAssigned()) {
    return;
  }
  glm::vec3 p = assignment.Position;
  if (assignment.Projection == kPlanarYProjection && static_cast<double>(p.y) >= 0.0 &&
      static_cast<double>(p.y) < 0.0001) {
    p.y = 0.0001f;
  }
  const glm::vec3& angles = assignment.Rotation;
  // Read from right to left: a vector turns about y first, then x, then z. The angles are in
  // radians, as glm::angleAxis takes them.
  const glm::mat4 r = rotation(angles.z, glm::vec3(0.0f, 0.0f, 1.0f)) *
                      rotation(-angles.y, glm::vec3(1.0f, 0.0f, 0.0f)) *
                      rotation(-angles.x, glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::vec3 size(offZero(assignment.Size.x), offZero(assignment.Size.y), offZero(assignment.Size.z));
  glm::mat4 shear(1.0f);
  if (assignment.Projection == kShearProjection) {
    // The sizes are already off zero here, so the sum cannot be zero. For a size of (1, 1, 1), k
    // is 0.5, and each unit of z moves x by -0.375 and y by 0.5.
    const float k = 1.0f / (std::abs(size.x) + std::abs(size.y));
    const float sign = assignment.Size.z < 0.0f ? -1.0f : 1.0f;
    shear[2][0] = sign * -0.75f * k * size.x;
    shear[2][1] = sign * k * size.y;
  }
  const glm::mat3 b(shear * r);
  const glm::mat3 s(glm::vec3(1.0f / size.x, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f / size.y, 0.0f),
                    glm::vec3(0.0f, 0.0f, 1.0f / size.z));
  const glm::mat3 flip(glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
  // Rotation and shear come first, then the division by size, then the z flip. Changing the order
  // would scale along the unrotated axes.
  m_rotationScale = flip * s * b;
  // The position goes through the finished matrix, so it is already rotated and scaled. With no
  // rotation, size (2, 2, 2) and position (4, 0, 6), the result is (-2, 0, -3).
  m_position = m_rotationScale * glm::vec3(-p.x, -p.y, p.z);
  // Reset before the early return, so that an assignment that changes away from camera projection
  // does not keep its old projector.
  m_projector = glm::mat4(1.0f);
  if (assignment.Projection != MaterialAssignmentSettings::cameraProjection) {
    return;
  }

  const CameraSettings& camera = assignment.ProjCamera;
  const glm::dvec2 filmOffset(camera.filmOffset.x, 0.75 * camera.filmOffset.y);
  const bool isKnownType = camera.projectionType == CameraSettings::projectionOrthographic ||
                           camera.projectionType == CameraSettings::projectionPerspective;
  // Stays identity for an unknown type or a degenerate camera. The view matrix, film scale, offset
  // and tiling below still apply, so the projector as a whole need not be identity.
  glm::mat4 projection(1.0f);
  if (!isKnownType) {
    LOG(WARNING) << "Unsupported camera projection type for texture-projection";
  } else if (const auto made = cameraProjection(camera, filmOffset, assignment.OutputAspectRatio)) {
    projection = *made;
  } else {
    LOG(WARNING) << "[TextureProjection] Degenerate projection camera (zoom " << camera.zoom << ", field of view "
                 << camera.verticalFov << ", clip " << camera.nearPlane << " to " << camera.farPlane
                 << ", output aspect " << assignment.OutputAspectRatio << "): identity projection used";
  }
  float aspect = camera.projectionType == CameraSettings::projectionPerspective ? assignment.OutputAspectRatio : 1.0f;
  // An unusable output aspect only made the projection fall back above; this guard keeps the
  // divisions by aspect below finite when it is zero or NaN.
  aspect = offZero(aspect);
  // The offset is applied before this scale, so the aspect cancels out of the translation: u is
  // TilingU * (0.5 * x / aspect + 0.5 - OffsetU). With tiling 1 and offset 0, x from -aspect to
  // aspect gives u from 0 to 1. The empty third column drops depth, while w is kept for the
  // perspective divide.
  const glm::mat4 tiling(glm::vec4(0.5f / aspect * assignment.TilingU, 0.0f, 0.0f, 0.0f),
                         glm::vec4(0.0f, 0.5f / aspect * assignment.TilingV, 0.0f, 0.0f), glm::vec4(0.0f),
                         glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  const glm::mat4 offset = glm::translate(
      glm::mat4(1.0f), 2.0f * aspect * glm::vec3(0.5f - assignment.OffsetU, assignment.OffsetV - 0.5f, 0.5f));
  glm::mat4 film(1.0f);
  film[1][1] = assignment.FilmAspectRatio;
  m_projector = tiling * offset * film * projection * camera.viewMatrix;
}

void TextureProjectionParams::setUniforms(quillo::gl::Shader& shader,
                                          const MaterialAssignmentSettings& assignment) const {
  shader.setUniform("uTextureProjType", static_cast<GLuint>(assignment.Projection));
  shader.setUniform("uTexCoordRotationScale", m_rotationScale);
  shader.setUniform("uTexCoordPosition", m_position);
  shader.setUniform("uTextureOffset", glm::vec2(assignment.OffsetU, assignment.OffsetV));
  shader.setUniform("uTextureTiling", glm::vec2(assignment.TilingU, assignment.TilingV));
  shader.setUniform("uTextureSeamlessRepeat", GLint{assignment.SeamlessRepeat ? 1 : 0});
  // With tiling off the stored repeat counts are ignored and a single repeat is sent.
  shader.setUniform("uTextureRepeat",
                    assignment.TileEnabled ? glm::vec2(assignment.RepeatU, assignment.RepeatV) : glm::vec2(1.0f));
  // For other projection types the uniform is not written, so the program keeps whatever matrix it
  // held before.
  if (assignment.Projection == MaterialAssignmentSettings::cameraProjection) {
    shader.setUniform("uTextureProjectorMatrix", m_projector);
  }
}

}  // namespace pryden
