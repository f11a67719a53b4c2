#pragma once

// The deferred renderer: owns every render target of the frame, the screen-space and post passes,
// its own shaders, the debug-buffer registry, the sampler cache and the timed step scopes, and
// renders one finished image per engine frame (renderFrame: shadows once, the per-sample sequence
// inside the super-sampling loop, then the post steps). Constructed without GL; initialize once the
// context exists, cleanup while it is still current. Render thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gl/FeaturedShader.h"
#include "gl/Framebuffer.h"
#include "gl/TextureFormat.h"
#include "gl/MacroDefinitionSet.h"
#include "renderer/common/BrdfLut.h"
#include "renderer/common/RenderStateTracker.h"
#include "renderer/common/RenderToTextureDisplay.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/TimedStepRunner.h"
#include "renderer/core/FrameSequence.h"
#include "renderer/core/SampleContext.h"
#include "renderer/core/TextureContainer.h"
#include "renderer/core/TimedPassScopes.h"
#include "renderer/output/IMultiPassSources.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/passes/AmbientOcclusionPassSelector.h"
#include "renderer/passes/DepthPeelGenerator.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/FramebufferObject.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::cg {
struct BoundingBox;
class Camera;
}  // namespace quillo::cg

namespace quillo::gl {
class SamplerState;
class Shader;
}  // namespace quillo::gl

