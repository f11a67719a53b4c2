#pragma once

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace quillo::gl {
class Shader;
}
namespace pryden::shared {
struct MaterialAssignmentSettings;
}

namespace pryden {

// The matrices and vectors that map world positions to texture space for a material assignment's
// projection: a rotation-scale and a position for every projection type (type 3 keeps its y off
// zero, type 8 shears the projection axis) and, for type 9, the projector through the assignment's
// camera. The per-type mapping itself is the shaders'. Render thread only.
class TextureProjectionParams {
public:
  // Sizes (placement and camera) nearer to zero than this count as this, keeping their sign.
  static constexpr float kMinSize = 1.0e-6f;

  TextureProjectionParams() = default;
  explicit TextureProjectionParams(const shared::MaterialAssignmentSettings& assignment);

  // Recomputes every member; an assignment without a material id changes nothing. Degenerate
  // placements and cameras never divide by zero: sizes are kept off zero, and a camera whose
  // projection cannot be built (zoom, field of view, clip range or aspect of zero) leaves the
  // camera matrix at identity with a warning.
  void update(const shared::MaterialAssignmentSettings& assignment);

  glm::mat3 getRotationScale() const { return m_rotationScale; }
  glm::vec3 getPosition() const { return m_position; }
  glm::mat4 getProjectorMatrix() const { return m_projector; }

  // "uTextureProjType", "uTexCoordRotationScale", "uTexCoordPosition", "uTextureOffset",
  // "uTextureTiling", "uTextureSeamlessRepeat", "uTextureRepeat"; "uTextureProjectorMatrix" only for
  // camera projection.
  void setUniforms(quillo::gl::Shader& shader, const shared::MaterialAssignmentSettings& assignment) const;

private:
  glm::mat3 m_rotationScale{1.0f};
  glm::vec3 m_position{0.0f};
  glm::mat4 m_projector{1.0f};
};

}  // namespace pryden
