#pragma once

#include <array>

#include <glm/vec4.hpp>

#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/ILightScene.h"

namespace pryden {

// The omnidirectional shadow map of point and area lights: two pooled layers in consecutive places
// of one array, each one hemisphere around the light (local +z for hemisphere 0, -z for 1) in a
// paraboloid projection done by the paraboloid shader. A one-sided area light has only the -z
// hemisphere. Render thread only.
class DualParaboloidShadowmap : public IShadowmap {
public:
  DualParaboloidShadowmap();
  ~DualParaboloidShadowmap() override;

  int isDualParaboloid() const override { return 1; }
  // One layer for a one-sided area light, else two, of the component's shadow-map size.
  void allocateBuffers(const ILightComponent& component) override;
  // Nothing without the paraboloid shader (the mark stays, so the map renders once it compiles),
  // unless marked, or without layers. Draws each hemisphere with "uViewMatrix" of the shadow
  // camera, "uLightNearPlane", "uLightFarPlane" and "uParaboloidHemisphereDir", casters culled by
  // the hemisphere's plane while culling is on; clears the mark. The front face and the rest of the
  // GL state it changes are put back.
  void render(ILightComponent& component, ILightShaderLibrary& shaders, ILightScene& scene,
              const quillo::cg::Camera& viewCamera) override;
  // Always two entries: "Front (-Z) -> Rendered: <n> Culled: <m>" and "Back  (+Z) -> ...".
  std::vector<ShadowStatisticsEntry> getStatistics() const override;

  // The hemisphere direction of layer `hemisphere` in a map of `bufferCount` layers: +1 and -1 for
  // two, -1 for a single one.
  static float hemisphereDirection(int hemisphere, int bufferCount);
  // True while culling is off, else whether the box reaches the culling plane's positive side.
  bool isVisible(const quillo::cg::BoundingBox& worldBounds) const;

  const glm::vec4& getCullingPlane() const { return m_cullingPlane; }
  void setCullingPlane(const glm::vec4& plane) { m_cullingPlane = plane; }
  const ShadowCasterStatistics& getHemisphereStatistics(int hemisphere) const {
    return m_statistics.at(static_cast<std::size_t>(hemisphere));
  }

private:
  ShadowCullingPredicate m_isVisible;
  std::array<ShadowCasterStatistics, 2> m_statistics{};
  glm::vec4 m_cullingPlane{0.0f};
};

}  // namespace pryden
