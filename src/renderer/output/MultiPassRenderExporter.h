#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "renderer/output/IMultiPassSources.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::cg {
class Camera;
}

namespace quillo::gl {
class SamplerState;
class Shader;
}  // namespace quillo::gl

namespace pryden {

class RenderStateScope;

class CompressedNormalsShaderMutator;
class RenderBufferPool;
class ReverseZShaderMutator;
class SamplerCache;

// Turns the renderer's intermediate targets into one image per requested multi-pass target after a
// frame of a render request, and hands each to the output composer. Before the frame it registers
// as consumer of the targets the requested exports read (the registrations stay until
// releaseInputs, so the targets publish into its handles during the frame). Render thread only;
// the renderer's targets must outlive the registrations.
class MultiPassRenderExporter : public IRenderBufferConsumer {
public:
  MultiPassRenderExporter();
  explicit MultiPassRenderExporter(RenderBufferPool& pool);
  ~MultiPassRenderExporter() override;
  MultiPassRenderExporter(const MultiPassRenderExporter&) = delete;
  MultiPassRenderExporter& operator=(const MultiPassRenderExporter&) = delete;

  std::string getName() const override { return "MultiPassRenderExporter"; }

  // Creates and builds the export shaders and the two mutators, takes the input sampler.
  void initialize(SamplerCache& samplerCache);
  void reloadShaders(bool reverseZ, bool compressedNormals);
  void releaseShaders();

  // Runs the prepare step of each requested target when the scene has an active request.
  void prepareExports(IMultiPassRenderer* renderer, const IMultiPassScene* scene);
  // The prepare step of one target; nothing for a value without a row.
  void prepareTarget(IMultiPassRenderer& renderer, std::int32_t bit);
  // The image of one target; empty for a target without a row or without its inputs.
  std::shared_ptr<RenderBufferHandle> exportTarget(IMultiPassRenderer& renderer, const IMultiPassScene& scene,
                                                   const quillo::cg::Camera& camera, const RenderResolution& resolution,
                                                   const shared::RenderTargetId& target);
  // Exports every requested target in request order and hands the non-empty ones to the receiver;
  // a failed one is logged (WARNING "ERROR exporting " and the target's text).
  void storeRenderResults(IRenderResultReceiver& receiver, IMultiPassRenderer* renderer, const IMultiPassScene* scene,
                          const quillo::cg::Camera& camera, const RenderResolution& resolution);
  std::optional<std::uint8_t> getChannelCount(std::int32_t bit) const { return multiPassChannelCount(bit); }
  // Drops every held texture, then unregisters from the renderer's targets.
  void releaseInputs(IMultiPassRenderer& renderer);
  void unregisterFromRenderer(IMultiPassRenderer& renderer);

  BufferedRenderTarget& getExportTarget() { return m_exportTarget; }
  // 1 / max(n, 1) for the n lights that are enabled, light diffuse or specular and cast shadows.
  static float shadowLightContribution(const IMultiPassScene& scene);
  // 2.56 / tan(vertical field of view / 2) * width.
  static float computePixelsPerDeviation(const quillo::cg::Camera& camera, int width);

private:
  enum class Geometry { ObjectId, MaterialId, InstanceColor };

  std::shared_ptr<RenderBufferHandle> exportAmbientOcclusion(IMultiPassRenderer& renderer);
  // Binds the export target at the size in the export format, puts a block with its viewport on
  // and clears it; false without buffer.
  [[nodiscard]] bool beginFullscreen(RenderStateScope& states, int width, int height);
  std::shared_ptr<RenderBufferHandle> endExport();
  std::shared_ptr<RenderBufferHandle> exportFullscreen(quillo::gl::Shader* shader, const quillo::gl::Texture* sizeSource,
                                                       const char* uniform, int width = 0, int height = 0);
  std::shared_ptr<RenderBufferHandle> exportShadow(const IMultiPassScene& scene, const RenderResolution& resolution);
  std::shared_ptr<RenderBufferHandle> exportRefraction(IMultiPassRenderer& renderer, const IMultiPassScene& scene,
                                                       const quillo::cg::Camera& camera);
  std::shared_ptr<RenderBufferHandle> exportGeometry(Geometry kind, const IMultiPassScene& scene,
                                                     const quillo::cg::Camera& camera,
                                                     const RenderResolution& resolution, std::int32_t objectId);

  BufferedRenderTarget m_exportTarget;
  ColorConsumerHandle m_gbufferColors;
  DepthConsumerHandle m_gbufferDepth;
  ColorConsumerHandle m_light;
  ColorConsumerHandle m_background;
  ColorConsumerHandle m_ambientOcclusion;
  ColorConsumerHandle m_indirectLight;
  std::unique_ptr<quillo::gl::Shader> m_flipNormalsShader;
  std::unique_ptr<quillo::gl::Shader> m_depthShader;
  std::unique_ptr<quillo::gl::Shader> m_uvShader;
  std::unique_ptr<quillo::gl::Shader> m_refractionShader;
  std::unique_ptr<quillo::gl::Shader> m_emissiveShader;
  std::unique_ptr<quillo::gl::Shader> m_shadowShader;
  std::unique_ptr<quillo::gl::Shader> m_idMaskShader;
  std::unique_ptr<quillo::gl::Shader> m_instanceColorShader;
  std::unique_ptr<ReverseZShaderMutator> m_reverseZMutator;
  std::unique_ptr<CompressedNormalsShaderMutator> m_compressedNormalsMutator;
  const quillo::gl::SamplerState* m_inputSampler = nullptr;
};

}  // namespace pryden
