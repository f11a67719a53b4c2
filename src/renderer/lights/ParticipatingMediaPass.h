#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "base/data/Identifier.h"
#include "renderer/lights/IVolumetricLightingProvider.h"
#include "renderer/lights/MultiPassExtinctionHelper.h"
#include "settings/HardwareCapabilities.h"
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
class IClusteredLightsProvider;
class IMediaScene;
class SamplerCache;
class SettingsRegistry;
struct RenderOperationContext;

// What the pass did, step by step, for tests and the developer view (not owned by the pass).
class IVolumetricsRecorder {
public:
  virtual ~IVolumetricsRecorder() = default;
  virtual void onGenerateMedia(std::int32_t variant, std::uint32_t frame, float jitter) = 0;
  virtual void onComputeScattering(float reprojection, float jitter, std::uint32_t frame, std::uint32_t passes) = 0;
  // The accumulation program in use, its uniforms set.
  virtual void onAccumulation(quillo::gl::Shader& shader) = 0;
};

// The four class-wide media programs (perspective and orthographic, full media and scattering
// only), shared by every participating-media pass and extinction map that holds them: the last
// holder deletes them, so no pass deletes programs that a map still uses.
struct MediaShaders {
  MediaShaders();
  ~MediaShaders();
  MediaShaders(const MediaShaders&) = delete;
  MediaShaders& operator=(const MediaShaders&) = delete;
  void reload();

  // [orthographic][variant]
  std::array<std::array<std::unique_ptr<quillo::gl::Shader>, 2>, 2> programs;
};

// The camera frustum the froxels cover (the image without its overscan for the scene's camera).
struct FroxelFrustum {
  bool isOrthographic = false;
  float verticalFov = 0.0f;  // radians
  float aspect = 1.0f;
  glm::vec2 size{0.0f};    // orthographic window
  glm::vec2 centre{0.0f};  // orthographic window centre
};

// Volumetric light: the participating media of the scene on a froxel grid of the view, lit by the
// clustered lights (dimmed by their extinction maps) and integrated along the view into the
// scattering texture, once per frame (first super-sample; a live frame of several samples averages
// as many scattering runs, so the medium converges with them). Three steps: media generation per slice
// (data/Volumetrics/participatingMedia.*), scattering with temporal accumulation per view
// (scattering.comp, one history per face index) and accumulation front to back
// (accumulation.comp). generateMedia and renderAccumulation also serve the extinction maps with a
// light's camera. Owned by the renderer; the clustered provider, sampler cache and registry
// (HardwareCapabilities) outlive it. Render thread only.
class ParticipatingMediaPass : public IVolumetricLightingProvider {
public:
  using VolumetricsDispatchSettings = pryden::VolumetricsDispatchSettings;

  static constexpr float kDepthDistributionFactor = 1.2f;
  static constexpr std::int32_t kExtinctionPassBinding = 4;
  static constexpr std::int32_t kShadowFirstUnit = 15;
  // The most scattering runs a live frame makes, whatever its sample count.
  static constexpr std::int32_t kMaxLiveScatteringRuns = 16;

  struct VolumetricsHistory {
    std::unique_ptr<quillo::gl::Texture> scatteringTexture;
    glm::mat4 previousViewMatrix{0.0f};
    glm::mat4 previousProjectionMatrix{0.0f};
    std::uint32_t frameCounter = 0;
  };

  // One scattering run of a frame.
  struct ScatteringIteration {
    std::uint32_t frame = 0;
    float jitter = 0.0f;
    float reprojection = 0.0f;
    bool operator==(const ScatteringIteration&) const = default;
  };
  // What decides a frame's runs.
  struct FramePlanInputs {
    bool outputRequested = false;
    std::int32_t renderMode = 3;
    std::int32_t blendIndex = -1;
    bool resetsHistory = false;
    std::uint32_t frameCounter = 0;  // the history's, before this frame
    float jitterRadius = 1.0f;
    float temporalBlendFactor = 0.95f;
    // The frame's samples: a live frame runs as many scattering runs (at most
    // kMaxLiveScatteringRuns), each with its own froxel jitter and shadow disk turn, so the
    // medium converges with the sample count as the surfaces do.
    std::int32_t sampleCount = 1;
  };
  struct HistoryResetInputs {
    bool hasEntry = false;
    bool isDirty = false;
    bool frameRequestsReset = false;
    bool isOrthographic = false;
    bool projectionChanged = false;
    bool cameraChanged = false;
  };

  ParticipatingMediaPass(IClusteredLightsProvider& clusters, SamplerCache& samplers, SettingsRegistry& registry);
  ~ParticipatingMediaPass() override;
  ParticipatingMediaPass(const ParticipatingMediaPass&) = delete;
  ParticipatingMediaPass& operator=(const ParticipatingMediaPass&) = delete;

