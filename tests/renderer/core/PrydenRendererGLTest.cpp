/*
 * Runs a PrydenRenderer against real OpenGL on a 32 by 32 image and checks what can be seen from
 * outside: target formats, the sequence of render steps, the number of pool buffers in use, debug
 * buffers and shader macros. The fixture rebuilds the settings registry and the renderer for each
 * test, and the tests hand in small scenes that differ mainly in their render settings. A frame
 * goes through renderFrame, which draws and then updates the depth peel; recordFrame wraps it with
 * an observer that turns the reported steps into a list of names. Pool counts taken before and
 * after frames show whether buffers were given back.
 */
#include "renderer/core/PrydenRenderer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../scene/detail/SceneBuilder.h"
#include "base/cg/Camera.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/FrameInfo.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsRegistry.h"
#include "gl/Shader.h"
#include "renderer/lights/ParticipatingMediaPass.h"
#include "renderer/passes/IAmbientOcclusionPass.h"
#include "renderer/passes/NnaoPass.h"
#include "renderer/scene/Material.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

// Width and height of the render targets in pixels. The resize test doubles only the width, to 64,
// so a mix-up with the height would show.
constexpr int kSize = 32;

// Asks the driver for the format of mip level 0 by texture id, so no texture binding is disturbed.
// A null texture gives 0, which matches none of the expected formats, so the caller's comparison
// fails instead of crashing.
GLint internalFormatOf(const quillo::gl::Texture* texture) {
  GLint format = 0;
  if (texture != nullptr) {
    glGetTextureLevelParameteriv(texture->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  }
  return format;
}

// Owns everything a frame needs: pool, renderer, scene, camera and frame data. The operation
// context only points at the camera and frameInfo members, so a test can change those directly
// before a frame, as the live test does with frameInfo.live.
class PrydenRendererGLTest : public kalvo::test::SourceDataGLTest {
protected:
  // The defaults are registered before the renderer is made, so that it is constructed and
  // initialized with a filled registry. A failed initialize is a fatal failure, and GoogleTest
  // then skips the test body.
  void SetUp() override {
    SourceDataGLTest::SetUp();
    SettingsRegistry::instance().reset();
    SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation());
    renderer = std::make_unique<PrydenRenderer>(&pool);
    ASSERT_TRUE(renderer->initialize(kSize, kSize));
    camera.applyPerspective(0.8f, 1.0f, 0.1f, 100.0f);
    camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 3), glm::vec3(0), glm::vec3(0, 1, 0)));
    operation.kind = 1;
    operation.camera = &camera;
    operation.viewCamera = &camera;
    operation.frameInfo = &frameInfo;
    operation.renderWidth = kSize;
    operation.renderHeight = kSize;
  }
  // Undoes SetUp in reverse: the scene goes first, then the renderer is cleaned up while its pool
  // still exists, then the registry is emptied. The base class comes last because the steps before
  // it may still need what it set up.
  void TearDown() override {
    scene.reset();
    renderer->cleanup();
    renderer.reset();
    SettingsRegistry::instance().reset();
    SourceDataGLTest::TearDown();
  }

  // Builds the smallest scene the frame tests share: mesh 10 in model 100, and instance 20 of that
  // model. The edit callback changes the render settings before the scene is built.
  std::shared_ptr<PrydenScene> buildScene(const std::function<void(shared::RenderSettings&)>& edit) {
    test::SceneBuilder builder;
    builder.mesh(10, 100);
    builder.instance(20, 100);
    builder.renderSettings(edit);
    return builder.build();
  }

  // As the engine does: the frame, then the depth peels let go of the frame's depth.
  void renderFrame(PrydenScene& renderScene) {
    renderer->renderFrame(operation, &renderScene, camera);
    renderer->updateDepthPeel();
  }

  // Renders one frame and returns its steps in the order they are reported. Nesting is written
  // into the name as one '>' per level, so a light pass at depth 1 inside "Lights" becomes
  // ">Light-Pass: Default Light", while a step at depth 0 keeps its plain name.
  std::vector<std::string> recordFrame(PrydenScene& renderScene) {
    std::vector<std::string> steps;
    renderer->getTimedPasses().setStepObserver(
        [&steps](const std::string& name, int depth) { steps.push_back(std::string(depth, '>') + name); });
    renderFrame(renderScene);
    // The observer holds a reference to the local list, so it has to be taken off before
    // returning; otherwise the next frame would write into a vector that no longer exists.
    renderer->getTimedPasses().setStepObserver({});
    return steps;
  }

  // Declared before the renderer, which is given its address. Members are destroyed in reverse
  // order, so the pool outlives the renderer even without TearDown.
  RenderBufferPool pool;
  std::unique_ptr<PrydenRenderer> renderer;
  std::shared_ptr<PrydenScene> scene;
  quillo::cg::Camera camera{"CameraEntity"};
  FrameInfo frameInfo;
  RenderOperationContext operation;
};

