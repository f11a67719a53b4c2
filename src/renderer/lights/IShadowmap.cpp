/*
 * Keeps the depth layers a shadow map has borrowed from the shared pool and answers questions
 * about them. A concrete map calls requestBuffers, which has the pool fill m_buffers; the getters
 * then describe the first layer alone, and the destructor hands the list back. Without layers the
 * getters fall back to 0 or null.
 */
#include "renderer/lights/IShadowmap.h"

#include <algorithm>

#include "logging/Log.h"
#include "renderer/targets/RenderToTextureBuffer.h"
#include "renderer/targets/ShadowMemoryManager.h"

namespace pryden {

const std::array<glm::vec4, 8> IShadowmap::kDebugColors = {
    glm::vec4(1.5f, 0.0f, 0.0f, 1.0f), glm::vec4(0.0f, 1.5f, 0.0f, 1.0f), glm::vec4(0.0f, 0.0f, 5.5f, 1.0f),
    glm::vec4(1.5f, 0.0f, 5.5f, 1.0f), glm::vec4(1.5f, 1.5f, 0.0f, 1.0f), glm::vec4(5.0f, 0.5f, 0.0f, 1.0f),
    glm::vec4(0.0f, 1.0f, 5.5f, 1.0f), glm::vec4(0.5f, 3.5f, 0.75f, 1.0f),
};

IShadowmap::~IShadowmap() {
  if (ShadowMemoryManager* pool = ShadowMemoryManager::instance(); pool != nullptr) {
    // The pointers are borrowed, so nothing is deleted here; without a pool they are simply
    // dropped.
    pool->releaseBuffers(m_buffers);
  }
}

void IShadowmap::renderLighting(const LightingArguments&, ILightComponent&) {}

void IShadowmap::renderDebug(ILightComponent&, quillo::gl::Shader&) {}

bool IShadowmap::toggleDebugDraw() {
  m_isDebugDrawing = !m_isDebugDrawing;
  return m_isDebugDrawing;
}

bool IShadowmap::toggleCulling() {
  m_isCulling = !m_isCulling;
  return m_isCulling;
}

int IShadowmap::getResolution() const { return m_buffers.empty() ? 0 : m_buffers.front()->getSize(); }

const quillo::gl::Texture* IShadowmap::getTexture() const {
  return m_buffers.empty() ? nullptr : m_buffers.front()->getTexture();
}

int IShadowmap::getBufferSlot() const {
  // A negative layer index is raised to 0, the same answer as for a map without layers.
  return m_buffers.empty() ? 0 : std::max(m_buffers.front()->getLayer(), 0);
}

void IShadowmap::requestBuffers(int size, int count) {
  ShadowMemoryManager* pool = ShadowMemoryManager::instance();
  if (pool == nullptr) {
    LOG(WARNING) << "[Shadowmap] No shadow memory to take " << count << " layers of " << size << " from";
    return;
  }
  // The map passes itself along so that the pool can mark it for rendering when it rebuilds an
  // array.
  pool->requestBuffers(size, count, m_buffers, this);
}

}  // namespace pryden
