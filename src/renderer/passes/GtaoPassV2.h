#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "renderer/common/ShaderMutator.h"
#include "renderer/passes/GtaoShaderMutator.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class IRenderResourceView;
class RenderBufferPool;

namespace shared {
struct RenderSettings;
}

// Ground-truth AO against depth layers, denoised in space (4 x 4) and time (reprojected history
// over a six-step rotation schedule per view), finished with the multi-bounce colour of the
// albedo. Accumulates across live frames, or runs "FilterPasses" passes within a frame when the
// frame is a final render or live accumulation is off. Targets: "BaseAO", "SpatialDenoiseAO", the
// retained history pair "TemporalDenoiseAO[0]" / "[1]", and "FinalAO" (the output), all halved
// with the developer switch `halfResolution`. Render thread only.
class GTAO_PassV2 : public IAmbientOcclusionPass, public IRenderBufferConsumer {
public:
  // `previousDepth` is the renderer's "PrevFrameDepth"; it must outlive the pass (may be null).
  GTAO_PassV2(IRenderResultProducer& gbuffer, const IRenderResourceView* previousDepth);
  GTAO_PassV2(IRenderResultProducer& gbuffer, const IRenderResourceView* previousDepth, RenderBufferPool& pool);
  ~GTAO_PassV2() override;

  std::string getName() const override { return "GTAO-Pass"; }
  void registerDebugBuffers(IDebugBufferRegistry& registry) override;
  void setShaderFeatures(bool reverseZ, bool compressedNormals) override;
  void initialize(unsigned width, unsigned height, SamplerCache& samplerCache) override;
  void resize(unsigned width, unsigned height) override;
  // Runs in the first super-sample of a frame only (the renderer's decision).
  void render(const AmbientOcclusionFrame& frame) override;
  void releaseInputs() override;
  BufferedRenderTarget* getOutputTarget() override { return &m_finalTarget; }
  std::string getOutputName() const override { return "SSAO::GTAO::Final-AO"; }
  // The multi-bounce occlusion follows each channel of the albedo.
  bool isOcclusionPerColourChannel() const override { return true; }

  // The 4 x 4 noise texels, row-major, red and green per texel.
  static std::array<std::uint8_t, 32> makeNoise();
  static constexpr std::array<float, 6> kRotations{60.0f, 300.0f, 180.0f, 240.0f, 120.0f, 0.0f};
  static constexpr std::array<float, 4> kOffsets{0.0f, 0.5f, 0.25f, 0.75f};

  std::int32_t getCounter(std::int32_t viewId) const;
  // Index of the temporal target the last temporal step wrote; -1 before.
  int getCurrentDestination() const;
  BufferedRenderTarget& getBaseTarget() { return m_baseTarget; }
  BufferedRenderTarget& getSpatialTarget() { return m_spatialTarget; }
  BufferedRenderTarget& getTemporalTarget(int index) { return *m_temporalTargets[static_cast<std::size_t>(index)]; }
  const quillo::gl::Texture* getNoiseTexture() const { return m_noiseTexture.get(); }
  const GTAO_ShaderMutator* getMutator() const { return m_mutator.get(); }
  std::array<const quillo::gl::Shader*, 4> getShaders() const;
  // What the last render did: filter passes run, depth layers requested and the last requests.
  int getLastPassCount() const { return m_lastPassCount; }
  const std::vector<std::array<std::int32_t, 4>>& getLastLayerRequests() const { return m_lastLayerRequests; }
  float getLastFalloffEnd() const { return m_lastFalloffEnd; }

private:
  void compileShaders();
  void clearTemporalTargets();
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> renderOcclusion(const AmbientOcclusionFrame& frame,
                                                                    const shared::RenderSettings& settings);
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> renderSpatial(const AmbientOcclusionFrame& frame,
                                                                  const quillo::gl::Texture* occlusion);
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> renderTemporal(const AmbientOcclusionFrame& frame,
                                                                   const quillo::gl::Texture* spatial,
                                                                   bool isAccumulating, std::int32_t filterPasses);
  void renderPostProcess(const shared::RenderSettings& settings, const quillo::gl::Texture* temporal);

  std::map<std::int32_t, std::int32_t> m_counters;
  std::int32_t m_isHalfResolution = 0;
  BufferedRenderTarget m_baseTarget;
  BufferedRenderTarget m_spatialTarget;
  std::array<std::unique_ptr<BufferedRenderTarget>, 2> m_temporalTargets;
  BufferedRenderTarget m_finalTarget;
  BufferedRenderTarget* m_history = nullptr;
  BufferedRenderTarget* m_destination = nullptr;
  ColorConsumerHandle m_gbufferColors;
  DepthConsumerHandle m_gbufferDepth;
  const IRenderResourceView* m_previousDepth;
  std::unique_ptr<GTAO_ShaderMutator> m_mutator;
  std::unique_ptr<CompressedNormalsShaderMutator> m_compressedNormalsMutator;
  std::unique_ptr<quillo::gl::Shader> m_gtaoShader;
  std::unique_ptr<quillo::gl::Shader> m_spatialShader;
  std::unique_ptr<quillo::gl::Shader> m_temporalShader;
  std::unique_ptr<quillo::gl::Shader> m_postProcessShader;
  std::unique_ptr<quillo::gl::Texture> m_noiseTexture;
  const quillo::gl::SamplerState* m_pointSampler = nullptr;
  // Identity until the first temporal step, which reads no history.
  glm::mat4 m_previousView{1.0f};
  bool m_hasPreviousView = false;
  int m_lastPassCount = 0;
  std::vector<std::array<std::int32_t, 4>> m_lastLayerRequests;
  float m_lastFalloffEnd = 0.0f;
};

}  // namespace pryden