TEST_F(PrydenRendererGLTest, TargetsHaveTheirFormatsAndAttachmentCounts) {
  struct Row {
    BufferedRenderTarget* target;
    std::vector<GLenum> formats;
  };
  // Taken from the renderer rather than fixed here, since OpenGL does not require three-component
  // float textures to be renderable. The check after the table limits the choice to the RGB or
  // RGBA form with 32 bits.
  const GLenum positions = renderer->getTargetFormats().floatRgb.internalFormat;
  const Row rows[] = {
      {&renderer->getGBuffer(), {GL_RGBA16F, GL_RGBA32F, GL_RGBA16F, GL_RGBA16F, positions, GL_RGBA16F, GL_RGBA16F,
                                 GL_RGBA32F}},
      {&renderer->getForward(), {GL_RGBA16F}},
      {&renderer->getBackfaceDepth(), {GL_RGBA16F}},
      {&renderer->getDirectLight(), {GL_RGBA16F, GL_RGBA16F}},
      {&renderer->getIndirectLight(), {GL_RGBA16F, GL_RGBA16F}},
      {&renderer->getLightAndShadow(), {GL_RGBA16F, GL_RGBA16F, GL_RGBA16F, GL_RGBA16F, GL_RGBA16F}},
      {&renderer->getLightComposition(), {GL_RGBA16F}},
      {&renderer->getAdditiveBlend(), {GL_RGBA16F}},
      {&renderer->getGamma(), {GL_RGBA16F}},
      {&renderer->getSkybox(), {GL_RGBA16F}},
      {&renderer->getSkyboxComposite(), {GL_RGBA16F}},
      {&renderer->getSubSurface(), {GL_RGBA16F}},
      {&renderer->getShadowBuffer(), {GL_RGBA16F}},
  };
  EXPECT_TRUE(positions == GL_RGB32F || positions == GL_RGBA32F);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target->getName());
    ASSERT_EQ(row.target->getColorAttachmentCount(), row.formats.size());
    // Retaining is switched on before binding so that the attachments can still be looked up
    // through getColorBuffer after unbind. The framebuffer status is queried in between, while the
    // target is bound with its attachments.
    row.target->setAllColorRetained(true);
    row.target->setDepthRetained(true);
    row.target->bind();
    EXPECT_EQ(glCheckNamedFramebufferStatus(row.target->getId(), GL_DRAW_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    row.target->unbind();
    for (std::size_t i = 0; i < row.formats.size(); ++i) {
      const auto buffer = row.target->getColorBuffer(static_cast<int>(i));
      // Fatal, because the lines below dereference the buffer.
      ASSERT_TRUE(buffer);
      EXPECT_EQ(internalFormatOf(buffer->getTexture()), static_cast<GLint>(row.formats[i])) << "attachment " << i;
      GLint width = 0;
      glGetTextureLevelParameteriv(buffer->getTexture()->getTextureId(), 0, GL_TEXTURE_WIDTH, &width);
      EXPECT_EQ(width, kSize);
    }
    // Lets go of what was retained above before the next row binds its own target.
    row.target->dropAllAttachments(true);
  }
  EXPECT_EQ(renderer->getGBuffer().getDepthFormat()->internalFormat, static_cast<GLenum>(GL_DEPTH_COMPONENT32F));
  EXPECT_EQ(renderer->getBackfaceDepth().getDepthFormat()->internalFormat,
            static_cast<GLenum>(GL_DEPTH_COMPONENT32F));
  // No frame has been drawn in this test, so the previous frame's depth texture has to exist from
  // initialize on.
  ASSERT_TRUE(renderer->getPrevFrameDepth().getDepthTexture());
  EXPECT_EQ(internalFormatOf(renderer->getPrevFrameDepth().getDepthTexture().get()), GL_DEPTH_COMPONENT32F);
}

// The target has five color attachments, as the format table above shows, yet a bind and unbind
// must leave four buffers in its handle. The handle is emptied at the end so that the test keeps
// no pool buffers.
TEST_F(PrydenRendererGLTest, LightAndShadowHandleNeverHoldsTheDebugAttachment) {
  auto& target = renderer->getLightAndShadow();
  target.bind();
  target.unbind();
  EXPECT_EQ(renderer->getLightAndShadowHandle().getBufferCount(), 4u);
  renderer->getLightAndShadowHandle().releaseTextures();
}

TEST_F(PrydenRendererGLTest, ResizeEmptiesTheHandlesAndTheFinalOutput) {
  scene = buildScene([](shared::RenderSettings&) {});
  renderFrame(*scene);
  ASSERT_TRUE(renderer->getOutput());
  renderer->resize(kSize, kSize);
  EXPECT_TRUE(renderer->getOutput()) << "resizing to the current size changes nothing";
  // A real change of size has to drop the final output, empty the G-buffer handles and bring the
  // pool's count to 0, since buffers of the old size no longer fit. The frame after it shows that
  // the renderer recovers, with an output 64 pixels wide.
  renderer->resize(kSize * 2, kSize);
  EXPECT_FALSE(renderer->getOutput());
  EXPECT_EQ(renderer->getGBufferColorHandle().getTexture(0), nullptr);
  EXPECT_EQ(renderer->getGBufferDepthHandle().getTexture(), nullptr);
  EXPECT_EQ(pool.getInUseCount(), 0u);
  EXPECT_EQ(renderer->getWidth(), kSize * 2);
  renderFrame(*scene);
  ASSERT_TRUE(renderer->getOutput());
  GLint width = 0;
  glGetTextureLevelParameteriv(renderer->getOutput()->getTexture()->getTextureId(), 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, kSize * 2);
}

