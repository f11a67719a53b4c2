#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/cg/Camera.h"
#include "settings/ClusteredShadingSettings.h"
#include "gl/GL.h"
#include "renderer/lights/IClusteredLightsProvider.h"
#include "renderer/lights/detail/StorageBuffer.h"

namespace quillo::gl {
class Shader;
}

namespace pryden {

class ILightScene;
class PrydenLightBuffer;
class SettingsRegistry;
struct HardwareCapabilities;

// What the culling did since the pass was made, for the developer view and tests.
struct ClusteredShadingStatistics {
  std::uint64_t dispatches = 0;
  std::uint64_t bufferAllocations = 0;  // each creation of the pair of storage buffers
  std::uint64_t shaderLoads = 0;        // each loadShaders
  // Clusters that more lights reach than their list holds, in the last culling collected; the
  // lights beyond the list are not shaded there.
  std::uint32_t overflowingClusters = 0;
  std::uint64_t overflowingCullings = 0;  // collected cullings with at least one such cluster
};

// Clustered light culling: divides the view frustum into a grid of clusters (froxels) and finds on
// the GPU, once per frame, which lights can reach each one ("data/lightCulling.comp", one work
// group per cluster). Reads the registered ClusteredShadingSettings every frame and compares them
// with its own copy: the grid or list capacity reallocates the buffers, the thread count or list
// capacity recompiles the two shaders, other values only change uniforms. Owned by the renderer;
// render thread only. The registry and its ClusteredShadingSettings and HardwareCapabilities must
// be registered before the pass is made and outlive it.
class ClusteredShadingPass : public IClusteredLightsProvider {
public:
  static constexpr const char* kComputeFile = "data/lightCulling.comp";
  static constexpr const char* kPerspectiveShaderName = "Perspective Clustered Culling Shader";
  static constexpr const char* kOrthographicShaderName = "Orthographic Clustered Culling Shader";
  // Map read and write, persistent, coherent: the debug view reads the lists without reallocation.
  // The flags word's bit for a cluster whose list overflowed (data/Include/clusters.glsl).
  static constexpr std::uint32_t kClusterOverflowFlag = 0x10u;
  static constexpr GLbitfield kStorageFlags =
      GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;

  explicit ClusteredShadingPass(SettingsRegistry& registry);
  ClusteredShadingPass();
  ~ClusteredShadingPass() override;
  ClusteredShadingPass(const ClusteredShadingPass&) = delete;
  ClusteredShadingPass& operator=(const ClusteredShadingPass&) = delete;

  bool isEnabled() const override;
  GLuint getVisibleLightsBuffer() const override { return m_visibleLights.getId(); }
  GLuint getClusterFlagsBuffer() const override { return m_clusterFlags.getId(); }
  std::uint32_t getMaxLightsPerCluster() const override { return m_settings.maxLightsPerFroxel; }
  std::uint32_t getClusterSize(std::uint32_t axis) const override;
  float getDepthDistributionFactor() const override { return m_settings.depthDistributionFactor; }

  // Creates both shaders when either is missing, then sets their definitions and compiles them.
  void loadShaders();
  void reloadShaders() { loadShaders(); }
  // Once per frame (first super-sample): culls the light buffer's lights against the clusters of
  // the view camera. Nothing while the settings have it switched off; the buffers then stay.
  void cullLights(const quillo::cg::Camera& viewCamera, const PrydenLightBuffer& lightBuffer);
  // Counts the clusters the last culling overflowed into the statistics (waiting for that culling)
  // and logs a warning the first time lists of the current capacity overflow. cullLights collects
  // the previous culling before it culls again, so a frame never waits for its own culling.
  void collectOverflow();
  // Cluster outlines of the frozen culling camera while a debug switch is on, drawn as line lists
  // with the line shader ("uColor", positions on attribute 0) and the caller's vertex array;
  // clusters whose list overflowed are drawn magenta.
  void renderDebugShapes(const ILightScene& scene, quillo::gl::Shader& lineShader);

  // The dispatch group counts: per axis the cluster count, clamped to the hardware (warning).
  void updateDispatchGroup();

  // Corners of cluster (x, y, z) of the camera in world space: near face then far face, each
  // (left, bottom), (right, bottom), (right, top), (left, top) as seen by the camera.
  static std::array<glm::vec3, 8> computeClusterCorners(const quillo::cg::Camera& camera, const glm::uvec3& cell,
                                                        const glm::uvec3& gridSize, float depthDistributionFactor);
  // View depth where slice `slice` of `sliceCount` starts (slice == sliceCount: the far plane).
  static float sliceDepth(std::uint32_t slice, std::uint32_t sliceCount, float nearPlane, float farPlane,
                          float depthDistributionFactor, bool isOrthographic);
  // min(hardware x size, invocations, threadsInWorkGroup, maxLightsPerCluster), at least 1.
  static std::uint32_t computeThreadCount(const ClusteredShadingSettings& settings,
                                          const HardwareCapabilities& hardware);

  const ClusteredShadingSettings& getSettings() const { return m_settings; }
  const quillo::cg::Camera& getCullingCamera() const { return m_cullingCamera; }
  quillo::gl::Shader* getPerspectiveShader() const { return m_perspectiveShader.get(); }
  quillo::gl::Shader* getOrthographicShader() const { return m_orthographicShader.get(); }
  const ClusteredShadingStatistics& getStatistics() const { return m_statistics; }

private:
  // False (warning) when the grid is empty, larger than one storage block may be, or GL refused
  // the storage; the pass then stays off until the settings change.
  bool createBuffers();
  // Whether both shaders carry the thread count and list capacity of the current settings.
  bool areDefinitionsCurrent() const;

  SettingsRegistry& m_registry;
  std::unique_ptr<quillo::gl::Shader> m_perspectiveShader;
  std::unique_ptr<quillo::gl::Shader> m_orthographicShader;
  ClusteredShadingSettings m_settings;
  detail::StorageBuffer m_visibleLights;
  detail::StorageBuffer m_clusterFlags;
  // One atomic counter: the clusters of the last culling whose lights did not fit their list.
  detail::StorageBuffer m_overflowCounter;
  bool m_isOverflowPending = false;
  bool m_isOverflowLogged = false;
  std::array<std::uint32_t, 3> m_dispatchGroups{};
  quillo::cg::Camera m_cullingCamera{"CameraEntity"};
  bool m_hasCullingCamera = false;  // a view was culled once: the debug views may freeze it
  bool m_hasBufferFailure = false;
  ClusteredShadingStatistics m_statistics;
};

}  // namespace pryden
