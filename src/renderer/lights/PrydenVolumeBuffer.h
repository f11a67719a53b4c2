#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gl/GL.h"
#include "renderer/lights/GpuVolumeData.h"
#include "renderer/lights/detail/StorageBuffer.h"

namespace pryden::shared {
struct VolumeObject;
}

namespace pryden {

class ILightBufferScene;

// The scene's enabled volume objects as shader-storage buffers: one GpuVolumeData each, in
// collection order, and a buffer of their gradient tables (256 floats per volume, volume v's table
// from float 256 v). Rebuilt only when the volumes' content hashes changed; immutable storage of
// exactly the records' size with GL_DYNAMIC_STORAGE_BIT. Owned by the render scene; render thread
// only.
class PrydenVolumeBuffer {
public:
  static constexpr std::size_t kGradientSize = 256;
  static constexpr GLbitfield kStorageFlags = GL_DYNAMIC_STORAGE_BIT;

  PrydenVolumeBuffer() = default;
  ~PrydenVolumeBuffer() = default;
  PrydenVolumeBuffer(const PrydenVolumeBuffer&) = delete;
  PrydenVolumeBuffer& operator=(const PrydenVolumeBuffer&) = delete;

  // Once per frame, after the light buffer. The first update always builds (buffer names without
  // storage when the scene has no enabled volume).
  void update(const ILightBufferScene& scene);

  // 0 before the first update.
  GLuint getVolumeBuffer() const { return m_volumeBuffer.getId(); }
  GLuint getGradientBuffer() const { return m_gradientBuffer.getId(); }
  // The shaders' "uNumVolObjs".
  std::int32_t getVolumeCount() const { return static_cast<std::int32_t>(m_volumes.size()); }
  const std::vector<std::shared_ptr<const shared::VolumeObject>>& getVolumes() const { return m_volumes; }
  std::uint64_t getStateHash() const { return m_stateHash; }

  static GpuVolumeData buildVolumeRecord(const shared::VolumeObject& volume);

private:
  detail::StorageBuffer m_volumeBuffer;
  detail::StorageBuffer m_gradientBuffer;
  std::uint64_t m_stateHash = 0;
  bool m_isBuilt = false;
  // Shared with the scene's description, so a record replaced there stays readable here.
  std::vector<std::shared_ptr<const shared::VolumeObject>> m_volumes;
};

}  // namespace pryden