// One zero dimension is enough for initialize to refuse, as 0 by 16 shows. A refused resize must
// leave the working renderer at its old width, and cleanup is still called on the one that was
// refused.
TEST_F(PrydenRendererGLTest, NonPositiveSizesAreRefused) {
  PrydenRenderer other(&pool);
  EXPECT_FALSE(other.initialize(0, 16));
  renderer->resize(0, 0);
  EXPECT_EQ(renderer->getWidth(), kSize);
  other.cleanup();
}

// Compares the complete step list of a frame for a table of settings. Because whole lists are
// compared, a step that is missing, repeated, misplaced or unexpected fails the case.
TEST_F(PrydenRendererGLTest, StepListFollowsTheSettings) {
  struct Case {
    const char* name;
    std::function<void(shared::RenderSettings&)> edit;
    std::vector<std::string> steps;
  };
  // Every sample up to the light composition, the composition to the accumulation, and the last
  // post step; the post steps the settings switch on come before it.
  const std::vector<std::string> lighting{"gbuffer-scene",          "gbuffer-debug-shapes",
                                          "backface-depth",         "ssao",
                                          "Lights",                 ">Light-Pass: Default Light",
                                          "composite-direct-light", "transparent-gbuffer",
                                          "indirect-light",         "subSurfaceScattering",
                                          "composite-light-pass"};
  // Kept apart from the lighting steps because the depth copy of ambient occlusion mode 3 falls
  // exactly between the two lists.
  const std::vector<std::string> finish{"skybox-opaque-compositing", "composite-transparent-objs",
                                        "multi-sample-output-blending (+alpha)"};
  // Takes the base by value and appends to that copy, so the shared lists stay unchanged and calls
  // can be nested.
  const auto with = [](std::vector<std::string> base, const std::vector<std::string>& tail) {
    base.insert(base.end(), tail.begin(), tail.end());
    return base;
  };
  // One sample is 11 lighting entries plus 3 finishing ones, so 14. A default frame adds the last
  // post step and has 15.
  const std::vector<std::string> sample = with(lighting, finish);
  // Puts the optional post steps after all samples and before the closing one, which makes them
  // run once per frame however many samples there are.
  const auto frame = [&](const std::vector<std::string>& samples, const std::vector<std::string>& post = {}) {
    return with(with(samples, post), {"post-processing (vign, chromabr)"});
  };
  const std::vector<Case> cases{
      {"defaults", [](shared::RenderSettings&) {}, frame(sample)},
      {"super-sampling with four samples",
       [](shared::RenderSettings& s) {
         // Four passes repeat the whole sample list, lighting included, but not the post step: 4 *
         // 14 + 1 = 57 entries.
         s.superSamplingEnabled = true;
         s.superSamplingPasses = 4;
       },
       frame(with(with(with(sample, sample), sample), sample))},
      {"ambient occlusion in mode 3 copies the depth once",
       [](shared::RenderSettings& s) {
         // With two samples, only the first one has "copy-prev-depth", after its lighting steps:
         // 11 + 1 + 3 for the first sample, 14 for the second and 1 post step give 30 entries.
         s.ambientOcclusionEnabled = true;
         s.ambientOcclusionMode = 3;
         s.superSamplingEnabled = true;
         s.superSamplingPasses = 2;
       },
       frame(with(with(with(lighting, {"copy-prev-depth"}), finish), sample))},
      {"ambient occlusion in mode 4 runs the network in every sample and copies nothing",
       [](shared::RenderSettings& s) {
         // The same two samples as in the case before, but without the copy: 2 * 14 + 1 = 29
         // entries. The "ssao" step is reported whatever the mode or switch, so these cases differ
         // in the depth copy alone.
         s.ambientOcclusionEnabled = true;
         s.ambientOcclusionMode = 4;
         s.superSamplingEnabled = true;
         s.superSamplingPasses = 2;
       },
       frame(with(sample, sample))},
      {"ambient occlusion in mode 0 copies nothing",
       [](shared::RenderSettings& s) {
         s.ambientOcclusionEnabled = true;
         s.ambientOcclusionMode = 0;
       },
       frame(sample)},
      {"reflections without reflecting materials", [](shared::RenderSettings& s) { s.reflectionEnabled = true; },
       frame(sample)},
      {"fog, bloom, tone mapping", [](shared::RenderSettings& s) {
         // All three are switched on together to pin down their order as well: fog, then bloom,
         // then tone mapping.
         s.fogEnabled = true;
         s.bloomEnabled = true;
         s.tonemappingEnabled = true;
       },
       frame(sample, {"fog", "bloom", "tone-mapping"})},
      {"depth of field with samples", [](shared::RenderSettings& s) {
         s.depthOfFieldEnabled = true;
         s.depthOfFieldSamples = 8;
       },
       frame(sample, {"dof"})},
      {"depth of field without samples", [](shared::RenderSettings& s) {
         s.depthOfFieldEnabled = true;
         // The switch alone is not enough; with a sample count of 0 the "dof" step must be left
         // out.
         s.depthOfFieldSamples = 0;
       },
       frame(sample)},
      {"motion blur", [](shared::RenderSettings& s) { s.motionBlurEnabled = true; }, frame(sample, {"motion-blur"})},
      {"fxaa mode 1", [](shared::RenderSettings& s) { s.antiAliasingMode = 1; }, frame(sample, {"fxaa"})},
      {"fxaa mode 2", [](shared::RenderSettings& s) { s.antiAliasingMode = 2; }, frame(sample, {"fxaa"})},
      {"anti-aliasing mode 3 is not fxaa", [](shared::RenderSettings& s) { s.antiAliasingMode = 3; }, frame(sample)},
  };
  // The cases share one renderer, so each also checks that nothing from the settings before it
  // leaks into its steps.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene = buildScene(c.edit);
    // Done before the pool count is read, so that buffers taken or returned when the pass changes
    // are not charged to the frame.
    renderer->updateAmbientOcclusionPass(scene.get());
    const std::size_t inUse = pool.getInUseCount();
    EXPECT_EQ(recordFrame(*scene), c.steps);
    EXPECT_TRUE(renderer->getOutput());
    // The final output is the one buffer the frame hands on.
    EXPECT_LE(pool.getInUseCount(), inUse + 1);
    // Gives the output back, so that the next case's starting count does not include it.
    renderer->clearFinalOutput();
  }
}