namespace pryden {

class BloomPass;
class DeferredLightPass;
class IDebugLineDrawer;
class LightCompositionPass;
class MultiFrameBlendPass;
class PostEffectsPass;
class SkyboxPass;
struct GBufferViews;
class Material;
class CompressedNormalsShaderMutator;
class ReverseZShaderMutator;
class ClusteredShadingPass;
class ParticipatingMediaPass;
class DepthOfFieldPass;
class FxaaPass;
class HiZPass;
class HiZVisibilityPass;
class LightShaderLibrary;
class MotionBlurPass;
class PhenomenologicalTransparency;
class TransparencyVolumetrics;
class PolygonObject;
class PrydenScene;
class RenderBufferPool;
class SceneDisk;
class SceneQuad;
class SceneSphere;
class ScreenSpaceReflectionPass;
class ShadowMemoryManager;
class SimpleFogPass;
class SubSurfaceScatteringPass;
class ToneMappingPass;

// The colour formats the renderer's targets use, after the start-up check of what the driver can
// render into.
struct RendererTargetFormats {
  quillo::gl::TextureFormat halfRgba;
  quillo::gl::TextureFormat floatRgba;
  // RGB32F where it is colour-renderable, else RGBA32F.
  quillo::gl::TextureFormat floatRgb;
};

class PrydenRenderer : public IRenderBufferConsumer,
                       public IAmbientOcclusionHost,
                       public IDepthPeelHost,
                       public ICompositionRenderer,
                       public IMultiPassRenderer {
public:
  using VisibilityPredicate = std::function<bool(const quillo::cg::BoundingBox& worldBounds)>;

  // The renderer's own shaders, by name; the two "Backface Depth" variants are told apart by their
  // slot. The composition, indirect-light, light-composition and post-effects programs belong to
  // the shading passes that draw with them.
  enum class ShaderSlot : std::int32_t {
    BasicColor,
    BasicColorGBuffer,
    NormalDebug,
    Forward,
    GBuffer,
    PrimitiveGBuffer,
    TessellatedGBuffer,
    BackfaceDepth,
    TessellatedBackfaceDepth,
    Count,
  };

  // Borrows from the pool; without one from the process's pool, made (and owned) here when none
  // exists.
  explicit PrydenRenderer(RenderBufferPool* pool = nullptr);
  ~PrydenRenderer() override;
  PrydenRenderer(const PrydenRenderer&) = delete;
  PrydenRenderer& operator=(const PrydenRenderer&) = delete;

  std::string getName() const override { return "PrydenRenderer"; }

  // Creates every GL resource; false only when the render size is not positive.
  [[nodiscard]] bool initialize(std::int32_t width, std::int32_t height);
  // Releases every GL resource; nothing unless initialised.
  void cleanup();
  bool isInitialized() const { return m_isInitialized; }
  void reloadShaders();
  // Flips each shadow debug definition whose argument is true ("PRYD_DEBUG_SHADOW_INTENSITY",
  // "PRYD_DEBUG_CASCADED_SHADOW_CLIP"): a missing, empty or "0" one becomes "1", any other value
  // "0"; then rebuilds the shaders of the debug define set. Both false changes and compiles nothing.
  void toggleShadowDebugDefines(bool toggleShadowIntensity, bool toggleCascadedShadowClip);
  // Shaders of other libraries' passes that take the shadow debug definitions too: they get the
  // current ones at once (rebuilt when that changed them) and on every toggle. The caller keeps
  // them alive until it removes them again (before the renderer's clean-up or its next set-up).
  void addDebugDefineShaders(const std::vector<quillo::gl::Shader*>& shaders);
  void removeDebugDefineShaders(const std::vector<quillo::gl::Shader*>& shaders);
  const quillo::gl::MacroDefinitionSet& getDebugDefines() const { return m_debugDefines; }
  void resize(int width, int height) override;

  void setReverseZ(bool reverseZ) { m_reverseZ = reverseZ; }
  bool isReverseZ() const { return m_reverseZ; }
  void setCompressedNormals(bool compressedNormals) { m_compressedNormals = compressedNormals; }
  bool isCompressedNormals() const { return m_compressedNormals; }
  void setVisibilityPredicate(VisibilityPredicate predicate) { m_visibility = std::move(predicate); }
  std::int32_t getWidth() const { return m_width; }
  std::int32_t getHeight() const { return m_height; }

  // The frame. The operation's scene must be a RenderSceneView (else nothing is rendered); the
  // render camera is the operation's camera, jittered per sample and unjittered afterwards.
  void renderFrame(const RenderOperationContext& operation, const quillo::cg::Camera& viewCamera);
  // The same for a scene at hand (tests, the benchmark and the presentation).
  void renderFrame(const RenderOperationContext& operation, PrydenScene* scene, const quillo::cg::Camera& viewCamera);
  void prepareFrame(RenderOutputComposer& composer) override;
  // Shadow cameras, light and volume buffers for the scene and camera (prepareFrame's first half).
  void prepareScene(PrydenScene& scene, const quillo::cg::Camera& camera);
  void updateAmbientOcclusionPass(const PrydenScene* scene);
  void updateDepthPeel();
  void clearFinalOutput();

  // Runs one step inside its timed scope (debug group, trace event, GPU timer while timing is on).
  void runTimedPass(FrameInfo& frameInfo, const std::string& name, const std::function<void()>& body);
  // Runs named sub-steps of a step as timed passes of the sample's frame.
  TimedStepRunner timedSteps(FrameInfo& frameInfo);
  TimedPassScopes& getTimedPasses() { return m_steps; }
  // The owner of the GL state between the frame's steps; its baseline covers the render size.
  RenderStateTracker& getStateTracker() { return m_stateTracker; }
  // The frame's steps with their targets and the lifetimes derived from them; built at initialize.
  const FrameSequence& getFrameSequence() const { return *m_sequence; }
  // Logs "<step> not available" the first time a step is skipped for want of its pass.
  void reportUnavailable(const std::string& step);
  const std::set<std::string>& getUnavailableSteps() const { return m_unavailable; }

  // ICompositionRenderer.
  SamplerCache& getSamplerCache() override { return m_samplers; }
  std::shared_ptr<RenderBufferHandle> getOutput() override { return m_finalOutput; }
  std::shared_ptr<RenderBufferHandle> getOutputBuffer(int index) override;
  std::shared_ptr<RenderBufferHandle> getSecondOutput() override { return m_secondaryOutput; }
  const quillo::gl::Texture* getDebugBufferTexture() override { return m_textures.getSelectedTexture(); }
  void selectDebugBuffer(int index) override { m_textures.select(index); }
  void endDebugBufferFrame() override { m_textures.deselect(); }
  quillo::gl::Framebuffer& getBlitFramebuffer() override { return m_copyFramebuffer; }
  void updateLightsForCamera(ICompositionScene& scene, const quillo::cg::Camera& camera) override;
  void requestFinished(ICompositionScene& scene) override;
  IMultiPassRenderer* getMultiPassRenderer() override { return this; }

  // IMultiPassRenderer (getOutput above).
  IRenderResultProducer* getInputTarget(MultiPassInput input) override;
  std::vector<IRenderResultProducer*> getReflectionTargets() override { return {}; }
  std::shared_ptr<RenderBufferHandle> exportAmbientOcclusion(std::shared_ptr<RenderBufferHandle> result) override;
  std::shared_ptr<RenderBufferHandle> applyAntiAliasing(const quillo::gl::Texture& texture) override;
  IRenderResourceView* getTransparentGBuffer() override { return &m_transparentGBuffer; }
  void setRequestFinishedCallback(std::function<void(ICompositionScene&)> callback) {
    m_requestFinished = std::move(callback);
  }

  // IAmbientOcclusionHost.
  IRenderResultProducer& getGBufferTarget() override { return m_gbuffer; }
  unsigned getRenderWidth() const override { return static_cast<unsigned>(m_width); }
  unsigned getRenderHeight() const override { return static_cast<unsigned>(m_height); }
  void connectAmbientOcclusionOutput(IAmbientOcclusionPass& pass) override;
  void registerDebugBuffers() override;
  int indexOfDebugBuffer(const std::string& name) const override { return m_textures.indexOf(name); }

  // IDepthPeelHost.
  void withReverseZ(const quillo::cg::Camera& camera, const std::function<void()>& draw) override;

  // Targets and passes, for the steps and the tests.
  BufferedRenderTarget& getGBuffer() { return m_gbuffer; }
  BufferedRenderTarget& getBackfaceDepth() { return m_backfaceDepth; }
  BufferedRenderTarget& getForward() { return m_forward; }
  BufferedRenderTarget& getDirectLight() { return m_directLight; }
  BufferedRenderTarget& getIndirectLight() { return m_indirectLight; }
  BufferedRenderTarget& getLightAndShadow() { return m_lightAndShadow; }
  BufferedRenderTarget& getLightComposition() { return m_lightComposition; }
  BufferedRenderTarget& getAdditiveBlend() { return m_additiveBlend; }
  BufferedRenderTarget& getGamma() { return m_gamma; }
  BufferedRenderTarget& getSkybox() { return m_skybox; }
  BufferedRenderTarget& getSkyboxComposite() { return m_skyboxComposite; }
  BufferedRenderTarget& getSubSurface() { return m_subSurface; }
  BufferedRenderTarget& getShadowBuffer() { return m_shadowBuffer; }
  FramebufferObject& getPrevFrameDepth() { return m_prevFrameDepth; }
  FramebufferObject& getTransparentGBufferTarget() { return m_transparentGBuffer; }
  // The renderer's registrations: what the steps read between them.
  ColorConsumerHandle& getGBufferColorHandle() { return m_gbufferColor; }
  DepthConsumerHandle& getGBufferDepthHandle() { return m_gbufferDepth; }
  DepthConsumerHandle& getBackfaceDepthHandle() { return m_backfaceDepthHandle; }
  ColorConsumerHandle& getDirectLightHandle() { return m_directLightHandle; }
  ColorConsumerHandle& getIndirectLightHandle() { return m_indirectLightHandle; }
  ColorConsumerHandle& getLightAndShadowHandle() { return m_lightAndShadowHandle; }
  ColorConsumerHandle& getAmbientOcclusionHandle() { return m_aoHandle; }
  ColorConsumerHandle& getSubSurfaceHandle() { return m_subSurfaceHandle; }
  const RendererTargetFormats& getTargetFormats() const { return m_formats; }
  TextureContainer& getDebugBuffers() { return m_textures; }
  IAmbientOcclusionPass* getAmbientOcclusionPass() const { return m_aoSelector.getPass(); }
  std::optional<std::int32_t> getAmbientOcclusionMode() const { return m_aoSelector.getMode(); }
  DepthPeelGenerator& getDepthPeels() { return m_depthPeels; }
  BrdfLut& getBrdfLut() { return m_brdfLut; }
  LightShaderLibrary* getLightShaderLibrary() const { return m_lightShaders.get(); }
  ClusteredShadingPass* getClusteredShading() const { return m_clustered.get(); }
  PhenomenologicalTransparency* getTransparency() const { return m_transparency.get(); }
  // The volumetric light of the frame; null before initialize.
  ParticipatingMediaPass* getParticipatingMedia() const { return m_media.get(); }
  SubSurfaceScatteringPass* getSubSurfaceScattering() const { return m_subSurfaceScattering.get(); }
  ScreenSpaceReflectionPass* getReflections() const { return m_reflections.get(); }
  // The shading passes the frame lights and finishes its image with; null before initialize.
  DeferredLightPass* getLightPass() const { return m_lightPass.get(); }
  LightCompositionPass* getCompositionPass() const { return m_composition.get(); }
  PostEffectsPass* getPostEffectsPass() const { return m_postEffects.get(); }
  quillo::gl::Shader* getShader(ShaderSlot slot) const;
  // The program the G-buffer pass draws the material with when `selected` (the primitive or the
  // tessellated G-buffer shader) was chosen for it: a variant compiled for the material's own
  // textures, built on first use and owned here. Null for another shader, while `selected` is not
  // built, or when the variant does not build (the caller then keeps `selected`).
  quillo::gl::Shader* getGBufferProgram(quillo::gl::Shader& selected, const Material& material);

  // Sets the camera and frame uniforms the G-buffer and forward shaders read (cube face -1: not a
  // cubic output).
  void setCameraUniforms(quillo::gl::Shader& shader, const quillo::cg::Camera& camera, std::int32_t cubeFace,
                         const PrydenScene* scene) const;
  // The frame uniforms of the full-screen passes: the matrices, the G-buffer size and the G-buffer
  // depth held by the renderer's registration on unit 1 ("uDepthBuffer").
  void setFrameUniforms(quillo::gl::Shader& shader, const quillo::cg::Camera& camera) const;
  // Draws the texture into the rectangle of the framebuffer; nothing for a null or empty texture.
  void renderTextureToScreen(const quillo::gl::Texture* texture, const RenderToTextureDisplay::Rectangle& rectangle,
                             GLuint framebuffer, const DisplayAdjustments* adjustments = nullptr);

private:
  static bool isColorRenderable(const quillo::gl::TextureFormat& format);
  void chooseTargetFormats();
  void initializeTargets();
  void registerConsumers();
  void createPasses();
  // The shading passes (PrydenRendererShading.cpp) and the work of the steps that draw with them.
  void createShadingPasses();
  void reloadShadingShaders();
  void releaseShadingPasses();
  std::vector<quillo::gl::Shader*> shadingDebugDefineShaders() const;
  GBufferViews gbufferViews() const;
  void renderLights(const SampleContext& sample);
  void compositeDirectLight(const SampleContext& sample);
  void renderIndirectLight(const SampleContext& sample);
  BufferPtr composeLight(bool withVolumetrics);
  BufferPtr renderSkybox(const SampleContext& sample);
  BufferPtr compositeSkybox(const BufferPtr& current, const BufferPtr& skybox);
  BufferPtr blendSample(const SampleContext& sample, const BufferPtr& current);
  BufferPtr applyPostEffects(const SampleContext& frame, const BufferPtr& current);
  void renderDebugShapes(const SampleContext& sample);
  void renderTransparentObjects(const SampleContext& sample);
  BufferPtr compositeTransparentObjects(const SampleContext& sample, const BufferPtr& current);
  void renderSubSurfaceScattering(const SampleContext& sample);
  void renderReflections(const SampleContext& sample, const quillo::gl::Texture* visibility);
  void setupShaders();
  void renderShadowmaps(PrydenScene& scene, const quillo::cg::Camera& viewCamera);
  // The frame's declarations (PrydenRendererSequence.cpp): its targets, the registrations held
  // past their last reader, and the steps in order.
  std::vector<FrameTargetDeclaration> frameTargets() const;
  std::vector<RegistrationHold> frameHolds() const;
  std::vector<FrameStepDeclaration> frameSteps();
  void buildFrameSequence();
  void applyLifetimes(const std::vector<LifetimeAction>& actions);
  // Runs the steps of one phase in order, with the lifetimes around them.
  void runPhase(FramePhase phase, const SampleContext& context);
  void runDeclaredStep(const FrameStepDeclaration& declaration, const SampleContext& context);
  void renderGBuffer(const SampleContext& sample);
  void renderBackfaceDepth(const SampleContext& sample);
  void renderAmbientOcclusion(const SampleContext& sample);
  void clearLightAccumulation();
  void copyPreviousDepth();

  std::unique_ptr<RenderBufferPool> m_ownPool;
  RenderBufferPool& m_pool;
  std::string m_rendererName;
  TimedPassScopes m_steps;
  RenderStateTracker m_stateTracker;
  bool m_reverseZ = true;
  bool m_compressedNormals = false;
  DepthPeelGenerator m_depthPeels;
  std::vector<std::unique_ptr<quillo::gl::Shader>> m_shaders;
  // The primitive and tessellated G-buffer programs per set of material textures (see
  // data/PolygonObject/materialSurface.glsl), built on first use; reload and clean-up drop them.
  quillo::gl::FeaturedShader m_primitiveGBufferVariants;
  quillo::gl::FeaturedShader m_tessellatedGBufferVariants;
  std::unique_ptr<LightShaderLibrary> m_lightShaders;
  quillo::gl::MacroDefinitionSet m_debugDefines;
  RenderToTextureDisplay m_display;
  std::unique_ptr<ReverseZShaderMutator> m_reverseZMutator;
  std::unique_ptr<CompressedNormalsShaderMutator> m_compressedNormalsMutator;
  quillo::gl::Framebuffer m_copyFramebuffer;
  RendererTargetFormats m_formats;

  BufferedRenderTarget m_forward{"Forward", m_pool};
  FramebufferObject m_prevFrameDepth{"PrevFrameDepth"};
  BufferedRenderTarget m_gbuffer{"GBuffer", m_pool};
  BufferedRenderTarget m_backfaceDepth{"BackfaceDepth", m_pool};
  FramebufferObject m_transparentGBuffer{"Transparent GBuffer"};
  BufferedRenderTarget m_directLight{"DirectLight", m_pool};
  BufferedRenderTarget m_indirectLight{"IndirectLight", m_pool};
  BufferedRenderTarget m_lightAndShadow{"Light & Shadow", m_pool};
  BufferedRenderTarget m_lightComposition{"LightComposition", m_pool};
  BufferedRenderTarget m_additiveBlend{"AdditiveBlend", m_pool};
  BufferedRenderTarget m_gamma{"Gamma", m_pool};
  BufferedRenderTarget m_skybox{"Skybox", m_pool};
  BufferedRenderTarget m_skyboxComposite{"Skybox composite buffer", m_pool};
  BufferedRenderTarget m_subSurface{"SubSurface", m_pool};
  BufferedRenderTarget m_shadowBuffer{"ShadowBuffer", m_pool};

  ColorConsumerHandle m_gbufferColor;
  DepthConsumerHandle m_gbufferDepth;
  DepthConsumerHandle m_backfaceDepthHandle;
  ColorConsumerHandle m_directLightHandle;
  ColorConsumerHandle m_indirectLightHandle;
  ColorConsumerHandle m_lightAndShadowHandle;
  ColorConsumerHandle m_aoHandle;
  ColorConsumerHandle m_subSurfaceHandle;

  AmbientOcclusionPassSelector m_aoSelector;
  std::unique_ptr<SimpleFogPass> m_fog;
  std::unique_ptr<BloomPass> m_bloom;
  std::unique_ptr<HiZPass> m_hiz;
  std::unique_ptr<HiZVisibilityPass> m_hizVisibility;
  std::unique_ptr<SubSurfaceScatteringPass> m_subSurfaceScattering;
  std::unique_ptr<ScreenSpaceReflectionPass> m_reflections;
  std::unique_ptr<FxaaPass> m_fxaa;
  std::unique_ptr<DepthOfFieldPass> m_dof;
  std::unique_ptr<ToneMappingPass> m_toneMapping;
  std::unique_ptr<MotionBlurPass> m_motionBlur;
  std::unique_ptr<PhenomenologicalTransparency> m_transparency;
  std::unique_ptr<TransparencyVolumetrics> m_transparencyVolumetrics;
  std::unique_ptr<ClusteredShadingPass> m_clustered;
  std::unique_ptr<ParticipatingMediaPass> m_media;
  std::unique_ptr<ShadowMemoryManager> m_shadowMemory;
  std::unique_ptr<SceneDisk> m_disk;
  std::unique_ptr<SceneQuad> m_quad;
  std::unique_ptr<SceneSphere> m_sphere;
  std::unique_ptr<DeferredLightPass> m_lightPass;
  std::unique_ptr<LightCompositionPass> m_composition;
  std::unique_ptr<SkyboxPass> m_skyboxPass;
  std::unique_ptr<MultiFrameBlendPass> m_blend;
  std::unique_ptr<PostEffectsPass> m_postEffects;
  std::unique_ptr<IDebugLineDrawer> m_lineDrawer;
  std::optional<FrameSequence> m_sequence;
  // The renderer's own objects behind the sequence's target names; a null member has no such part.
  struct LifetimeTarget {
    BufferedRenderTarget* target = nullptr;
    ColorConsumerHandle* colours = nullptr;
    DepthConsumerHandle* depth = nullptr;
  };
  std::map<std::string, LifetimeTarget> m_lifetimeTargets;
  std::set<std::string> m_unavailable;

  TextureContainer m_textures;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  GLuint m_vertexArray = 0;
  std::shared_ptr<RenderBufferHandle> m_finalOutput;
  std::shared_ptr<RenderBufferHandle> m_secondaryOutput;
  SamplerCache m_samplers;
  BrdfLut m_brdfLut;
  VisibilityPredicate m_visibility;
  std::function<void(ICompositionScene&)> m_requestFinished;
  std::int32_t m_drawnObjects = 0;
  bool m_isInitialized = false;
};

}  // namespace pryden