  bool isEnabled(const IMediaScene& scene) const override;
  const quillo::gl::Texture* getScatteringTexture() const override { return m_scatteringTexture.get(); }
  float getDepthDistributionFactor() const override { return kDepthDistributionFactor; }
  std::uint32_t getClusterSize(std::uint32_t axis) const override { return m_dispatch.getClusterSize(axis); }
  float getVolumetricFarPlane(const quillo::cg::Camera& camera) const override { return volumetricRange(camera); }
  glm::vec4 getFroxelProjectionParams(const RenderOperationContext& context, const IMediaScene& scene,
                                      const quillo::cg::Camera& camera) const override;

  // Once per frame; the sampler cache is not read (the pass took its samplers at construction).
  void render(IMediaScene& scene, const quillo::cg::Camera& camera, SamplerCache& samplers,
              const RenderOperationContext& context);

  // Fills the target's 3D colour texture slice by slice: red the media density, green (variant 0)
  // the phase asymmetry. Nothing for a scene without volumes.
  static void generateMedia(const IMediaScene& scene, const quillo::cg::Camera& camera, FramebufferObject& target,
                            std::int32_t variant, const std::array<std::uint32_t, 3>& gridSize, float jitter,
                            std::uint32_t frame, bool clipFiniteVolumes, float infiniteDensityScale);
  // Integrates the input along the depth into the output with the shader, groups x by y columns.
  static void renderAccumulation(const IMediaScene& scene, const quillo::cg::Camera& camera,
                                 const quillo::gl::Texture& input, const quillo::gl::Texture& output,
                                 quillo::gl::Shader& shader, const VolumetricsDispatchSettings& dispatch);
  void computeScattering(IMediaScene& scene, const quillo::cg::Camera& camera, const RenderOperationContext& context,
                         float reprojection, float jitter, std::uint32_t frame);
  void createTargets();
  void ensureHistory(std::int32_t kind, std::int32_t faceIndex);
  void loadShaders();
  void reloadShaders();

  // The programs every pass and map shares, created when no holder keeps them.
  static std::shared_ptr<MediaShaders> acquireMediaShaders();
  // The camera's volumetric far clip clamped between its near plane and max(far, near + 0.01).
  static float volumetricRange(const quillo::cg::Camera& camera);
  // The scene's camera (by id) without the render settings' overscan; any other camera as it is.
  static FroxelFrustum froxelFrustum(const quillo::cg::Camera& camera, const IMediaScene& scene);
  static bool needsHistoryReset(const HistoryResetInputs& inputs);
  static std::vector<ScatteringIteration> planScattering(const FramePlanInputs& inputs);

  const VolumetricsDispatchSettings& getDispatchSettings() const { return m_dispatch; }
  const std::map<std::int32_t, VolumetricsHistory>& getHistory() const { return m_history; }
  FramebufferObject& getMediaTarget() { return *m_mediaTarget; }
  MultiPassExtinctionHelper& getExtinctionHelper() { return m_extinctionHelper; }
  quillo::gl::Shader* getScatteringShader(bool isOrthographic) const;
  quillo::gl::Shader* getAccumulationShader(bool isOrthographic) const;
  void setRecorder(IVolumetricsRecorder* recorder) { m_recorder = recorder; }
  // Also records the class-wide steps whoever runs them (the extinction maps); null: none. Tests.
  static void setSharedRecorder(IVolumetricsRecorder* recorder);

private:
  HardwareCapabilities hardware() const;
  void setScatteringDefinitions();
  // Binds every array of the shadow memory from the first shadow unit; returns the next free unit.
  int bindShadowMaps(quillo::gl::Shader& shader) const;

  IClusteredLightsProvider& m_clusters;
  SettingsRegistry& m_registry;
  std::unique_ptr<FramebufferObject> m_mediaTarget;
  std::unique_ptr<quillo::gl::Texture> m_scatteringTexture;
  std::unique_ptr<quillo::gl::Shader> m_scatteringShader;
  std::unique_ptr<quillo::gl::Shader> m_orthographicScatteringShader;
  std::unique_ptr<quillo::gl::Shader> m_accumulationShader;
  std::unique_ptr<quillo::gl::Shader> m_orthographicAccumulationShader;
  VolumetricsDispatchSettings m_dispatch;
  quillo::gl::SamplerState* m_linearSampler = nullptr;
  quillo::gl::SamplerState* m_pointSampler = nullptr;
  std::map<std::int32_t, VolumetricsHistory> m_history;
  std::array<std::unique_ptr<quillo::gl::Texture>, 2> m_pingPong;
  MultiPassExtinctionHelper m_extinctionHelper;
  quillo::data::Identifier m_lastCameraId;
  std::shared_ptr<MediaShaders> m_mediaShaders;
  IVolumetricsRecorder* m_recorder = nullptr;
};

}  // namespace pryden
