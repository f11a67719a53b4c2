/*
 * Declares the renderer's frame as data and then runs it. The three frame* methods list the
 * targets, the ordered steps with the attachments they touch, and how long registrations are held;
 * buildFrameSequence turns these lists into m_sequence, which runPhase walks once per phase.
 * Around a step, runPhase applies the sequence's lifetime actions, switches the camera's jitter
 * and lets the pass drop its inputs. The image travels from step to step in results->current,
 * while the G-buffer and the light targets are shared renderer members. buildFrameSequence has to
 * succeed before runPhase, which dereferences m_sequence without a check.
 */
#include "renderer/core/PrydenRenderer.h"

#include <stdexcept>

#include "base/cg/Camera.h"
#include "base/data/qRuntimeLogger.h"
#include "gl/DebugGroup.h"
#include "gl/Texture.h"
#include "settings/FrameInfo.h"
#include "renderer/core/detail/RendererSupport.h"
#include "renderer/lights/ClusteredShadingPass.h"
#include "renderer/lights/ParticipatingMediaPass.h"
#include "renderer/passes/BloomPass.h"
#include "renderer/passes/DepthOfFieldPass.h"
#include "renderer/passes/FxaaPass.h"
#include "renderer/passes/HiZPass.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "renderer/passes/MotionBlurPass.h"
#include "renderer/passes/PhenomenologicalTransparency.h"
#include "renderer/passes/ScreenSpaceReflectionPass.h"
#include "renderer/passes/SimpleFogPass.h"
#include "renderer/passes/ToneMappingPass.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"