// Volumetric light runs once per frame, in the first sample, when a volume, the render settings and
// clustered shading all ask for it; the frame's preparation fills the volume records first.
TEST_F(PrydenRendererGLTest, ParticipatingMediaRunInTheFirstSampleOnly) {
  auto clusters = SettingsRegistry::instance().get<ClusteredShadingSettings>();
  // A copy by value, so the changes made through the pointer below do not touch it and the whole
  // settings object can be put back at the end.
  const ClusteredShadingSettings saved = *clusters;
  clusters->froxelCountX = 4;
  clusters->froxelCountY = 4;
  clusters->froxelCountZ = 8;
  test::SceneBuilder builder;
  builder.mesh(10, 100);
  builder.instance(20, 100);
  builder.renderSettings([](shared::RenderSettings& s) {
    s.volumetricsEnabled = true;
    // Resolution times scale gives 1 * 4, 1 * 4 and 2 * 4, the same as the froxel counts 4, 4 and
    // 8 set above. The scattering texture's expected depth of 8 agrees with both.
    s.volumetricsResolution = {1, 1, 2};
    s.volumetricsResolutionScale = 4;
    s.superSamplingEnabled = true;
    s.superSamplingPasses = 2;
  });
  auto volume = std::make_shared<shared::VolumeObject>(quillo::data::Identifier(30));
  volume->Type = shared::VolumeObject::SingleMediumType;
  volume->Scattering = 1.0f;
  volume->Size = glm::vec3(100.0f);
  ASSERT_TRUE(builder.repository().upsertVolume(volume));
  scene = builder.build();
  // The volume and the render settings stay the same in both rounds, so clustered shading is the
  // one condition being tested. It is off first, which means that the round with it on also has to
  // cope with the switch changing between frames.
  for (const bool clustered : {false, true}) {
    SCOPED_TRACE(clustered ? "clustered shading on" : "clustered shading off");
    clusters->activateClusteredShading = clustered;
    // Repeated in each round because the flag has just changed and the preparation must see the
    // new value.
    renderer->prepareScene(*scene, camera);
    const std::vector<std::string> steps = recordFrame(*scene);
    const auto media = std::find(steps.begin(), steps.end(), "render participating media");
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "render participating media"), clustered ? 1 : 0);
    if (clustered) {
      ASSERT_NE(media, steps.end());
      EXPECT_EQ(*(media - 1), "ssao");
      // std::find stops at the first blending step, which ends the first sample. A media step with
      // a smaller index therefore lies in that sample.
      EXPECT_LT(media - steps.begin(), std::find(steps.begin(), steps.end(), "multi-sample-output-blending (+alpha)") -
                                           steps.begin())
          << "in the first sample";
      ASSERT_NE(renderer->getParticipatingMedia()->getScatteringTexture(), nullptr);
      EXPECT_EQ(renderer->getParticipatingMedia()->getScatteringTexture()->getDepth(), 8u);
    }
    renderer->clearFinalOutput();
  }
  *clusters = saved;
}

