#pragma once

#include <array>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "renderer/lights/IExtinctionmap.h"
#include "renderer/lights/VolumetricsDispatchSettings.h"

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class FramebufferObject;
struct MediaShaders;
struct RenderDebugSettings;

// The extinction map of a point light: a cube of edge 2r (r the extinction range) around the
// light in its own axes, whose media are generated with an orthographic camera and then
// accumulated outwards in six face passes ("data/Volumetrics/omniAccumulation.comp"): one
// invocation per border cell of a face walks from the light to that cell writing the optical depth
// into the cells it crosses. R16F 3D textures of the light's resolution. Owned by the light
// component. Render thread only.
class OmniExtinctionMap : public IExtinctionmap {
public:
  static constexpr const char* kShaderFile = "data/Volumetrics/omniAccumulation.comp";
  static constexpr std::uint32_t kFaceThreads = 32;

  OmniExtinctionMap();
  ~OmniExtinctionMap() override;
  OmniExtinctionMap(const OmniExtinctionMap&) = delete;
  OmniExtinctionMap& operator=(const OmniExtinctionMap&) = delete;

  bool needsUpdate() const override { return m_needsUpdate; }
  void setNeedsUpdate(bool needsUpdate) override { m_needsUpdate = needsUpdate; }
  const quillo::gl::Texture* getExtinctionTexture() const override;
  void initialize(const ILightComponent& component) override;
  // Without volumes it renders nothing and keeps the mark, retrying next frame.
  void update(ILightComponent& component, IMediaScene& scene) override;
  void loadShaders() override;
  void renderDebug(int, int, ILightComponent& component, quillo::gl::Shader& debugShader) override;

  // The face record of axis k: the requested groups and threads of the map at 32 threads on the
  // two free axes, (g t) / 32 + 1 groups there and 1 group across the face.
  static VolumetricsDispatchSettings faceRecord(const VolumetricsDispatchSettings& map, std::uint32_t axis);
  // The first border cell of the face's layer: (size - 1) x max(0, direction) per axis.
  static glm::uvec3 faceOrigin(const glm::uvec3& size, const glm::vec3& direction);
  // 0.5 on odd axes, 0 on even ones.
  static glm::vec3 oddSizeOffset(const glm::uvec3& size);

  // A voxel walk (Amanatides and Woo) in cell units from `from` to the centre of `target`: the
  // sample points where the walk crosses a cell boundary and the cells it enters, in order.
  struct Traversal {
    std::vector<glm::vec3> points;
    std::vector<glm::ivec3> cells;
  };
  static Traversal traverse(const glm::vec3& from, const glm::ivec3& target);

  const VolumetricsDispatchSettings& getDispatchSettings() const { return m_dispatch; }
  const std::array<VolumetricsDispatchSettings, 3>& getFaceRecords() const { return m_faceRecords; }
  glm::uvec3 getMapSize() const { return m_size; }
  FramebufferObject& getMediaTarget() { return *m_mediaTarget; }
  FramebufferObject& getAccumulationTarget() { return *m_accumulationTarget; }
  quillo::gl::Shader* getFaceShader(std::uint32_t axis) const { return m_faceShaders[axis].get(); }
  const std::vector<float>& getDownloadedMedia() const { return m_downloadedMedia; }
  const std::vector<glm::vec3>& getDebugCells() const { return m_debugCells; }
  // Faces run by the last update, in order.
  const std::vector<int>& getLastFaces() const { return m_lastFaces; }

private:
  void runFace(int face, float range, float densityScale);
  void buildDebugCells(float range, RenderDebugSettings& debug);

  bool m_needsUpdate = true;
  VolumetricsDispatchSettings m_dispatch;
  glm::uvec3 m_size{0};
  std::unique_ptr<FramebufferObject> m_mediaTarget;
  std::unique_ptr<FramebufferObject> m_accumulationTarget;
  std::unique_ptr<quillo::gl::SamplerState> m_mediaSampler;
  std::array<std::unique_ptr<quillo::gl::Shader>, 3> m_faceShaders;
  std::array<VolumetricsDispatchSettings, 3> m_faceRecords;
  std::vector<glm::vec3> m_debugCells;
  std::vector<float> m_downloadedMedia;
  std::vector<int> m_lastFaces;
  std::shared_ptr<MediaShaders> m_mediaShaders;
};

}  // namespace pryden