namespace pryden {

namespace {

constexpr FramePhase kBefore = FramePhase::BeforeSamples;
constexpr FramePhase kSample = FramePhase::Sample;
constexpr FramePhase kAfter = FramePhase::AfterSamples;

// Covers attachments 0 to 7 in order, so for the G-buffer an attachment's number is also its
// position in the registration; gbufferViews relies on that when it reads positions 0 to 7.
const std::vector<int> kGBufferColours{0, 1, 2, 3, 4, 5, 6, 7};

// An empty colour list with hasDepth set declares a use of the depth alone, as the depth peel
// input does.
TargetUse reads(std::string target, std::vector<int> colours, bool hasDepth = false) {
  return {std::move(target), std::move(colours), hasDepth, TargetAccess::Read};
}
// A read through the pass's own registration on the target.
TargetUse passReads(std::string target, std::vector<int> colours, bool hasDepth = false) {
  return {std::move(target), std::move(colours), hasDepth, TargetAccess::Read, true};
}
TargetUse writes(std::string target, std::vector<int> colours, bool hasDepth = false) {
  return {std::move(target), std::move(colours), hasDepth, TargetAccess::Write};
}
// For steps that add to what the target already holds, such as debug shapes drawn over the scene
// or a sample added to the sum: the earlier contents have to survive until the step runs.
TargetUse accumulates(std::string target, std::vector<int> colours, bool hasDepth = false) {
  return {std::move(target), std::move(colours), hasDepth, TargetAccess::Accumulate};
}

// Shared by both Hi-Z steps and the reflection step, so that the Hi-Z texture is made only in
// frames that also march reflections.
bool isReflecting(const SampleContext& sample) {
  return sample.scene.hasSsrMaterials() && sample.renderSettings.reflectionEnabled;
}

}  // namespace

// Steps, holds and m_lifetimeTargets refer to a target by these names, so they must match to the
// letter. The order of the registered colours matters too: applyLifetimes turns an attachment
// number into its position in that list. Light & Shadow has five colours but registers 0 to 3, so
// attachment 4 has no position there.
std::vector<FrameTargetDeclaration> PrydenRenderer::frameTargets() const {
  return {
      {"GBuffer", 8, true, kGBufferColours, true, false},
      {"BackfaceDepth", 1, true, {}, true, false},
      {"AmbientOcclusion", 1, false, {0}, false, false},
      {"Skybox", 1, false, {}, false, false},
      {"Light & Shadow", 5, false, {0, 1, 2, 3}, false, false},
      {"DirectLight", 2, false, {0, 1}, false, false},
      {"Transparent GBuffer", 7, true, {}, false, false},
      {"IndirectLight", 2, false, {0, 1}, false, false},
      {"SubSurface", 1, false, {0}, false, false},
      {"LightComposition", 1, false, {}, false, false},
      // The copy of the last frame's depth that ambient-occlusion mode 3 compares with.
      {"PrevFrameDepth", 0, true, {}, false, true},
      {"Skybox composite buffer", 1, false, {}, false, false},
      {"AdditiveBlend", 1, false, {}, false, false},
      {"Gamma", 1, false, {}, false, false},
  };
}

// The last field names a step of frameSteps or a fixed point of the sequence, so renaming a step
// means changing its holds as well. A hold can reach past the last declared read: occlusion colour
// 0 is last read by indirect-light, yet its hold runs to the end of the samples. G-buffer colours
// 2 and 6 are held up to the last post step, the other six only up to a step inside the sample.
std::vector<RegistrationHold> PrydenRenderer::frameHolds() const {
  return {
      {"AmbientOcclusion", {0}, false, FrameSequence::kAfterSamples},
      {"DirectLight", {1}, false, "composite-light-pass"},
      {"Light & Shadow", {0, 1, 2, 3}, false, "copy-prev-depth"},
      {"BackfaceDepth", {}, true, "copy-prev-depth"},
      {"GBuffer", {0, 1, 3, 4, 5, 7}, false, "copy-prev-depth"},
      {"GBuffer", {2, 6}, false, "post-processing (vign, chromabr)"},
  };
}

// The frame, in order. Each sample draws the G-buffer, lights it, adds transparency, reflections,
// subsurface scattering and the sky, and adds itself into the accumulation; the post steps run once
// on the accumulated image.
std::vector<FrameStepDeclaration> PrydenRenderer::frameSteps() {
  // Guards work whose result the samples of a frame share. A step with this test must leave its
  // result somewhere that lasts until the last sample.
  const auto first = [](const SampleContext& sample) { return sample.isFirstSample(); };
  std::vector<FrameStepDeclaration> steps;
  // Declarations are appended in call order, so moving a call moves the step within the frame.
  const auto step = [&steps](FrameStepDeclaration declaration) { steps.push_back(std::move(declaration)); };

  // Comes ahead of the samples because renderLights and renderIndirectLight fetch the table's
  // texture without building it themselves. Once it is ready, later frames skip the build.
  step({.name = "brdf-lut",
        .phase = kBefore,
        .scope = StepScope::Plain,
        .switchedOnBy = "until the table is built",
        .run = [this](const SampleContext&) {
          if (!m_brdfLut.isReady()) {
            m_brdfLut.build(512, 512);
          }
        }});
  // Cleared once per frame, before the first sample: each sample adds its weighted image to this
  // target, so a clear inside the sample phase would throw away the samples before it.
  step({.name = "clear additive blend",
        .phase = kBefore,
        .scope = StepScope::Plain,
        .uses = {writes("AdditiveBlend", {0})},
        .run = [this](const SampleContext&) {
          m_additiveBlend.bind();
          glUseProgram(0);
          glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
          glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
          m_additiveBlend.unbind();
        }});
  // Drawn once and shared by the frame's samples. It takes the view camera, not the render camera
  // whose jitter runPhase changes.
  step({.name = "shadow maps",
        .phase = kBefore,
        .scope = StepScope::Plain,
        .run = [this](const SampleContext& sample) { renderShadowmaps(sample.scene, sample.viewCamera); }});

  step({.name = "gbuffer-scene",
        .uses = {writes("GBuffer", kGBufferColours, true)},
        .run = [this](const SampleContext& sample) { renderGBuffer(sample); }});
  // Has to follow gbuffer-scene, since the shapes go on top of what that step wrote. The reverse-Z
  // wrapper gives them the depth convention of the G-buffer they are drawn into.
  step({.name = "gbuffer-debug-shapes",
        .uses = {accumulates("GBuffer", kGBufferColours, true)},
        .switchedOnBy = "the debug visualisation's switches",
        .run = [this](const SampleContext& sample) {
          m_gbuffer.bind();
          withReverseZ(sample.renderCamera, [&]() { renderDebugShapes(sample); });
          m_gbuffer.unbind();
        }});
  // Placed after the two steps that write the G-buffer depth, because the peels are handed that
  // depth buffer. Later samples go on with what was set up from the first one.
  step({.name = "depth peel input",
        .scope = StepScope::Plain,
        .uses = {reads("GBuffer", {}, true)},
        .switchedOnBy = "first sample",
        .isOn = first,
        .run = [this](const SampleContext&) { m_depthPeels.beginFrame(m_gbufferDepth.getBuffer()); }});
  step({.name = "backface-depth",
        .uses = {writes("BackfaceDepth", {0}, true)},
        .run = [this](const SampleContext& sample) { renderBackfaceDepth(sample); }});
  // From the occlusion to the sky the camera is unjittered.
  step({.name = "ssao",
        .uses = {passReads("GBuffer", {0, 1, 2}, true), writes("AmbientOcclusion", {0})},
        .switchedOnBy = "AmbientOcclusionEnabled; mode 3 only in the first sample",
        .isJittered = false,
        .run =
            [this](const SampleContext& sample) {
              // Mode 3 runs only in the first sample, and the samples after it reuse that
              // occlusion image. The test sits in the body and not in isOn, so the step itself is
              // still entered in each sample.
              if (sample.isFirstSample() || sample.renderSettings.ambientOcclusionMode != 3) {
                // The occlusion passes rebuild positions from the G-buffer depth and draw depth
                // peels: they see the camera, and GL, in the depth convention the G-buffer was
                // drawn in.
                withReverseZ(sample.renderCamera, [&]() { renderAmbientOcclusion(sample); });
              }
            },
        .releaseInputs = [this]() {
          // The selector may have no pass to offer, in which case there is nothing to release.
          if (auto* ao = m_aoSelector.getPass()) {
            ao->releaseInputs();
          }
        }});
  // The clusters are filled once, with the unjittered camera, and then serve the lights, debug
  // shapes and transparent objects of the frame's samples, so no single sample's jitter shapes the
  // culling.
  step({.name = "clustered shading culling",
        .scope = StepScope::Traced,
        .switchedOnBy = "first sample",
        .isOn = first,
        .isJittered = false,
        .run = [this](const SampleContext& sample) {
          m_clustered->cullLights(sample.renderCamera, sample.scene.getLightBuffer());
        }});
  // Disabled volumetrics still note a changed grid request; only an enabled step is timed.
  step({.name = "render participating media",
        .switchedOnBy = "first sample; VolumetricsEnabled with a volume in the scene",
        .isOn = [this](const SampleContext& sample) { return sample.isFirstSample() && m_media->isEnabled(sample.scene); },
        .isJittered = false,
        .run = [this](const SampleContext& sample) {
          m_media->render(sample.scene, sample.renderCamera, m_samplers, sample.operation);
        }});
  // The complement of the step before it: the conditions differ only in the negated isEnabled, so
  // the first sample makes this render call through one of the two and later samples through
  // neither.
  step({.name = "participating media",
        .scope = StepScope::Plain,
        .switchedOnBy = "first sample, while volumetrics are off",
        .isOn = [this](const SampleContext& sample) { return sample.isFirstSample() && !m_media->isEnabled(sample.scene); },
        .isJittered = false,
        .run = [this](const SampleContext& sample) {
          m_media->render(sample.scene, sample.renderCamera, m_samplers, sample.operation);
        }});
  // Stores its buffer in results->skybox, which skybox-opaque-compositing reads in each sample.
  // The results therefore have to carry over from the first sample to the last.
  step({.name = "Skybox",
        .scope = StepScope::Traced,
        .uses = {writes("Skybox", {0})},
        .switchedOnBy = "first sample",
        .isOn = first,
        .isJittered = false,
        .run = [this](const SampleContext& sample) { sample.results->skybox = renderSkybox(sample); }});
  // The first step after the unjittered group, so runPhase restores the jitter before it.
  step({.name = "render direct lights",
        .scope = StepScope::Traced,
        .uses = {reads("GBuffer", kGBufferColours, true), reads("BackfaceDepth", {}, true),
                 accumulates("Light & Shadow", {0, 1, 2, 3}), writes("Light & Shadow", {4})},
        .run = [this](const SampleContext& sample) {
          // renderLights hands the light pass no target, so the lights land in whatever is bound
          // and the bind must come first. The clear comes before the lights because they add up;
          // without it a sample would start from the light of the one before.
          m_lightAndShadow.bind();
          clearLightAccumulation();
          renderLights(sample);
          m_lightAndShadow.unbind();
        }});
  // Reads only colours 0 to 2 of Light & Shadow; colour 3 goes straight to composite-light-pass.
  // Of the two outputs, 0 goes into the composition and 1 into the subsurface step.
  step({.name = "composite-direct-light",
        .uses = {reads("GBuffer", kGBufferColours, true), reads("Light & Shadow", {0, 1, 2}),
                 writes("DirectLight", {0, 1})},
        .run = [this](const SampleContext& sample) { compositeDirectLight(sample); }});
  step({.name = "transparent-gbuffer",
        .uses = {reads("GBuffer", {}, true), passReads("GBuffer", {2, 4}),
                 writes("Transparent GBuffer", {0, 1, 2, 3, 4, 5, 6}, true)},
        .switchedOnBy = "transparent materials in the scene",
        .run =
            [this](const SampleContext& sample) {
              // renderTransparentObjects uses m_transparency without a check, so the pass must
              // exist whenever the scene has transparent materials.
              if (sample.scene.hasTransparentMaterials()) {
                renderTransparentObjects(sample);
              }
            },
        // Its G-buffer registration received attachments 2 and 4 whether or not the step ran.
        .releaseInputs = [this]() {
          if (m_transparency) {
            m_transparency->releaseInputs();
          }
        }});
  // Fills the target that the subsurface step reads and the reflections are later added to, so it
  // has to come before both.
  step({.name = "indirect-light",
        .uses = {reads("GBuffer", kGBufferColours, true), reads("AmbientOcclusion", {0}),
                 writes("IndirectLight", {0, 1})},
        .run = [this](const SampleContext& sample) { renderIndirectLight(sample); }});
  // Sits between indirect-light and ssr, so it scatters indirect light that does not yet contain
  // this sample's reflections.
  step({.name = "subSurfaceScattering",
        .uses = {reads("Light & Shadow", {0, 1, 2, 3}), reads("IndirectLight", {0, 1}), passReads("GBuffer", {2}, true),
                 passReads("DirectLight", {1}), writes("SubSurface", {0})},
        .switchedOnBy = "SubsurfaceScatteringEnabled with a subsurface material (inside the pass)",
        .run = [this](const SampleContext& sample) { renderSubSurfaceScattering(sample); }});
  // Built from the first sample's depth only; the ray march of later samples reads the same
  // texture. Testing m_hiz here lets the body use the pointer freely.
  step({.name = "hiz-pass",
        .uses = {passReads("GBuffer", {}, true)},
        .switchedOnBy = "first sample; ReflectionEnabled with a reflecting material",
        .isOn = [this](const SampleContext& sample) { return isReflecting(sample) && sample.isFirstSample() && m_hiz; },
        .run = [this](const SampleContext& sample) {
          m_hiz->render(m_reverseZ, sample.renderCamera.getNear(), sample.renderCamera.getFar());
        },
        .releaseInputs = [this]() {
          if (m_hiz) {
            m_hiz->releaseInputs();
          }
        }});
  // Takes the texture that hiz-pass has just made, so it must stay behind it and share its
  // conditions.
  step({.name = "hiz-visibility-zpass",
        .switchedOnBy = "first sample; ReflectionEnabled with a reflecting material",
        .isOn = [this](const SampleContext& sample) {
          return isReflecting(sample) && sample.isFirstSample() && m_hiz && m_hizVisibility;
        },
        .run = [this](const SampleContext&) { m_hizVisibility->render(m_hiz->getTexture()); }});
  // Declares a write to LightComposition because renderReflections composes a lit image there for
  // the reflections to show. composite-light-pass then writes the same target again.
  step({.name = "ssr",
        .uses = {passReads("GBuffer", {0, 1, 2, 3, 4, 5}, true), passReads("BackfaceDepth", {}, true), accumulates("IndirectLight", {0, 1}),
                 writes("LightComposition", {0})},
        .switchedOnBy = "ReflectionEnabled with a reflecting material",
        .isOn = isReflecting,
        .run =
            [this](const SampleContext& sample) {
              // Null unless both Hi-Z passes exist; the pointer is handed on to composeReflections
              // as it is.
              const quillo::gl::Texture* visibility =
                  m_hiz && m_hizVisibility ? m_hizVisibility->getTexture() : nullptr;
              renderReflections(sample, visibility);
            },
        // The reflection pass's registrations receive the G-buffer in every sample, whether or
        // not the step ran.
        .releaseInputs = [this]() {
          if (m_reflections) {
            m_reflections->releaseInputs();
          }
        }});
  // Composes again after ssr, because IndirectLight has by now received the reflections.
  step({.name = "composite-light-pass",
        .uses = {reads("DirectLight", {0}), reads("IndirectLight", {0, 1}), reads("SubSurface", {0}),
                 reads("Light & Shadow", {3}), writes("LightComposition", {0})},
        .switchedOnBy = "volumetric light composed in while the media pass is enabled",
        .run = [this](const SampleContext& sample) {
          // Starts this sample's chain of images: results->current is replaced here, so what the
          // previous sample left in it does not leak in.
          sample.results->current = composeLight(m_media->isEnabled(sample.scene));
        }});
  // Must stay behind ssao. The occlusion of this frame needs the copy from the frame before, and
  // this step overwrites it with the depth the next frame will compare with.
  step({.name = "copy-prev-depth",
        .uses = {reads("GBuffer", {}, true), writes("PrevFrameDepth", {}, true)},
        .switchedOnBy = "first sample; AmbientOcclusionEnabled in mode 3",
        .isOn = [](const SampleContext& sample) {
          return sample.isFirstSample() && sample.renderSettings.ambientOcclusionEnabled &&
                 sample.renderSettings.ambientOcclusionMode == 3;
        },
        .run = [this](const SampleContext&) { copyPreviousDepth(); }});
  step({.name = "skybox-opaque-compositing",
        .uses = {reads("LightComposition", {0}), reads("Skybox", {0}), writes("Skybox composite buffer", {0})},
        .run = [this](const SampleContext& sample) {
          FrameResults& results = *sample.results;
          results.current = compositeSkybox(results.current, results.skybox);
        }});
  // Runs after the sky is in the image, so that the sky is part of the background the transparent
  // objects are resolved over.
  step({.name = "composite-transparent-objs",
        .uses = {reads("Transparent GBuffer", {0, 1, 2, 3, 4, 5, 6})},
        .switchedOnBy = "transparent materials in the scene",
        .run = [this](const SampleContext& sample) {
          if (sample.scene.hasTransparentMaterials()) {
            sample.results->current = compositeTransparentObjects(sample, sample.results->current);
          }
        }});
  // The last step of a sample. The sum lives on in AdditiveBlend while the next sample replaces
  // results->current, and after the last sample the post steps start from the buffer returned
  // here.
  step({.name = "multi-sample-output-blending (+alpha)",
        .uses = {reads("GBuffer", {6}), accumulates("AdditiveBlend", {0})},
        .run = [this](const SampleContext& sample) {
          sample.results->current = blendSample(sample, sample.results->current);
        }});

  // The steps below capture this helper and the next by value, since both are locals that are gone
  // once frameSteps returns, while the steps are run much later.
  const auto has = [](const SampleContext& sample) { return sample.results->current != nullptr; };
  const auto texture = [](const SampleContext& sample) -> const quillo::gl::Texture* {
    return sample.results->current ? sample.results->current->getTexture() : nullptr;
  };
  step({.name = "fog",
        .phase = kAfter,
        .uses = {passReads("GBuffer", {2, 4})},
        .switchedOnBy = "FogEnabled",
        .isOn = [this](const SampleContext& frame) { return frame.renderSettings.fogEnabled && m_fog; },
        .run =
            [this](const SampleContext& frame) {
              // A pass that returns nothing leaves the image as it was, so a post step can decline
              // without breaking the chain. Depth of field, bloom, tone mapping and motion blur
              // follow the same pattern.
              if (auto fogged = m_fog->render(frame.renderSettings, frame.renderCamera, frame.results->current)) {
                frame.results->current = std::move(fogged);
              }
            },
        .releaseInputs = [this]() {
          if (m_fog) {
            m_fog->releaseInputs();
          }
        }});
  step({.name = "dof",
        .phase = kAfter,
        .uses = {passReads("GBuffer", {}, true)},
        .switchedOnBy = "DepthOfFieldEnabled with samples and a scene camera",
        .isOn =
            [has](const SampleContext& frame) {
              // The body dereferences the scene camera, so the null test here is what makes that
              // legal. Zero samples count as switched off.
              return frame.renderSettings.depthOfFieldEnabled && frame.renderSettings.depthOfFieldSamples > 0 &&
                     frame.scene.getSceneDescription().getCamera() != nullptr && has(frame);
            },
        .run =
            [this, texture](const SampleContext& frame) {
              const auto& sceneDescription = frame.scene.getSceneDescription();
              m_dof->setSceneUnit(sceneDescription.getSceneSettings().unitMillimetres);
              if (auto blurred = m_dof->render(frame.renderSettings, *sceneDescription.getCamera(), frame.renderCamera,
                                               texture(frame))) {
                frame.results->current = std::move(blurred);
              }
            },
        .releaseInputs = [this]() { m_dof->releaseInputs(); }});
  // Placed before tone-mapping, so bloom works on the values as they are before they are mapped.
  step({.name = "bloom",
        .phase = kAfter,
        .switchedOnBy = "BloomEnabled",
        .isOn = [has](const SampleContext& frame) { return frame.renderSettings.bloomEnabled && has(frame); },
        .run = [this, texture](const SampleContext& frame) {
          if (auto bloomed = m_bloom->render(frame.renderSettings, texture(frame))) {
            frame.results->current = std::move(bloomed);
          }
        }});
  step({.name = "tone-mapping",
        .phase = kAfter,
        .switchedOnBy = "TonemappingEnabled",
        .isOn = [has](const SampleContext& frame) { return frame.renderSettings.tonemappingEnabled && has(frame); },
        .run = [this, texture](const SampleContext& frame) {
          if (auto mapped = m_toneMapping->render(frame.renderSettings, texture(frame))) {
            frame.results->current = std::move(mapped);
          }
        }});
  // When the scene has no transparent materials, the transparent G-buffer was not drawn for this
  // frame; the pass is told so by the flag that goes along with the target's pointer.
  step({.name = "motion-blur",
        .phase = kAfter,
        .uses = {passReads("GBuffer", {6}, true), passReads("Transparent GBuffer", {6})},
        .switchedOnBy = "motion blur active in the scene, not while live",
        .isOn =
            [has](const SampleContext& frame) {
              return frame.scene.isMotionBlurActive() && !frame.frameInfo.live && has(frame);
            },
        .run =
            [this](const SampleContext& frame) {
              if (auto blurred = m_motionBlur->render(frame.renderSettings, frame.renderCamera,
                                                      frame.scene.hasTransparentMaterials(), frame.results->current,
                                                      &m_transparentGBuffer)) {
                frame.results->current = std::move(blurred);
              }
            },
        .releaseInputs = [this]() { m_motionBlur->releaseInputs(); }});
  // Any other mode, 0 or 3 for example, skips the step and passes the tone-mapped image on
  // unchanged.
  step({.name = "fxaa",
        .phase = kAfter,
        .switchedOnBy = "AntiAliasingMode 1 or 2",
        .isOn =
            [has](const SampleContext& frame) {
              return (frame.renderSettings.antiAliasingMode == 1 || frame.renderSettings.antiAliasingMode == 2) &&
                     has(frame);
            },
        .run = [this](const SampleContext& frame) {
          // The result is taken without a null test, so apply has to give back an image even when
          // it changes nothing.
          frame.results->current = m_fxaa->apply(frame.renderSettings, frame.results->current);
        }});
  // Has no switch, so it closes each frame, even one without an image: applyPostEffects passes a
  // null texture on in that case. frameHolds refers to this step by its name.
  step({.name = "post-processing (vign, chromabr)",
        .phase = kAfter,
        .uses = {writes("Gamma", {0})},
        .run = [this](const SampleContext& frame) {
          frame.results->current = applyPostEffects(frame, frame.results->current);
        }});
  return steps;
}

// Replaces the sequence only after build has accepted the declarations. A refusal throws before
// either member is touched, so an earlier sequence and its target table stay as they were.
void PrydenRenderer::buildFrameSequence() {
  std::string error;
  auto sequence = FrameSequence::build(frameTargets(), frameSteps(), frameHolds(), error);
  if (!sequence) {
    // The renderer's own declarations are code: a refusal is a programming error.
    throw std::logic_error("[" + std::string(renderer_detail::kTag) + "] the frame's sequence is refused: " + error);
  }
  m_sequence = std::move(*sequence);
  m_lifetimeTargets.clear();
  // Each entry holds the render target, its colour registration and its depth registration, with
  // null where there is none. The pointers lead to members of this renderer, so the table is valid
  // only while the renderer stays at its address.
  m_lifetimeTargets["GBuffer"] = {&m_gbuffer, &m_gbufferColor, &m_gbufferDepth};
  m_lifetimeTargets["BackfaceDepth"] = {&m_backfaceDepth, nullptr, &m_backfaceDepthHandle};
  // With no render target in the entry, Retain and Drop do nothing here and only Release has an
  // effect.
  m_lifetimeTargets["AmbientOcclusion"] = {nullptr, &m_aoHandle, nullptr};
  m_lifetimeTargets["Skybox"] = {&m_skybox, nullptr, nullptr};
  m_lifetimeTargets["Light & Shadow"] = {&m_lightAndShadow, &m_lightAndShadowHandle, nullptr};
  m_lifetimeTargets["DirectLight"] = {&m_directLight, &m_directLightHandle, nullptr};
  m_lifetimeTargets["IndirectLight"] = {&m_indirectLight, &m_indirectLightHandle, nullptr};
  m_lifetimeTargets["SubSurface"] = {&m_subSurface, &m_subSurfaceHandle, nullptr};
  m_lifetimeTargets["LightComposition"] = {&m_lightComposition, nullptr, nullptr};
  m_lifetimeTargets["Skybox composite buffer"] = {&m_skyboxComposite, nullptr, nullptr};
  m_lifetimeTargets["AdditiveBlend"] = {&m_additiveBlend, nullptr, nullptr};
  m_lifetimeTargets["Gamma"] = {&m_gamma, nullptr, nullptr};
}

// Retain and Drop act on the attachments of the render target itself, Release on the registrations
// through which others read them. A missing half of an entry turns the matching action into a
// no-op.
void PrydenRenderer::applyLifetimes(const std::vector<LifetimeAction>& actions) {
  for (const LifetimeAction& action : actions) {
    const auto found = m_lifetimeTargets.find(action.target);
    // Declared targets without an entry in the table, which are Transparent GBuffer and
    // PrevFrameDepth, are passed over here.
    if (found == m_lifetimeTargets.end()) {
      continue;
    }
    const LifetimeTarget& target = found->second;
    switch (action.kind) {
      case LifetimeAction::Kind::Retain:
        if (target.target != nullptr) {
          for (const int colour : action.colours) {
            target.target->setColorRetained(colour, true);
          }
          if (action.hasDepth) {
            target.target->setDepthRetained(true);
          }
        }
        break;
      case LifetimeAction::Kind::Drop:
        if (target.target != nullptr) {
          for (const int colour : action.colours) {
            target.target->dropColorAttachment(colour, true);
          }
          if (action.hasDepth) {
            target.target->dropDepthAttachment(true);
          }
        }
        break;
      case LifetimeAction::Kind::Release: {
        if (target.colours != nullptr && !action.colours.empty()) {
          // The registration's positions follow the order of its attachments.
          const auto& registered = m_sequence->getTargets();
          const auto declaration = std::find_if(registered.begin(), registered.end(),
                                                [&](const FrameTargetDeclaration& d) { return d.name == action.target; });
          std::vector<std::uint8_t> positions;
          // Both lookups expect a hit: the target must be declared and the colour registered. With
          // registered colours {0, 1, 2, 3}, colour 3 gives position 3; with a list such as {2,
          // 6}, colour 6 would give position 1.
          for (const int colour : action.colours) {
            const auto at = std::find(declaration->registeredColours.begin(), declaration->registeredColours.end(), colour);
            positions.push_back(static_cast<std::uint8_t>(at - declaration->registeredColours.begin()));
          }
          target.colours->releaseTextures(positions);
        }
        if (target.depth != nullptr && action.hasDepth) {
          target.depth->releaseTexture();
        }
        break;
      }
    }
  }
}

// Runs the steps of one phase in sequence order. Lifetime actions and releaseInputs take place
// even for a step that is switched off, so resources follow the declared order and not the frame's
// settings.
void PrydenRenderer::runPhase(FramePhase phase, const SampleContext& context) {
  // Saved on entry, since the unjittered steps overwrite it in the camera.
  const glm::vec2 jitter = context.renderCamera.getJitter();
  bool isJittered = true;
  for (const FrameSequence::Step& step : m_sequence->getSteps()) {
    const FrameStepDeclaration& declaration = step.declaration;
    if (declaration.phase != phase) {
      continue;
    }
    applyLifetimes(step.before);
    // Acts only when the wish changes between neighbours. In a sample that means the jitter goes
    // to zero before ssao and comes back before render direct lights, so the projection is rebuilt
    // twice and not for each step. updateProjection has to follow setJitter for the matrices to
    // pick up the new value.
    if (phase == FramePhase::Sample && declaration.isJittered != isJittered) {
      isJittered = declaration.isJittered;
      context.renderCamera.setJitter(isJittered ? jitter : glm::vec2(0.0f));
      context.renderCamera.updateProjection();
    }
    // A step without an isOn test is on in each run of its phase.
    if (!declaration.isOn || declaration.isOn(context)) {
      runDeclaredStep(declaration, context);
    }
    if (declaration.releaseInputs) {
      declaration.releaseInputs();
    }
    applyLifetimes(step.after);
  }
  // Covers a phase that ends on an unjittered step, so the caller gets its camera back with the
  // jitter it came with.
  if (phase == FramePhase::Sample && !isJittered) {
    context.renderCamera.setJitter(jitter);
    context.renderCamera.updateProjection();
  }
}

// The three scopes differ in what surrounds the body: Timed goes through the step timer, Traced
// opens a debug group and a log trace, Plain adds neither. The state tracker wraps the body in
// each case.
void PrydenRenderer::runDeclaredStep(const FrameStepDeclaration& declaration, const SampleContext& context) {
  // Every step starts from the renderer's baseline; its passes put on the blocks they draw with.
  const RenderState* state = nullptr;
  const auto body = [&]() { declaration.run(context); };
  switch (declaration.scope) {
    case StepScope::Timed:
      m_stateTracker.runStep(declaration.name, state, [&]() { m_steps.run(context.frameInfo, declaration.name, body); });
      break;
    case StepScope::Traced: {
      // The group and the trace are named locals so that they last until the body is done and
      // close at the end of this block.
      quillo::gl::DebugGroup group(declaration.name);
      auto trace = shared::qRuntimeLogger::getInstance().beginTrace(declaration.name);
      m_stateTracker.runStep(declaration.name, state, body);
      break;
    }
    case StepScope::Plain:
      m_stateTracker.runStep(declaration.name, state, body);
      break;
  }
}

}  // namespace pryden
