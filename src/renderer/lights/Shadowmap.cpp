/*
 * Renders a light's casters into the depth layer it took from the shadow memory and keeps the
 * counts of that pass for the debug display. Allocation stores the light type, which later decides
 * whether a culling cone can be set. A render fills the cone first and then hands the scene a
 * predicate that reads it for each box it is asked about.
 */
#include "renderer/lights/Shadowmap.h"

#include <string>

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/ILightShaderLibrary.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/lights/detail/ShadowPassState.h"
#include "renderer/targets/RenderToTextureBuffer.h"

namespace pryden {

// The predicate captures this, so it is valid only while the map stays at the same address.
Shadowmap::Shadowmap() : m_isVisible([this](const quillo::cg::BoundingBox& box) { return isVisible(box); }) {}

Shadowmap::~Shadowmap() = default;

void Shadowmap::allocateBuffers(const ILightComponent& component) {
  m_lightType = component.getLight().type;
  requestBuffers(component.getShadowMapSize(), 1);
}

bool Shadowmap::isVisible(const quillo::cg::BoundingBox& worldBounds) const {
  return !m_isCulling || quillo::cg::intersectsCone(m_cullingCone, worldBounds);
}

void Shadowmap::render(ILightComponent& component, ILightShaderLibrary& shaders, ILightScene& scene,
                       const quillo::cg::Camera&) {
  // Both caster shaders are requested on every call, even when the test below ends it.
  const ShadowCasterShaders casterShaders{shaders.getShadowDepthShader(false), shaders.getShadowDepthShader(true)};
  if (!m_needsUpdate || m_buffers.empty() || m_buffers.front()->getTexture() == nullptr) {
    return;
  }
  quillo::gl::DebugGroup group("Shadowmap");
  RenderStateScope states(RenderStateScope::OnItsOwn::PutsBackWhatItFound);
  const quillo::cg::Camera camera = component.getShadowCamera();

  RenderToTextureBuffer& buffer = *m_buffers.front();
  buffer.bind();
  states.use(detail::shadowPassState(states.base(), buffer.getSize()));
  const float clearDepth = 1.0f;
  // Depth 1 is the farthest value, so untouched texels cast no shadow. A clear obeys the depth
  // mask and the scissor, so it has to follow the pass state set above.
  glClearNamedFramebufferfv(buffer.getFramebuffer().getId(), GL_DEPTH, 0, &clearDepth);

  const glm::mat4 view = camera.getViewMatrix();
  const glm::mat4 projection = camera.getProjectionMatrix();
  if (m_isCulling) {
    if (m_lightType == shared::Light::typeSpot) {
      // The cone must be complete before the casters are drawn, since isVisible tests boxes
      // against it during that call.
      m_cullingCone.vertex = camera.getPosition();
      m_cullingCone.direction = camera.getForwardVector();
      m_cullingCone.angle = component.getLight().spot.outerAngle;
      m_cullingCone.height = quillo::cg::Cone::kUnbounded;
    } else {
      LOG(WARNING) << "[Shadowmap] Shadow-map culling not implemented for light-type: "
                   << shared::lightTypeLabel(m_lightType);
    }
  }
  // Reset here and not at the top, so a skipped call leaves the counts of the last real render
  // readable.
  m_statistics = {};
  scene.renderShadowCasters(
      casterShaders,
      [&](quillo::gl::Shader& shader) {
        shader.setUniform("uViewMatrix", view);
        shader.setUniform("uProjectionMatrix", projection);
      },
      m_isVisible, &m_statistics);
  buffer.unbind();
  // Cleared only after drawing: a call that returned early for want of a layer leaves the mark,
  // and a later call tries again.
  m_needsUpdate = false;
}

std::vector<ShadowStatisticsEntry> Shadowmap::getStatistics() const {
  return {{"Rendered: " + std::to_string(m_statistics.rendered) + " Culled: " + std::to_string(m_statistics.culled),
           kDebugColors[0]}};
}

}  // namespace pryden
