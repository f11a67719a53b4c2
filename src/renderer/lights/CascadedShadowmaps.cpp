/*
 * Renders a light's shadow depth into one buffer per cascade. allocateBuffers requests the
 * buffers, updateCascades has the split compute each cascade's matrices and box from the view
 * camera, and render draws the casters with them, so the update has to precede the drawing.
 * m_needsUpdate gates both steps and is cleared at the end of render, after which neither does
 * anything until it is set again. During the drawing, m_currentCascade and m_cullingMatrix tell
 * the visibility callback which box to test and in which space.
 */
#include "renderer/lights/CascadedShadowmaps.h"

#include <algorithm>
#include <string>

#include <glm/mat4x4.hpp>

#include "base/cg/Camera.h"
#include "base/cg/Intersection.h"
#include "gl/DebugGroup.h"
#include "gl/Helper.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/ILightShaderLibrary.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/lights/detail/ShadowPassState.h"
#include "renderer/targets/RenderToTextureBuffer.h"

namespace pryden {

namespace {

// The split stores a cascade's depth range as positive distances (near, far) along the light's
// view direction; light view space itself looks down -z, so the box a caster is compared with
// there spans z from -far to -near.
quillo::cg::BoundingBox viewSpaceBox(const quillo::cg::BoundingBox& lightSpaceBox) {
  // Negating reverses the order, so the far distance supplies the minimum: a cascade from 5 to 20
  // becomes z from -20 to -5.
  return {glm::vec3(lightSpaceBox.min.x, lightSpaceBox.min.y, -lightSpaceBox.max.z),
          glm::vec3(lightSpaceBox.max.x, lightSpaceBox.max.y, -lightSpaceBox.min.z)};
}

}  // namespace

// The visibility callback is built once and reused for each cascade. It captures this, so it stays
// tied to the object at this address.
CascadedShadowmaps::CascadedShadowmaps()
    : m_split(std::make_unique<MSShadowCascadeSplitImpl>()),
      m_isVisible([this](const quillo::cg::BoundingBox& box) { return isVisible(box); }) {}

CascadedShadowmaps::~CascadedShadowmaps() = default;

void CascadedShadowmaps::allocateBuffers(const ILightComponent& component) {
  const std::int32_t requested = component.getLight().shadow.cascades.count;
  // The result becomes the buffer count, and m_statistics and kDebugColors are indexed by the same
  // cascade number, so it has to stay within the limit. A requested 0 becomes 1 and is logged.
  const int count = std::clamp(requested, 1, kMaxCascades);
  if (count != requested) {
    LOG(WARNING) << "[CascadedShadowmaps] Cascade count " << requested << " is outside 1 to " << kMaxCascades
                 << "; using " << count;
  }
  requestBuffers(component.getShadowMapSize(), count);
}

void CascadedShadowmaps::updateCascades(ILightScene& scene, const ILightComponent& component,
                                        const quillo::cg::Camera& viewCamera) {
  // Without buffers there is neither a cascade count nor a resolution to split for.
  if (!m_needsUpdate || m_buffers.empty()) {
    return;
  }
  const shared::Light& light = component.getLight();
  CascadeSplitInput input;
  input.objectBounds = scene.getObjectBounds();
  // Has to be the same matrix render later culls with, otherwise the boxes and the casters would
  // be compared in different spaces.
  input.lightView = component.getShadowCamera().getViewMatrix();
  input.logSplitWeight = light.shadow.cascades.logSplitWeight;
  input.isAutomaticShadowRange = light.shadow.automaticShadowRangeEnabled;
  input.customShadowRange = light.shadow.customShadowRange;
  input.snapsTexels = component.isSnappingShadowTexelsToWorld();
  input.shrinksToWorld = component.isShrinkingCascadesToWorld();
  input.cascadeCount = getBufferCount();
  input.resolution = getResolution();
  // A refused split is logged by the split and keeps the previous cascades.
  static_cast<void>(m_split->computeCascades(input, viewCamera));
}

// The cascade's box is in light view space and the caster's bounds are in world space, so the test
// also takes the world-to-light matrix. Both that matrix and the cascade index are set by render;
// outside of it the answer refers to the cascade drawn last. With culling off every caster passes.
bool CascadedShadowmaps::isVisible(const quillo::cg::BoundingBox& worldBounds) const {
  if (!m_isCulling) {
    return true;
  }
  return quillo::cg::intersectsOrientedBox(viewSpaceBox(m_split->getLightSpaceBox(m_currentCascade)), worldBounds,
                                           m_cullingMatrix);
}

void CascadedShadowmaps::render(ILightComponent& component, ILightShaderLibrary& shaders, ILightScene& scene,
                                const quillo::cg::Camera&) {
  // This return and the one for missing cascade updates leave m_needsUpdate set, so the drawing is
  // put off to a later call rather than dropped.
  if (!m_needsUpdate || m_buffers.empty() || m_buffers.front()->getTexture() == nullptr) {
    return;
  }
  const ShadowCasterShaders casterShaders{shaders.getShadowDepthShader(false), shaders.getShadowDepthShader(true)};
  if (!component.hasCascadeUpdates()) {
    return;
  }
  quillo::gl::DebugGroup group("CascadedShadowmaps");
  RenderStateScope states(RenderStateScope::OnItsOwn::PutsBackWhatItFound);
  // Casters beyond a cascade's depth range still shadow it: their depth is clamped, not clipped.
  RenderState cascade = detail::shadowPassState(states.base(), getResolution());
  cascade.isDepthClamp = true;
  if (m_isCulling) {
    // The world-to-light matrix the split placed the boxes with (the camera's computeViewMatrix is
    // its camera-to-world form and would test every caster in the wrong space).
    m_cullingMatrix = component.getShadowCamera().getViewMatrix();
  }
  for (int i = 0; i < getBufferCount(); ++i) {
    RenderToTextureBuffer& buffer = *m_buffers[static_cast<std::size_t>(i)];
    buffer.bind();
    states.use(cascade);
    const float clearDepth = 1.0f;
    // The clear obeys the depth write mask and the scissor test, so it comes after the cascade's
    // state has been applied. Texels no caster covers keep the depth 1.
    glClearNamedFramebufferfv(buffer.getFramebuffer().getId(), GL_DEPTH, 0, &clearDepth);
    // Has to be set before the casters are drawn, because isVisible picks the box by this index.
    m_currentCascade = i;
    ShadowCasterStatistics& statistics = m_statistics[static_cast<std::size_t>(i)];
    // Counts start again at each redraw; when render returns early, those of the last drawing
    // remain for getStatistics.
    statistics = {};
    const glm::mat4 view = m_split->getViewMatrix(i);
    const glm::mat4 projection = m_split->getProjectionMatrix(i);
    // Uniforms belong to a shader program and there are two caster shaders, so the matrices are
    // set through a callback on the shader it is handed. The callback refers to the two local
    // matrices and must not be kept after this call.
    scene.renderShadowCasters(
        casterShaders,
        [&](quillo::gl::Shader& shader) {
          shader.setUniform("uViewMatrix", view);
          shader.setUniform("uProjectionMatrix", projection);
        },
        m_isVisible, &statistics);
    buffer.unbind();
  }
  m_needsUpdate = false;
}

void CascadedShadowmaps::renderDebug(ILightComponent& component, quillo::gl::Shader& debugShader) {
  if (!m_isDebugDrawing) {
    return;
  }
  // The split's boxes are in light view space; the inverse view matrix takes them to world space,
  // and its column 3 is the shadow camera's position.
  const glm::mat4 lightToWorld = glm::inverse(component.getShadowCamera().getViewMatrix());
  for (int i = 0; i < getBufferCount(); ++i) {
    debugShader.setUniform("uColor", kDebugColors[static_cast<std::size_t>(i)]);
    const quillo::cg::BoundingBox box = viewSpaceBox(m_split->getLightSpaceBox(i));
    quillo::gl::Helper::drawBox(box, lightToWorld);
    quillo::gl::Helper::drawCross(glm::vec3(lightToWorld * glm::vec4(box.getCenter(), 1.0f)), 10.0f);
    quillo::gl::Helper::drawCross(glm::vec3(lightToWorld[3]), 25.0f);
  }
}

// Gives one row per cascade, in the colour renderDebug uses for its box, and a white row with the
// totals. The totals add up draws, not distinct casters: one drawn in two cascades counts twice.
// Without buffers only the total row remains, with zeros.
std::vector<ShadowStatisticsEntry> CascadedShadowmaps::getStatistics() const {
  std::vector<ShadowStatisticsEntry> entries;
  std::uint32_t rendered = 0;
  std::uint32_t culled = 0;
  for (int i = 0; i < getBufferCount(); ++i) {
    const ShadowCasterStatistics& statistics = m_statistics[static_cast<std::size_t>(i)];
    entries.push_back({"[" + std::to_string(i) + "] Rendered: " + std::to_string(statistics.rendered) +
                           " Culled: " + std::to_string(statistics.culled),
                       kDebugColors[static_cast<std::size_t>(i)]});
    rendered += statistics.rendered;
    culled += statistics.culled;
  }
  entries.push_back({"[SUM] Rendered: " + std::to_string(rendered) + " Culled: " + std::to_string(culled),
                     glm::vec4(1.0f)});
  return entries;
}

}  // namespace pryden
