#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gl/FeaturedShader.h"
#include "gl/TextureFormat.h"
#include "renderer/common/RenderState.h"
#include "renderer/common/TimedStepRunner.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class DepthConsumerHandle;
class IClusteredLightsProvider;
class IFramebufferObject;
class IRenderResourceView;
class ITransparencyVolumetrics;
class PolygonObject;
class PrydenScene;
class RenderBufferHandle;
class RenderBufferPool;
class RenderStateScope;
class SamplerCache;
class ShadowMemoryManager;
struct ShaderVariantPair;

// Order-independent transparency after the phenomenological scattering model: every transparent
// polygon object is drawn once, unsorted, into the renderer's seven-attachment "Transparent
// GBuffer" with fixed per-buffer blending (weighted colour, reflection, modulation with diffusion,
// refraction offset with coverage, environment refraction, uncovered fraction, velocity), and a
// full-screen resolve ("POIT Blending") combines them with a mip-mapped copy of the opaque image,
// blurred by the diffusion and displaced by the refraction.
//
// Reads G-buffer attachments 2 (material row and object id) and 4 (world position) through a
// registration made at construction. Owns "OIT-BackfaceDepth", "OIT-FrontfaceDepth" (the front
// depth goes to the motion blur), "Background Mip Composition Buffer" and "Transparency-Result",
// borrowed from the pool while drawn, and its shaders; the "Transparent GBuffer" belongs to the
// renderer. The G-buffer target, the pool and the sampler cache must outlive the pass. Render
// thread only.
class PhenomenologicalTransparency : public IRenderBufferConsumer {
public:
  static constexpr int kAttachmentCount = 7;

  // What the renderer hands the accumulation: its BRDF table, shadow memory, clustered culling and
  // volumetrics (each may be null: no shadows, the unclustered variant, no media).
  struct LightingInputs {
    const quillo::gl::Texture* brdfLut = nullptr;
    const ShadowMemoryManager* shadowMemory = nullptr;
    const IClusteredLightsProvider* clusteredLights = nullptr;
    ITransparencyVolumetrics* volumetrics = nullptr;
    // The opaque G-buffer's depth (not owned; may be null). With it the accumulation runs in the
    // renderer's depth convention and tests against it, writing nothing, so fragments behind the
    // opaque surface are dropped before they are shaded; without it only the shader's own test
    // against the G-buffer positions drops them.
    const quillo::gl::Texture* opaqueDepth = nullptr;
    // The sample of the frame being rendered: turns the shadow filters' disks from one sample to
    // the next, as in the opaque light passes, so the frame's accumulation converges.
    std::int32_t sampleIndex = 0;
  };

  explicit PhenomenologicalTransparency(IRenderResultProducer& gbuffer);
  PhenomenologicalTransparency(IRenderResultProducer& gbuffer, RenderBufferPool& pool);
  ~PhenomenologicalTransparency() override;
  PhenomenologicalTransparency(const PhenomenologicalTransparency&) = delete;
  PhenomenologicalTransparency& operator=(const PhenomenologicalTransparency&) = delete;

  std::string getName() const override { return "TransparencyPass"; }

  // Sizes the own targets, fills the attachment formats, takes the samplers and loads the shaders.
  void initialize(int width, int height, SamplerCache& samplers);
  // The seven attachments on the renderer's "Transparent GBuffer"; false when it refuses them.
  [[nodiscard]] bool initializeTransparentGBuffer(int width, int height, IFramebufferObject& framebuffer);
  // The motion blur's front-depth input.
  void addFrontfaceDepthConsumer(const IRenderBufferConsumer& consumer, DepthConsumerHandle& handle);

  // The renderer's "transparent-gbuffer" step: nothing without a transparent material; with motion
  // blur active the depth pre-passes first (through `withDepthConvention`, the renderer's reverse-Z
  // wrapper; called directly when empty), then the accumulation (through the wrapper as well when
  // the inputs carry the opaque depth); the inputs are let go after.
  // The pre-passes run in the first sample of a frame only: the motion blur reads their depth once,
  // after the samples, and the samples differ only by a sub-pixel jitter. True when the step drew.
  // Sub-steps: "transparency-depth-prepass" and "transparency-accumulation".
  bool renderTransparentGBufferStep(PrydenScene& scene, const quillo::cg::Camera& camera,
                                    quillo::gl::Framebuffer& transparentGBuffer, const LightingInputs& inputs,
                                    const std::function<void(const std::function<void()>&)>& withDepthConvention,
                                    bool isFirstSample = true, const TimedStepRunner& subStep = {});
  // Back- and front-face depth of the transparent draw list.
  void renderDepthPrepass(PrydenScene& scene, const quillo::cg::Camera& camera);
  // The accumulation into the bound-by-this-call transparent G-buffer. The opaque depth of the
  // inputs, when it has the G-buffer's size, is attached as its depth buffer for the draw (test on,
  // writes off, the comparison following the camera's depth convention) and detached again.
  void render(PrydenScene& scene, const quillo::cg::Camera& camera, quillo::gl::Framebuffer& transparentGBuffer,
              const LightingInputs& inputs);
  // Colour attachment 0 of "Transparency-Result", or empty (warning) without an opaque texture.
  // Sub-steps: "transparency-background-mips" and "transparency-resolve".
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> resolveScene(const quillo::cg::Camera& camera,
                                                                 const quillo::gl::Texture* opaqueComposition,
                                                                 const IRenderResourceView& transparentGBuffer,
                                                                 const TimedStepRunner& subStep = {});