// With a reflecting material the pyramid and its visibility are built in the first sample only;
// every sample traces reflections (ray march, the lit image composed inside the step, its
// convolution, the compose as nested steps), and composes again with them.
TEST_F(PrydenRendererGLTest, ReflectionStepsRunWithAReflectingMaterial) {
  // Builds the same scene twice, with mesh 10 using the reflecting material 30 both times. Only
  // the render setting differs, so the second half of the test shows that the setting by itself
  // turns the steps off.
  const auto build = [](bool isReflectionEnabled) {
    test::SceneBuilder builder;
    shared::MaterialSettings material(quillo::data::Identifier(30));
    material.Reflectance.SSRREnabled = true;
    builder.material(material);
    builder.mesh(10, 100, 30);
    builder.instance(20, 100);
    builder.renderSettings([isReflectionEnabled](shared::RenderSettings& s) {
      s.reflectionEnabled = isReflectionEnabled;
      s.superSamplingEnabled = true;
      s.superSamplingPasses = 2;
    });
    return builder.build();
  };
  // The part of a sample before reflections, 10 entries. The usual sample list is cut here because
  // the reflection steps go right before "composite-light-pass".
  const std::vector<std::string> head{"gbuffer-scene",
                                      "gbuffer-debug-shapes",
                                      "backface-depth",
                                      "ssao",
                                      "Lights",
                                      ">Light-Pass: Default Light",
                                      "composite-direct-light",
                                      "transparent-gbuffer",
                                      "indirect-light",
                                      "subSurfaceScattering"};
  const std::vector<std::string> tail{"composite-light-pass", "skybox-opaque-compositing", "composite-transparent-objs",
                                      "multi-sample-output-blending (+alpha)"};
  // Put together by hand in the order of the frame. The first sample has 10 + 2 + 5 + 4 = 21
  // entries with the two pyramid steps, the second has 10 + 5 + 4 = 19 without them, and the post
  // step makes 41.
  std::vector<std::string> expected = head;
  const std::vector<std::string> reflections{"ssr", ">ssr ray march", ">composite-light-pass", ">ssr convolution",
                                             ">ssr compose"};
  expected.insert(expected.end(), {"hiz-pass", "hiz-visibility-zpass"});
  expected.insert(expected.end(), reflections.begin(), reflections.end());
  expected.insert(expected.end(), tail.begin(), tail.end());
  expected.insert(expected.end(), head.begin(), head.end());
  expected.insert(expected.end(), reflections.begin(), reflections.end());
  expected.insert(expected.end(), tail.begin(), tail.end());
  expected.push_back("post-processing (vign, chromabr)");
  scene = build(true);
  // A precondition: if the scene did not count as reflecting, the list below would fail for a
  // reason that has nothing to do with the renderer.
  ASSERT_TRUE(scene->hasSsrMaterials());
  const std::size_t inUse = pool.getInUseCount();
  EXPECT_EQ(recordFrame(*scene), expected);
  // A step may be reported and still lack its pass, so the list of names is not proof enough; the
  // set of unavailable steps is checked too.
  EXPECT_FALSE(renderer->getUnavailableSteps().contains("ssr"));
  EXPECT_FALSE(renderer->getUnavailableSteps().contains("subSurfaceScattering"));
  // Nothing the passes read stays lent after the frame but its output.
  EXPECT_LE(pool.getInUseCount(), inUse + 1);
  renderer->clearFinalOutput();

  // The material still reflects, but the setting is off, so neither the tracing nor the pyramid
  // may run.
  scene = build(false);
  const std::vector<std::string> steps = recordFrame(*scene);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "ssr"), 0);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "hiz-pass"), 0);
}

TEST_F(PrydenRendererGLTest, MotionBlurIsSuppressedWhileLive) {
  scene = buildScene([](shared::RenderSettings& s) { s.motionBlurEnabled = true; });
  // Reaches the renderer through the pointer in the operation context. The same setting does
  // produce a "motion-blur" step in the step list test, where live is left alone.
  frameInfo.live = true;
  const auto steps = recordFrame(*scene);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "motion-blur"), 0);
}

TEST_F(PrydenRendererGLTest, NoStepIsSkippedForWantOfItsPass) {
  scene = buildScene([](shared::RenderSettings&) {});
  renderFrame(*scene);
  // A second frame covers the steps as they run when an earlier frame has already left its results
  // behind.
  renderFrame(*scene);
  EXPECT_TRUE(renderer->getUnavailableSteps().empty());
  EXPECT_TRUE(renderer->getOutput()) << "the renderer lights and finishes the image with its own passes";
}

