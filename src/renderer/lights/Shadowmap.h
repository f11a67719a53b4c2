#pragma once

#include <cstdint>

#include "base/cg/Intersection.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/ILightScene.h"

namespace pryden {

// The single planar depth view of a spot light, rendered from its shadow camera (a perspective of
// the outer cone angle) into one pooled layer; the "PlanarShadows" lighting variant samples it.
// Render thread only.
class Shadowmap : public IShadowmap {
public:
  Shadowmap();
  ~Shadowmap() override;

  // One layer of the component's shadow-map size; stores the light type.
  void allocateBuffers(const ILightComponent& component) override;
  // Nothing unless marked and holding a layer. Clears the layer to 1, draws the casters (culled
  // against the spot cone while culling is on) with "uViewMatrix" and "uProjectionMatrix" of the
  // shadow camera and clears the mark. The GL state it changes is put back.
  void render(ILightComponent& component, ILightShaderLibrary& shaders, ILightScene& scene,
              const quillo::cg::Camera& viewCamera) override;
  // "Rendered: <n> Culled: <m>" in debug colour 0.
  std::vector<ShadowStatisticsEntry> getStatistics() const override;

  // True while culling is off, else whether the box meets the culling cone.
  bool isVisible(const quillo::cg::BoundingBox& worldBounds) const;

  const quillo::cg::Cone& getCullingCone() const { return m_cullingCone; }
  const ShadowCasterStatistics& getCasterStatistics() const { return m_statistics; }

private:
  std::int32_t m_lightType = 0;
  ShadowCullingPredicate m_isVisible;
  ShadowCasterStatistics m_statistics;
  quillo::cg::Cone m_cullingCone;
};

}  // namespace pryden
