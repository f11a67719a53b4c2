#pragma once

#include <array>
#include <memory>

#include <glm/mat4x4.hpp>

#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/ILightScene.h"
#include "renderer/lights/MSShadowCascadeSplitImpl.h"

namespace pryden {

// The shadow map of a directional light: one orthographic depth layer per cascade (the light's
// "Cascades" "Count", 1 to 8), consecutive layers of one pooled array, each covering one depth
// interval of the view camera as the cascade split places it. Render thread only.
class CascadedShadowmaps : public IShadowmap {
public:
  static constexpr int kMaxCascades = ShadowCascadeSplitImpl::kMaxCascades;

  CascadedShadowmaps();
  ~CascadedShadowmaps() override;

  bool isCascaded() const override { return true; }
  // One layer per cascade of the component's shadow-map size. A count outside 1 to 8 is clamped
  // into it (warning): the split tables and the GPU cascade records hold eight.
  void allocateBuffers(const ILightComponent& component) override;
  // Nothing unless marked, holding layers and with the component's cascade updates on (the mark
  // then stays). Draws every cascade with the split's matrices of the last updateCascades, depth
  // clamped so that casters in front of a cascade's near plane still write depth, and clears the
  // mark. The GL state it changes is put back.
  void render(ILightComponent& component, ILightShaderLibrary& shaders, ILightScene& scene,
              const quillo::cg::Camera& viewCamera) override;
  // Each cascade's light-space box in its debug colour, with crosses at its centre and the light.
  void renderDebug(ILightComponent& component, quillo::gl::Shader& debugShader) override;
  // "[i] Rendered: <n> Culled: <m>" per cascade in colour i, then "[SUM] ..." in white.
  std::vector<ShadowStatisticsEntry> getStatistics() const override;

  // Places the cascades for the view camera while the map is marked; nothing otherwise.
  void updateCascades(ILightScene& scene, const ILightComponent& component, const quillo::cg::Camera& viewCamera);
  // True while culling is off, else whether the world box, seen from the light, meets the current
  // cascade's light-space box.
  bool isVisible(const quillo::cg::BoundingBox& worldBounds) const;

  const MSShadowCascadeSplitImpl& getCascadeSplit() const { return *m_split; }
  const ShadowCasterStatistics& getCascadeStatistics(int cascade) const { return m_statistics.at(static_cast<std::size_t>(cascade)); }
  void setCurrentCascade(int cascade) { m_currentCascade = cascade; }
  void setCullingMatrix(const glm::mat4& matrix) { m_cullingMatrix = matrix; }

private:
  std::unique_ptr<MSShadowCascadeSplitImpl> m_split;
  ShadowCullingPredicate m_isVisible;
  std::array<ShadowCasterStatistics, kMaxCascades> m_statistics{};
  int m_currentCascade = 0;
  glm::mat4 m_cullingMatrix{1.0f};
};

}  // namespace pryden