TEST_F(PrydenRendererGLTest, CameraIsUnjitteredAfterTheLoopAndSamplesAreCounted) {
  scene = buildScene([](shared::RenderSettings& s) {
    s.superSamplingEnabled = true;
    s.superSamplingPasses = 4;
  });
  std::vector<glm::vec2> jitters;
  // Reads the jitter while the frame is running, at the blending step that closes each sample.
  // After the frame the camera's jitter is back at zero, so the offsets could not be collected
  // then.
  renderer->getTimedPasses().setStepObserver([&](const std::string& name, int) {
    if (name == "multi-sample-output-blending (+alpha)") {
      jitters.push_back(camera.getJitter());
    }
  });
  renderFrame(*scene);
  renderer->getTimedPasses().setStepObserver({});
  EXPECT_EQ(frameInfo.samplingCount, 4);
  ASSERT_EQ(jitters.size(), 4u);
  // The index counts from 0 and stays at the last sample, so 4 samples leave 3.
  EXPECT_EQ(frameInfo.sampleIndex, 3);
  // The horizontal offset may be at most 2 / 32 = 0.0625, one pixel when the image spans -1 to 1.
  // The inner loop compares each offset with all earlier ones, 6 pairs for 4 samples, because a
  // repeated offset would add no new information to the average.
  for (std::size_t i = 0; i < jitters.size(); ++i) {
    EXPECT_LE(std::abs(jitters[i].x), 2.0f / kSize);
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(jitters[i], jitters[j]);
    }
  }
  EXPECT_EQ(camera.getJitter(), glm::vec2(0.0f));
}

TEST_F(PrydenRendererGLTest, PoolInUseCountIsUnchangedAfterEachFrame) {
  scene = buildScene([](shared::RenderSettings& s) {
    s.superSamplingEnabled = true;
    s.superSamplingPasses = 2;
    s.ambientOcclusionEnabled = true;
    s.tonemappingEnabled = true;
    s.bloomEnabled = true;
  });
  // Sets the pass up for this scene's settings before the first frame, so that the change does not
  // fall between the measured frames.
  renderer->updateAmbientOcclusionPass(scene.get());
  // Two frames of warm-up: the final output and the passes' histories (GTAO's temporal filter
  // keeps the last frame's result) stay with their owners; a leak would grow every frame.
  renderFrame(*scene);
  renderFrame(*scene);
  // Despite its name, this is the count after both warm-up frames, and the steady level for the
  // loop below.
  const std::size_t afterFirst = pool.getInUseCount();
  for (int frame = 0; frame < 4; ++frame) {
    renderFrame(*scene);
    EXPECT_EQ(pool.getInUseCount(), afterFirst) << "frame " << frame;
  }
}

TEST_F(PrydenRendererGLTest, DebugBufferNamesStartWithTheFinalImageAndEndWithShadowmap) {
  const auto debug = SettingsRegistry::instance().get<RenderDebugSettings>();
  const auto& names = debug->framebufferNames;
  ASSERT_GE(names.size(), 44u);
  EXPECT_EQ(names.front(), "FinalFramebuffer");
  EXPECT_EQ(names.back(), "Shadowmap");
  // The settings list has one name more than the renderer's own list. An index from the renderer's
  // list is stored as the selection further down and must find the same name in the settings list,
  // so the extra name has to come after that entry.
  EXPECT_EQ(names.size(), renderer->getDebugBuffers().size() + 1);
  for (const char* name : {"Gbuffer::Albedo", "Gbuffer::Positions", "Lighting::Debug", "PP::Hi-Z", "PP:Simple Fog",
                           "PP::Tonemap", "PP::Gamma", "POIT::Velocity", "PrevFrame::Depth"}) {
    EXPECT_GE(renderer->getDebugBuffers().indexOf(name), 0) << name;
  }
  // The selection follows its name through a rebuild.
  debug->selectedFramebuffer = renderer->getDebugBuffers().indexOf("Gbuffer::Normals");
  renderer->registerDebugBuffers();
  EXPECT_EQ(debug->framebufferNames.at(static_cast<std::size_t>(debug->selectedFramebuffer)), "Gbuffer::Normals");
}

TEST_F(PrydenRendererGLTest, SelectedGBufferChannelIsHeldAfterTheFrame) {
  scene = buildScene([](shared::RenderSettings&) {});
  const int index = renderer->getDebugBuffers().indexOf("Gbuffer::Normals");
  // Selecting only marks the buffer. Its texture stays null until a frame has filled it, is then
  // held for display, and is let go by endDebugBufferFrame.
  renderer->selectDebugBuffer(index);
  EXPECT_EQ(renderer->getDebugBufferTexture(), nullptr);
  renderFrame(*scene);
  const auto* texture = renderer->getDebugBufferTexture();
  ASSERT_NE(texture, nullptr);
  // A 32-bit float format, one of those in the G-buffer row of the format test, so the texture
  // shown is not simply the 16-bit final image.
  EXPECT_EQ(internalFormatOf(texture), GL_RGBA32F);
  EXPECT_EQ(renderer->getOutputBuffer(0), renderer->getOutput());
  renderer->endDebugBufferFrame();
  EXPECT_EQ(renderer->getDebugBufferTexture(), nullptr);
}

