#pragma once

#include <array>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "renderer/lights/LightingArguments.h"
#include "renderer/targets/IRenderToTextureObject.h"

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class ILightComponent;
class ILightScene;
class ILightShaderLibrary;
class RenderToTextureBuffer;

// One line of a shadow map's developer statistics.
struct ShadowStatisticsEntry {
  std::string text;
  glm::vec4 color{1.0f};
  bool operator==(const ShadowStatisticsEntry&) const = default;
};

// A light's shadow map: renders the scene's shadow casters into depth layers borrowed from the
// shadow memory (ShadowMemoryManager, which must outlive every map) and hands them to the lighting
// shaders. Owned by its light component; render thread only. A new map needs rendering; the kinds
// clear the mark at the end of render, the pool sets it when it rebuilds an array holding one of
// the map's layers.
class IShadowmap : public IRenderToTextureObject {
public:
  // One colour per cascade or hemisphere, for debug shapes and statistics.
  static const std::array<glm::vec4, 8> kDebugColors;

  // Gives every layer back to the pool.
  ~IShadowmap() override;
  IShadowmap(const IShadowmap&) = delete;
  IShadowmap& operator=(const IShadowmap&) = delete;

  bool needsUpdate() const override { return m_needsUpdate; }
  void setNeedsUpdate(bool needsUpdate) override { m_needsUpdate = needsUpdate; }

  virtual bool isCascaded() const { return false; }
  // 1: the map draws its light itself through renderLighting and is not rendered by the shadow
  // step. No kind here does.
  virtual int getLightingMode() const { return 0; }
  // Copied into the GPU light record.
  virtual int isDualParaboloid() const { return 0; }
  // Takes the map's layers from the pool for the component's shadow-map size.
  virtual void allocateBuffers(const ILightComponent& component) = 0;
  virtual void render(ILightComponent& component, ILightShaderLibrary& shaders, ILightScene& scene,
                      const quillo::cg::Camera& viewCamera) = 0;
  virtual void renderLighting(const LightingArguments& arguments, ILightComponent& component);
  // Debug shapes with the caller's line shader in use ("uViewMatrix" and "uProjectionMatrix" set).
  virtual void renderDebug(ILightComponent& component, quillo::gl::Shader& debugShader);
  // Flip the flag (both on for a new map) and return its new value.
  virtual bool toggleDebugDraw();
  virtual bool toggleCulling();
  virtual std::vector<ShadowStatisticsEntry> getStatistics() const { return {}; }

  int getBufferCount() const { return static_cast<int>(m_buffers.size()); }
  // Edge length of the first layer; 0 without layers.
  int getResolution() const;
  // The array holding the first layer; null without layers.
  const quillo::gl::Texture* getTexture() const;
  // The first layer's index in that array; 0 without layers.
  int getBufferSlot() const;
  const std::vector<RenderToTextureBuffer*>& getBuffers() const { return m_buffers; }
  bool isCulling() const { return m_isCulling; }
  bool isDebugDrawing() const { return m_isDebugDrawing; }

protected:
  IShadowmap() = default;

  // Asks the pool for `count` layers of `size` for this map (none without a pool).
  void requestBuffers(int size, int count);

  bool m_needsUpdate = true;
  std::vector<RenderToTextureBuffer*> m_buffers;  // borrowed from the pool; cascade or hemisphere i is i
  bool m_isCulling = true;
  bool m_isDebugDrawing = true;
};

}  // namespace pryden