  // False at the first target that refuses the size (the later ones keep theirs).
  [[nodiscard]] bool resize(int width, int height);
  // True only when all five shaders build again; the compiled variants are dropped.
  bool reloadShaders();
  void releaseInputs();

  // The variant pair of the clustered path, built without the light and shadow paths that no light
  // of the scene takes (PrydenLightBuffer::getShadingPaths).
  ShaderVariantPair selectVariantShaders(const quillo::cg::Camera& camera, bool hasVolumetrics, bool isExtinctionOnly,
                                         std::uint32_t shadingPaths);
  // The pair of one variant of the table, built without the paths the scene does not take.
  ShaderVariantPair variantShaders(const std::string& variant, std::uint32_t shadingPaths);

  const std::array<quillo::gl::TextureFormat, kAttachmentCount>& getAttachmentFormats() const { return m_formats; }
  BufferedRenderTarget& getBackfaceDepthTarget() { return m_backfaceDepth; }
  BufferedRenderTarget& getFrontfaceDepthTarget() { return m_frontfaceDepth; }
  BufferedRenderTarget& getBackgroundTarget() { return m_background; }
  BufferedRenderTarget& getResultTarget() { return m_result; }
  quillo::gl::FeaturedShader& getFeaturedShader(bool tessellated) { return tessellated ? m_tessFeatured : m_plainFeatured; }
  const quillo::gl::Shader* getBlendingShader() const { return m_blendingShader.get(); }
  const quillo::gl::Shader* getMaskedShader(bool tessellated) const {
    return tessellated ? m_maskedTessShader.get() : m_maskedShader.get();
  }
  // The shaders that read the depth convention ("PRYD_REVERSE_ZBUFFER"), for the renderer's
  // reverse-Z mutator: the two accumulation base shaders (their variants follow them).
  std::vector<quillo::gl::Shader*> getDepthConventionShaders() const { return {m_plainShader.get(), m_tessShader.get()}; }
  // Extinction draws of the last accumulation (objects times extra passes).
  int getExtinctionDrawCount() const { return m_extinctionDrawCount; }
  // The variant the last accumulation drew with ("No Clustering", "Perspective Volumetrics", ...);
  // empty before the first.
  const std::string& getLastVariantName() const { return m_lastVariantName; }

  // The standard blending of one attachment (on), and that blending put on the context.
  static RenderState::Blend getAttachmentBlend(GLuint drawBuffer);
  static void setAttachmentBlendState(GLuint drawBuffer);
  // The clear value of one attachment.
  static std::array<float, 4> getAttachmentClearValue(int attachment);

private:
  using LightCallback = std::function<void(quillo::gl::Shader&)>;

  void loadShaders();
  void renderDepthPass(PrydenScene& scene, const quillo::cg::Camera& camera, BufferedRenderTarget& target,
                       GLenum culledFace, const char* groupName);
  // Draws with the accumulation block on; an object's extra extinction passes use a block of
  // their own on the first two attachments.
  void renderDeferred(PrydenScene& scene, const quillo::cg::Camera& camera, const ShaderVariantPair& shaders,
                      const LightCallback& setLights, bool hasVolumetrics, const LightingInputs& inputs,
                      RenderStateScope& states, const RenderState& accumulation);
  void setViewUniforms(quillo::gl::Shader& shader, const PrydenScene& scene, const quillo::cg::Camera& camera,
                       std::int32_t& unit) const;
  void setClusterUniforms(quillo::gl::Shader& shader, const PrydenScene& scene, const quillo::cg::Camera& camera,
                          const LightingInputs& inputs, bool hasVolumetrics) const;
  // Attaches the opaque depth to the transparent G-buffer (the caller's block then tests against
  // it); false (and nothing attached) without a usable depth texture.
  bool attachOpaqueDepth(quillo::gl::Framebuffer& transparentGBuffer, const quillo::gl::Texture* depth,
                         const quillo::cg::Camera& camera);
  void bindCommonInputs(quillo::gl::Shader& shader, const PrydenScene& scene, const quillo::cg::Camera& camera,
                        const LightingInputs& inputs, std::int32_t& unit);

  std::array<quillo::gl::TextureFormat, kAttachmentCount> m_formats{};
  ColorConsumerHandle m_gbufferInput;
  BufferedRenderTarget m_backfaceDepth;
  BufferedRenderTarget m_frontfaceDepth;
  BufferedRenderTarget m_background;
  BufferedRenderTarget m_result;
  std::unique_ptr<quillo::gl::Shader> m_plainShader;
  quillo::gl::FeaturedShader m_plainFeatured;
  std::unique_ptr<quillo::gl::Shader> m_tessShader;
  quillo::gl::FeaturedShader m_tessFeatured;
  std::unique_ptr<quillo::gl::Shader> m_blendingShader;
  std::unique_ptr<quillo::gl::Shader> m_maskedShader;
  std::unique_ptr<quillo::gl::Shader> m_maskedTessShader;
  const quillo::gl::SamplerState* m_linearSampler = nullptr;
  const quillo::gl::SamplerState* m_nearestSampler = nullptr;
  const quillo::gl::SamplerState* m_environmentSampler = nullptr;
  const quillo::gl::SamplerState* m_brdfSampler = nullptr;
  const quillo::gl::SamplerState* m_mipSampler = nullptr;
  SamplerCache* m_samplerCache = nullptr;
  int m_extinctionDrawCount = 0;
  std::string m_lastVariantName;
  bool m_warnedDepthRefused = false;
};

}  // namespace pryden
