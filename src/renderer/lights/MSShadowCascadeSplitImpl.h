#pragma once

#include <array>

#include <glm/mat4x4.hpp>

#include "base/cg/BoundingBox.h"
#include "renderer/lights/ShadowCascadeSplitImpl.h"

namespace pryden {

// Practical split scheme with stable, texel-snapped cascades. Each cascade covers the view from the
// eye to its far split; its light-space rectangle has the size of that slice's diagonal whatever
// the camera's orientation, is snapped to whole shadow texels, and takes near and far from the
// part of the scene box inside it. Fixed tables, no allocation; render thread only.
class MSShadowCascadeSplitImpl : public ShadowCascadeSplitImpl {
public:
  MSShadowCascadeSplitImpl();

  // A camera with a near plane at or behind the eye or a far plane not beyond it, or a map
  // without texels, is refused (warning, nothing changed). More
  // than kMaxCascades cascades are cut to kMaxCascades, fewer than one raised to one (warning).
  // A scene box that is empty or has no size skips the shrink-to-world step; a cascade that sees
  // nothing of the scene box gets a degenerate projection (near at the largest float, far at its
  // negative) and draws nothing useful.
  [[nodiscard]] bool computeCascades(const CascadeSplitInput& input, const quillo::cg::Camera& viewCamera) override;

  const glm::mat4& getViewMatrix(int i) const { return m_viewMatrices.at(i); }
  const glm::mat4& getProjectionMatrix(int i) const { return m_projectionMatrices.at(i); }
  // View depth of the cascade's far end.
  float getFarSplitDistance(int i) const { return m_farSplitDistances.at(i); }
  // |far - near| of the cascade's light projection.
  float getDepthExtent(int i) const { return m_depthExtents.at(i); }
  // (left, bottom, near) to (right, top, far) in light space.
  const quillo::cg::BoundingBox& getLightSpaceBox(int i) const { return m_lightSpaceBoxes.at(i); }
  // The factor k of the shrink-to-world step (far = k * scene diagonal + near).
  float getWorldSizeMultiple() const { return m_worldSizeMultiple; }
  // The cascades' far splits in thousandths of the distance range.
  float getPartition(int i) const { return m_partitions.at(i); }

private:
  std::array<glm::mat4, kMaxCascades> m_viewMatrices;
  std::array<glm::mat4, kMaxCascades> m_projectionMatrices;
  std::array<float, kMaxCascades> m_farSplitDistances{};
  std::array<float, kMaxCascades> m_depthExtents{};
  std::array<quillo::cg::BoundingBox, kMaxCascades> m_lightSpaceBoxes;
  float m_worldSizeMultiple = 1.0f;
  std::array<float, kMaxCascades> m_partitions{};
};

}  // namespace pryden