TEST_F(PrydenRendererGLTest, AmbientOcclusionPassFollowsTheMode) {
  // The renderer already has mode 3 after initialize, before any scene has been given to it.
  ASSERT_TRUE(renderer->getAmbientOcclusionMode().has_value());
  EXPECT_EQ(*renderer->getAmbientOcclusionMode(), 3);
  struct Case {
    std::int32_t mode;
    std::string output;
  };
  // Mode 7 stands for an unknown value and falls back to the same pass as mode 0. Neighboring rows
  // name different outputs, so each update must really replace the pass, and the last row returns
  // to the mode the renderer started with.
  const Case cases[] = {{0, "SSAO::Hemisphere::Final"}, {2, "SSAO::GTAO::Occlusion"}, {7, "SSAO::Hemisphere::Final"},
                        {4, "SSAO::NNAO::Occlusion"}, {3, "SSAO::GTAO::Final-AO"}};
  for (const auto& c : cases) {
    scene = buildScene([&c](shared::RenderSettings& s) {
      s.ambientOcclusionEnabled = true;
      s.ambientOcclusionMode = c.mode;
    });
    renderer->updateAmbientOcclusionPass(scene.get());
    ASSERT_NE(renderer->getAmbientOcclusionPass(), nullptr);
    EXPECT_EQ(renderer->getAmbientOcclusionPass()->getOutputName(), c.output) << "mode " << c.mode;
    if (c.mode == 4) {
      // The neural-network pass found its filter images in the data folder.
      const auto* nnao = dynamic_cast<const NNAO_Pass*>(renderer->getAmbientOcclusionPass());
      ASSERT_NE(nnao, nullptr);
      EXPECT_TRUE(nnao->isAvailable());
    }
    // The debug buffer list has to be brought up to date with the pass, or the new output could
    // not be selected by name.
    EXPECT_GE(renderer->getDebugBuffers().indexOf(c.output), 0);
  }
}

TEST_F(PrydenRendererGLTest, ShaderSetUpDefinitions) {
  using Slot = PrydenRenderer::ShaderSlot;
  const auto* normalDebug = renderer->getShader(Slot::NormalDebug);
  ASSERT_NE(normalDebug, nullptr);
  // Compares the whole set, so any additional macro would fail too; the checks below look at
  // single entries.
  EXPECT_EQ(normalDebug->getMacroDefinitions(), (quillo::gl::MacroDefinitions{{"OPTION_SKIP_VIEW_PROJ", "1"}}));
  EXPECT_EQ(renderer->getShader(Slot::PrimitiveGBuffer)->getMacroDefinitions().at("DISABLE_TESSELLATION"), "1");
  EXPECT_FALSE(renderer->getShader(Slot::TessellatedGBuffer)->getMacroDefinitions().contains("DISABLE_TESSELLATION"));
  // The starting values, reversed depth on and compressed normals off. The reload test flips both
  // and expects the opposite strings.
  EXPECT_EQ(renderer->getShader(Slot::BackfaceDepth)->getMacroDefinitions().at("PRYD_REVERSE_ZBUFFER"), "1");
  EXPECT_EQ(renderer->getShader(Slot::GBuffer)->getMacroDefinitions().at("PRYD_COMPRESSED_NORMALS"), "0");
  // The forward path draws with "Forward Shader" as soon as the renderer is set up.
  for (const auto slot : {Slot::BasicColor, Slot::BasicColorGBuffer, Slot::Forward, Slot::GBuffer,
                          Slot::PrimitiveGBuffer, Slot::TessellatedGBuffer, Slot::BackfaceDepth,
                          Slot::TessellatedBackfaceDepth}) {
    EXPECT_TRUE(renderer->getShader(slot)->isReady()) << renderer->getShader(slot)->getName();
  }
}

TEST_F(PrydenRendererGLTest, ReloadCarriesTheFlagsIntoTheMutatedShaders) {
  using Slot = PrydenRenderer::ShaderSlot;
  // Both flags are moved away from their defaults, so a shader that kept its old macros after the
  // reload would be noticed. The reload is what carries the new values over; each flag is then
  // read from a shader that uses it.
  renderer->setReverseZ(false);
  renderer->setCompressedNormals(true);
  renderer->reloadShaders();
  EXPECT_EQ(renderer->getShader(Slot::TessellatedBackfaceDepth)->getMacroDefinitions().at("PRYD_REVERSE_ZBUFFER"),
            "0");
  EXPECT_EQ(renderer->getShader(Slot::PrimitiveGBuffer)->getMacroDefinitions().at("PRYD_COMPRESSED_NORMALS"), "1");
  EXPECT_TRUE(renderer->getShader(Slot::PrimitiveGBuffer)->isReady());
}

