#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gl/GL.h"
#include "renderer/lights/GpuLightData.h"
#include "renderer/lights/detail/StorageBuffer.h"

namespace quillo::cg {
class Camera;
}

namespace pryden {

class ILightBufferScene;
class ILightComponent;

// The scene's lights as shader-storage buffers: one GpuLightData per collected light and eight
// GpuCascadeData per light, in collection order; a light's position in getLights() is its
// light-buffer index (also stored in its component). Rebuilt only when the hashed state changed,
// so a static scene uploads nothing. Both buffers have immutable storage of exactly their records'
// size with GL_DYNAMIC_STORAGE_BIT, so one light can be rewritten in place. Owned by the render
// scene; the components are borrowed and must outlive the next update. Render thread only.
class PrydenLightBuffer {
public:
  static constexpr std::size_t kCascadesPerLight = 8;
  static constexpr GLbitfield kStorageFlags = GL_DYNAMIC_STORAGE_BIT;

  PrydenLightBuffer() = default;
  ~PrydenLightBuffer() = default;
  PrydenLightBuffer(const PrydenLightBuffer&) = delete;
  PrydenLightBuffer& operator=(const PrydenLightBuffer&) = delete;

  // Once per frame: collects the scene's lights, then the extra lights (the renderer's default
  // light), keeping each that is enabled, has diffuse, specular or volumetric light and has a light
  // model; rebuilds both buffers when the lights' state, the camera (only while a cascaded light
  // is collected) or the scene's object bounds changed since the last rebuild. The first update
  // always builds (buffer names without storage when no light is collected).
  void update(ILightBufferScene& scene, const quillo::cg::Camera& viewCamera,
              const std::vector<ILightComponent*>& extraLights);
  // Rewrites the records of one collected light in place (after the renderer moved the default
  // light). Nothing without camera or component; a light that is not at its index in the current
  // collection uploads nothing (warning).
  void updateLight(ILightBufferScene& scene, const quillo::cg::Camera* camera, ILightComponent* component);

  // 0 before the first update.
  GLuint getLightBuffer() const { return m_lightBuffer.getId(); }
  GLuint getCascadeBuffer() const { return m_cascadeBuffer.getId(); }
  // The lights collected at the last update that rebuilt the buffers.
  const std::vector<ILightComponent*>& getLights() const { return m_lights; }
  std::uint64_t getStateHash() const { return m_stateHash; }
  std::uint64_t getBoundsHash() const { return m_boundsHash; }

  // The shading paths that the shaders handling every kind of light take for some record: each a
  // bit, so such a shader can be built without the paths no light of the scene takes.
  enum ShadingPath : std::uint32_t {
    kAreaLightPath = 1u << 0,        // an area light's polygon integral
    kParaboloidShadowPath = 1u << 1,  // a dual-paraboloid shadow map
    kVirtualCubeShadowPath = 1u << 2,  // a point or area light's six faces in the shadow array
  };
  // A shadowed record's map in sampler slot i (kShadowSlotCount of them) is bit kFirstShadowSlotBit + i;
  // the shaders read a slot outside that range as slot 0.
  static constexpr std::uint32_t kShadowSlotCount = 7;
  static constexpr std::uint32_t kFirstShadowSlotBit = 8;
  static constexpr std::uint32_t kAllShadowSlots = ((1u << kShadowSlotCount) - 1u) << kFirstShadowSlotBit;
  static constexpr std::uint32_t kAllShadingPaths =
      kAreaLightPath | kParaboloidShadowPath | kVirtualCubeShadowPath | kAllShadowSlots;
  // The paths one record may take (a shadowless record counts for the shadow paths too, but for
  // the slot, which a shadowless record never reads).
  static std::uint32_t shadingPathsOf(const GpuLightData& record);
  // The paths of the records the buffers hold now; all of them before the first update.
  std::uint32_t getShadingPaths() const;

  // The records of one light as the buffers hold them.
  static GpuLightData buildLightRecord(const ILightComponent& component);
  static std::array<GpuCascadeData, kCascadesPerLight> buildCascadeRecords(const ILightComponent& component);
  // Whether the update collects the light.
  static bool isCollected(const ILightComponent& component);

private:
  detail::StorageBuffer m_lightBuffer;
  detail::StorageBuffer m_cascadeBuffer;
  std::uint64_t m_stateHash = 0;
  std::uint64_t m_boundsHash = 0;
  bool m_isBuilt = false;
  // The photometric flag has no effect: said once per buffer, at the first light that sets it.
  bool m_isPhotometricModeReported = false;
  std::vector<ILightComponent*> m_lights;
  // shadingPathsOf of each record, by light-buffer index.
  std::vector<std::uint32_t> m_recordPaths;
};

}  // namespace pryden
