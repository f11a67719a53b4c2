#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "renderer/common/TimedStepRunner.h"
#include "renderer/shading/GBufferConventions.h"
#include "renderer/lights/IDirectLightPass.h"
#include "renderer/lights/LightRecordBlocks.h"
#include "renderer/shading/GBufferViews.h"

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class FeaturedShader;
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class IClusteredLightsProvider;
class IDeferredLightScene;
class ILightShaderLibrary;
class IMediaScene;
class IVolumetricLightingProvider;
class LightComponent;
class MultiPassExtinctionHelper;
class SamplerCache;
struct RenderOperationContext;

// What one "Lights" step works with. Every reference outlives the call; the providers may be null
// (the media are asked only with their scene and the render operation given too).
struct DeferredLightFrame {
  IDeferredLightScene& scene;
  const quillo::cg::Camera& renderCamera;
  const quillo::cg::Camera& engineCamera;
  GBufferViews gbuffer;
  ILightShaderLibrary& shaders;
  TimedStepRunner runTimedPass;
  IClusteredLightsProvider* clustered = nullptr;
  IVolumetricLightingProvider* volumetrics = nullptr;
  const IMediaScene* mediaScene = nullptr;
  const RenderOperationContext* operation = nullptr;
  // Handed to the light models unchanged: drawn with instead of their own variant when set.
  quillo::gl::Shader* shaderOverride = nullptr;
  // The frame's sample being lit: the shadow filters turn their disks by it.
  std::int32_t sampleIndex = 0;
  // The split-sum table (the renderer's BRDF table), for the multiple-scattering compensation of
  // the specular lobes; without it the lobes keep their single-scattering energy.
  const quillo::gl::Texture* brdfTable = nullptr;
};

// Adds the direct light of every light of the render scene into the light target ("Light &
// Shadow", bound by the frame and cleared by it: attachment 2 to 1, the others to 0) from the
// G-buffer. With clustered culling on, one full-screen draw of the clustered lighting shader
// lights each pixel with its cluster's lights; otherwise each light's model draws its own share in
// a timed pass, and the renderer's default light follows when the scene asks for it. The pass is
// also the light models' direct-light service: blend state, common uniforms and shadow samplers.
//
// Owns the clustered shader with its four variants and the default light; the samplers belong to
// the sampler cache, which must outlive the pass. Render thread only.
class DeferredLightPass : public IDirectLightPass {
public:
  static constexpr int kLtcUnit = 12;
  static constexpr int kFirstShadowUnit = 13;
  static constexpr int kScatteringUnit = 11;
  static constexpr int kMaterialTableUnit = 10;
  static constexpr int kBrdfTableUnit = 6;
  static constexpr int kExtinctionBinding = 4;

  DeferredLightPass();
  ~DeferredLightPass() override;
  DeferredLightPass(const DeferredLightPass&) = delete;
  DeferredLightPass& operator=(const DeferredLightPass&) = delete;

  // Makes the default light, takes the samplers and loads the shaders.
  void initialize(SamplerCache& samplers);
  // Creates the clustered shader and its variants again (they compile on first request).
  void loadShaders();
  // How the G-buffer it lights was written; takes effect at the next loadShaders.
  void setGBufferConventions(const GBufferConventions& conventions) { m_conventions = conventions; }

  void render(const DeferredLightFrame& frame);
  // Before each frame: the default light takes the camera's place (unless detached) and its model
  // places its shadow camera. Nothing when the scene does not ask for the default light.
  void updateDefaultLight(IDeferredLightScene& scene, const quillo::cg::Camera& camera, bool isDetached);

  // The clustered variant for the camera's projection; null when it does not compile.
  quillo::gl::Shader* getClusteredShader(const quillo::cg::Camera& camera, bool withVolumetrics);
  // Sets the common uniforms of the frame being lit (camera, G-buffer, material table) on the
  // shader in use; outside render the G-buffer binds texture 0.
  void setCommonUniforms(quillo::gl::Shader& shader, const quillo::cg::Camera& camera);
  // Depth off, and per draw buffer: 0, 1 and 3 add, 2 multiplies what it holds.
  void beginLightAccumulation();
  void endLightAccumulation();

  LightComponent* getDefaultLight() const { return m_defaultLight.get(); }
  quillo::gl::FeaturedShader* getClusteredFeaturedShader() const { return m_clusteredFeatured.get(); }

  // IDirectLightPass, for the light models.
  glm::ivec2 getLightTargetSize() const override;
  void setupLightBlending() override { beginLightAccumulation(); }
  void renderFullscreenQuad() override;
  void endLightBlending() override { endLightAccumulation(); }
  void setLightingUniforms(ILightScene& scene, quillo::gl::Shader& shader, const quillo::cg::Camera& viewCamera) override;
  std::size_t bindLightRecords(ILightScene& scene, std::span<const std::int32_t> bufferIndices) override;
  const quillo::gl::SamplerState* getDirectionalShadowSampler(bool isLinear) override;
  const quillo::gl::SamplerState* getDirectionalShadowDepthSampler(bool isLinear) override;
  const quillo::gl::SamplerState* getPointShadowSampler(bool isLinear) override;
  const quillo::gl::SamplerState* getPointShadowDepthSampler(bool isLinear) override;

private:
  void renderClustered(const DeferredLightFrame& frame, bool withVolumetrics);
  void renderPerLight(const DeferredLightFrame& frame);

  const quillo::gl::SamplerState* m_nearestSampler = nullptr;
  const quillo::gl::SamplerState* m_linearSampler = nullptr;
  const quillo::gl::SamplerState* m_directionalCompareLinear = nullptr;
  const quillo::gl::SamplerState* m_directionalDepthLinear = nullptr;
  const quillo::gl::SamplerState* m_directionalCompareNearest = nullptr;
  const quillo::gl::SamplerState* m_directionalDepthNearest = nullptr;
  const quillo::gl::SamplerState* m_pointCompareLinear = nullptr;
  const quillo::gl::SamplerState* m_pointCompareNearest = nullptr;
  const quillo::gl::SamplerState* m_pointDepthLinear = nullptr;
  const quillo::gl::SamplerState* m_pointDepthNearest = nullptr;
  std::unique_ptr<LightComponent> m_defaultLight;
  GBufferConventions m_conventions;
  std::unique_ptr<quillo::gl::Shader> m_clusteredShader;
  std::unique_ptr<quillo::gl::FeaturedShader> m_clusteredFeatured;
  std::unique_ptr<MultiPassExtinctionHelper> m_extinctionPasses;
  LightRecordBlocks m_drawRecords;
  // The frame being lit, while render runs.
  const DeferredLightFrame* m_frame = nullptr;
};

}  // namespace pryden