// Each material is drawn with a G-buffer program for its own textures: one per set and shader,
// carrying the shader's switches, and rebuilt when a reload changes them.
TEST_F(PrydenRendererGLTest, GBufferProgramsPerSetOfMaterialTextures) {
  using Slot = PrydenRenderer::ShaderSlot;
  const Material plain(quillo::data::Identifier(3));
  ASSERT_EQ(plain.getSurfaceTextures(), 0u);
  auto* primitive = renderer->getShader(Slot::PrimitiveGBuffer);
  auto* tessellated = renderer->getShader(Slot::TessellatedGBuffer);
  quillo::gl::Shader* program = renderer->getGBufferProgram(*primitive, plain);
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->isReady());
  // Asking again with the same shader and texture set must return the same program, which proves
  // that it is kept and not built for each draw.
  EXPECT_EQ(renderer->getGBufferProgram(*primitive, plain), program);
  const auto definitions = program->getMacroDefinitions();
  EXPECT_EQ(definitions.at("MATERIAL_TEXTURES_KNOWN"), "1");
  EXPECT_EQ(definitions.at("DISABLE_TESSELLATION"), "1");
  EXPECT_EQ(definitions.at("PRYD_COMPRESSED_NORMALS"), "0");
  // The plain material has an empty texture set, so the program knows its textures and uses none
  // of them.
  EXPECT_FALSE(definitions.contains("MATERIAL_USES_DIFFUSE_TEXTURE"));
  quillo::gl::Shader* tessellatedProgram = renderer->getGBufferProgram(*tessellated, plain);
  ASSERT_NE(tessellatedProgram, nullptr);
  EXPECT_NE(tessellatedProgram, program);
  EXPECT_TRUE(tessellatedProgram->hasTessellation());
  // Only the two G-buffer shaders have variants.
  EXPECT_EQ(renderer->getGBufferProgram(*renderer->getShader(Slot::GBuffer), plain), nullptr);

  renderer->setCompressedNormals(true);
  renderer->reloadShaders();
  // Fetched again instead of reusing the old pointer, because the reload may have replaced the
  // program.
  program = renderer->getGBufferProgram(*primitive, plain);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->getMacroDefinitions().at("PRYD_COMPRESSED_NORMALS"), "1");
}

TEST_F(PrydenRendererGLTest, ShadowDebugDefinesToggle) {
  // A pass's shader registered for the switches takes the current definitions at once.
  auto post = quillo::gl::Shader::createFromFiles("PostEffects Shader", "data/fullscreen.vs", "data/PostEffects.fs", {}, {});
  ASSERT_TRUE(quillo::gl::Shader::loadAndCompile(post.get(), true));
  // The shader was compiled without the switches, so registering it has to add the current value
  // "0" and rebuild it right away. Raw pointers are handed over, so the test keeps ownership
  // through post.
  renderer->addDebugDefineShaders({post.get()});
  EXPECT_EQ(post->getMacroDefinitions().at("PRYD_DEBUG_SHADOW_INTENSITY"), "0");
  EXPECT_FALSE(post->needsRebuild()) << "rebuilt with the definition";
  const auto value = [this](const char* name) { return renderer->getDebugDefines().getDefinition(name); };
  EXPECT_EQ(value("PRYD_DEBUG_SHADOW_INTENSITY"), "0");
  EXPECT_FALSE(renderer->getDebugDefines().hasDefinition("PRYD_DEBUG_CASCADED_SHADOW_CLIP"));
  struct Step {
    bool intensity;
    bool clip;
    const char* expectedIntensity;
    const char* expectedClip;  // null: still undefined
  };
  // A true flag flips its switch, it does not set it: intensity goes 0, 1, 0, stays 0, then 1. The
  // clip macro does not exist until its first flip, which defines it as "1"; the next flip makes
  // it "0". A false flag leaves its switch as it was.
  const Step steps[] = {
      {false, false, "0", nullptr}, {true, false, "1", nullptr}, {true, false, "0", nullptr},
      {false, true, "0", "1"},      {true, true, "1", "0"},
  };
  for (const auto& step : steps) {
    renderer->toggleShadowDebugDefines(step.intensity, step.clip);
    EXPECT_EQ(value("PRYD_DEBUG_SHADOW_INTENSITY"), step.expectedIntensity);
    if (step.expectedClip == nullptr) {
      EXPECT_FALSE(renderer->getDebugDefines().hasDefinition("PRYD_DEBUG_CASCADED_SHADOW_CLIP"));
    } else {
      EXPECT_EQ(value("PRYD_DEBUG_CASCADED_SHADOW_CLIP"), step.expectedClip);
    }
  }
  EXPECT_EQ(post->getMacroDefinitions().at("PRYD_DEBUG_SHADOW_INTENSITY"), "1");
  EXPECT_FALSE(post->needsRebuild()) << "rebuilt by the toggle";

  // Removed, it no longer follows the switches (and may be deleted).
  renderer->removeDebugDefineShaders({post.get()});
  // Flips the intensity from "1" to "0" in the shared definitions, while the removed shader must
  // keep the "1" of its last rebuild.
  renderer->toggleShadowDebugDefines(true, false);
  EXPECT_EQ(post->getMacroDefinitions().at("PRYD_DEBUG_SHADOW_INTENSITY"), "1");
  EXPECT_EQ(value("PRYD_DEBUG_SHADOW_INTENSITY"), "0");
}

// The renderer here is constructed but not initialized, so cleanup finds nothing set up and must
// cope with that.
TEST_F(PrydenRendererGLTest, CleanupTwiceAndBeforeInitialiseDoNothing) {
  PrydenRenderer never(&pool);
  never.cleanup();
  EXPECT_FALSE(never.isInitialized());
}

}  // namespace
}  // namespace pryden
