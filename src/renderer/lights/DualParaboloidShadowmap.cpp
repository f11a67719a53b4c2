/*
 * Renders the depth of the casters around a light into one or two paraboloid layers.
 * allocateBuffers settles the layer count, and render then goes through the layers, setting the
 * winding, the culling plane and the counters of each before the scene draws its casters. The
 * culling predicate handed to the scene reads the plane from this object, so the plane has to be
 * set before each draw. The work is done only while the map is marked, and finishing it clears the
 * mark.
 */
#include "renderer/lights/DualParaboloidShadowmap.h"

#include <cmath>
#include <string>

#include <glm/mat4x4.hpp>

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/Shader.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/ILightShaderLibrary.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/lights/detail/ShadowPassState.h"
#include "renderer/targets/RenderToTextureBuffer.h"

namespace pryden {

// The predicate reads the plane when called, so one serves both hemispheres. It holds this
// object's address and must not outlive it.
DualParaboloidShadowmap::DualParaboloidShadowmap()
    : m_isVisible([this](const quillo::cg::BoundingBox& box) { return isVisible(box); }) {}

DualParaboloidShadowmap::~DualParaboloidShadowmap() = default;

void DualParaboloidShadowmap::allocateBuffers(const ILightComponent& component) {
  const shared::Light& light = component.getLight();
  // The one-sided flag counts for area lights only; other types get two layers whatever it says.
  const bool isOneSided = light.type == shared::Light::typeArea && light.source.oneSided;
  requestBuffers(component.getShadowMapSize(), isOneSided ? 1 : 2);
}

float DualParaboloidShadowmap::hemisphereDirection(int hemisphere, int bufferCount) {
  return bufferCount == 2 && hemisphere == 0 ? 1.0f : -1.0f;
}

bool DualParaboloidShadowmap::isVisible(const quillo::cg::BoundingBox& worldBounds) const {
  if (!m_isCulling) {
    return true;
  }
  const glm::vec3 c = worldBounds.getCenter();
  const glm::vec3 h = worldBounds.getHalfExtent();
  const glm::vec3 n(m_cullingPlane);
  // The box's half size measured along the normal. For normal (0, 0, 1), w = 0 and half extent (1,
  // 2, 3) it is 3: a centre at z = -2 passes, one at -4 is culled. The normal need not have unit
  // length, as both sides of the test scale with it.
  const float reach = std::abs(h.x * n.x) + std::abs(h.y * n.y) + std::abs(h.z * n.z);
  return glm::dot(n, c) + m_cullingPlane.w >= -reach;
}

void DualParaboloidShadowmap::render(ILightComponent& component, ILightShaderLibrary& shaders, ILightScene& scene,
                                     const quillo::cg::Camera&) {
  quillo::gl::Shader* shader = shaders.getParaboloidShadowShader();
  if (shader == nullptr || !m_needsUpdate || m_buffers.empty() || m_buffers.front()->getTexture() == nullptr) {
    return;
  }
  quillo::gl::DebugGroup group("DualParaboloidShadowmap");
  RenderStateScope states(RenderStateScope::OnItsOwn::PutsBackWhatItFound);
  const quillo::cg::Camera camera = component.getShadowCamera();
  const glm::mat4 view = camera.getViewMatrix();
  const glm::mat4 world = component.getWorldMatrix();
  const float nearPlane = component.getShadowNear();
  const float farPlane = component.getShadowFar();

  // The state is built once for all layers; only the front face changes in the loop.
  RenderState hemisphere = detail::shadowPassState(states.base(), getResolution());
  const int count = getBufferCount();
  for (int i = 0; i < count; ++i) {
    quillo::gl::DebugGroup hemisphereGroup("Hemisphere " + std::to_string(i));
    RenderToTextureBuffer& buffer = *m_buffers[static_cast<std::size_t>(i)];
    buffer.bind();
    // The paraboloid image of the +z hemisphere is mirrored against the -z one.
    hemisphere.frontFace = count == 2 && i == 0 ? GL_CW : GL_CCW;
    // Applied before the clear, because GL clears obey the depth mask and scissor in force.
    states.use(hemisphere);
    const float clearDepth = 1.0f;
    glClearNamedFramebufferfv(buffer.getFramebuffer().getId(), GL_DEPTH, 0, &clearDepth);
    const float direction = hemisphereDirection(i, count);
    // For an unrotated light at z = 10 and direction -1 the plane is (0, 0, -1, 10): a point at z
    // = 5 gives 5 and is kept, one at z = 12 gives -2 and is culled.
    if (m_isCulling) {
      // Planes transform with the inverse transpose; this one passes through the light.
      m_cullingPlane = glm::transpose(glm::inverse(world)) * glm::vec4(0.0f, 0.0f, direction, 0.0f);
    }
    ShadowCasterStatistics& statistics = m_statistics[static_cast<std::size_t>(i)];
    // Reset per layer, so the counts describe one render and do not add up over frames.
    statistics = {};
    // The uniform callback captures locals by reference, so it is valid only during this call.
    scene.renderShadowCasters(
        ShadowCasterShaders{shader, nullptr},
        [&](quillo::gl::Shader& program) {
          program.setUniform("uViewMatrix", view);
          program.setUniform("uLightNearPlane", nearPlane);
          program.setUniform("uLightFarPlane", farPlane);
          program.setUniform("uParaboloidHemisphereDir", direction);
        },
        m_isVisible, &statistics);
    buffer.unbind();
  }
  // Cleared after the last layer; the early return above leaves the mark for a later try.
  m_needsUpdate = false;
}

// The counts are from the last render that drew each layer, so they remain readable while the map
// is not marked.
std::vector<ShadowStatisticsEntry> DualParaboloidShadowmap::getStatistics() const {
  const auto text = [](const ShadowCasterStatistics& s) {
    return "Rendered: " + std::to_string(s.rendered) + " Culled: " + std::to_string(s.culled);
  };
  return {{"Front (-Z) -> " + text(m_statistics[0]), kDebugColors[0]},
          {"Back  (+Z) -> " + text(m_statistics[1]), kDebugColors[1]}};
}

}  // namespace pryden
