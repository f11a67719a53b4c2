#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "base/data/Folders.h"
#include "detail/ShadedFrameFixture.h"
#include "gl/Framebuffer.h"
#include "renderer/common/RenderState.h"
#include "support/EveryEffectScene.h"

namespace pryden::test {
namespace {

// The renderer's frame with the shading steps over the example scene with every effect on: the GL
// state after it is the renderer's baseline, read back, whatever the caller left bound and
// whichever step failed. The embedded viewport relies on this inside the host's shared context.
class FrameRenderStateGLTest : public ShadedFrameFixture {
protected:
  FrameRenderStateGLTest() : ShadedFrameFixture(48) {}
};

// Enables, binds and moves everything the state block covers.
void leaveStateBehind() {
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_GEQUAL);
  glClearDepth(0.0);
  glEnablei(GL_BLEND, 2);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glViewport(3, 3, 5, 5);
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 1, 2, 2);
  glColorMaski(1, GL_FALSE, GL_FALSE, GL_TRUE, GL_FALSE);
}

TEST_F(FrameRenderStateGLTest, AfterAFrameTheStateIsTheBaselineEvenAfterAFailingStep) {
  const auto description =
      kalvo::test::loadExampleSceneWithEveryEffect(quillo::data::dataRoot().value_or(std::filesystem::path()), 2);
  ASSERT_TRUE(description);
  m_scene = std::make_shared<PrydenScene>(*description, nullptr, nullptr);
  m_scene->updateCamera(m_camera, true);
  const RenderState baseline = RenderState::forSize(48, 48);
  ASSERT_EQ(m_renderer->getStateTracker().getBaseline(), baseline);

  // A step that misbehaves: the post effects' step leaves state behind when it starts, and may give
  // up by throwing.
  struct Case {
    const char* name;
    std::function<void()> before;
    std::function<void()> atPostEffects;
    bool throws;
  };
  quillo::gl::Framebuffer stray;
  stray.create();
  const Case cases[] = {
      {"a frame as the engine runs it", {}, {}, false},
      {"the caller leaves state bound",
       [&]() {
         leaveStateBehind();
         glBindFramebuffer(GL_FRAMEBUFFER, stray.getId());
       },
       {}, false},
      {"a step leaves state behind", {}, leaveStateBehind, false},
      {"a step throws", {},
       []() {
         leaveStateBehind();
         throw std::runtime_error("post effects failed");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_renderer->getTimedPasses().setStepObserver([&c](const std::string& name, int) {
      if (name == "post-processing (vign, chromabr)" && c.atPostEffects) {
        c.atPostEffects();
      }
    });
    m_renderer->prepareScene(*m_scene, m_camera);
    if (c.before) {
      c.before();
    }
    if (c.throws) {
      EXPECT_THROW(m_renderer->renderFrame(m_operation, m_scene.get(), m_camera), std::runtime_error);
    } else {
      m_renderer->renderFrame(m_operation, m_scene.get(), m_camera);
      EXPECT_TRUE(m_renderer->getOutput());
    }
    m_renderer->getTimedPasses().setStepObserver({});
    m_renderer->updateDepthPeel();
    const RenderState read = RenderState::readBack();
    EXPECT_EQ(read, baseline) << read.describeDifference(baseline);
    m_renderer->clearFinalOutput();
  }
}

}  // namespace
}  // namespace pryden::test
