#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/data/Folders.h"
#include "detail/ShadedFrameFixture.h"
#include "gl/Framebuffer.h"
#include "renderer/common/RenderState.h"
#include "renderer/common/RenderStateTracker.h"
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

// The blocks the passes declare are what they draw with: read back inside the step each time a
// block goes on (the check, on in GL tests, reads the state back again before the next block and
// at the step's end, so nothing changes in between), for a G-buffer fill, a blended composite, the
// shadow maps with their own depth convention and a post pass.
TEST_F(FrameRenderStateGLTest, EachPassDrawsWithTheStateItDeclares) {
  const auto description =
      kalvo::test::loadExampleSceneWithEveryEffect(quillo::data::dataRoot().value_or(std::filesystem::path()), 1);
  ASSERT_TRUE(description);
  m_scene = std::make_shared<PrydenScene>(*description, nullptr, nullptr);
  m_scene->updateCamera(m_camera, true);

  struct Seen {
    RenderState read;
    std::string difference;
  };
  std::map<std::string, std::vector<Seen>> seen;
  RenderStateTracker& tracker = m_renderer->getStateTracker();
  tracker.setBlockObserver([&](const std::string& step, const RenderState& block) {
    RenderState read = RenderState::readBack();
    // Inside a step the targets bind themselves; a block leaves framebuffer bindings alone.
    RenderState expected = block;
    expected.drawFramebuffer = read.drawFramebuffer;
    expected.readFramebuffer = read.readFramebuffer;
    seen[step].push_back({read, read.describeDifference(expected)});
  });
  (void)renderFrame(*m_scene);
  tracker.setBlockObserver({});
  ASSERT_TRUE(m_renderer->getOutput());

  const auto noBlend = [](const RenderState& s) {
    for (const auto& blend : s.blend) {
      if (blend.isEnabled) {
        return false;
      }
    }
    return true;
  };
  struct Expectation {
    const char* step;
    const char* block;
    std::function<bool(const RenderState&)> holds;
  };
  const Expectation expectations[] = {
      {"gbuffer-scene", "light shapes: reverse depth, tested and written, both sides",
       [&](const RenderState& s) {
         return s.isDepthTest && s.isDepthWrite && s.depthFunction == GL_GEQUAL && s.clipDepth == GL_ZERO_TO_ONE &&
                !s.isCullFace && noBlend(s) && s.viewport == std::array<GLint, 4>{0, 0, 48, 48};
       }},
      {"gbuffer-scene", "objects: as the shapes, back faces culled",
       [&](const RenderState& s) {
         return s.isDepthTest && s.isDepthWrite && s.depthFunction == GL_GEQUAL && s.clipDepth == GL_ZERO_TO_ONE &&
                s.isCullFace && s.cullFace == GL_BACK && noBlend(s);
       }},
      {"composite-transparent-objs", "resolve: added onto the opaque image, no depth test",
       [](const RenderState& s) {
         return !s.isDepthTest && s.blend[0].isEnabled && s.blend[0].sourceRgb == GL_ONE &&
                s.blend[0].destinationRgb == GL_ONE;
       }},
      {"shadow maps", "a map: GL's own depth convention whatever the camera's, at the map's size",
       [](const RenderState& s) {
         return s.isDepthTest && s.isDepthWrite && s.depthFunction == GL_LESS && s.clipOrigin == GL_LOWER_LEFT &&
                s.clipDepth == GL_NEGATIVE_ONE_TO_ONE && s.viewport[2] > 48 && s.viewport[2] == s.viewport[3];
       }},
      {"shadow maps", "the sun's cascades: depth clamped",
       [](const RenderState& s) { return s.isDepthTest && s.isDepthClamp && s.depthFunction == GL_LESS; }},
      {"tone-mapping", "a post pass: full screen over its target, nothing tested or blended",
       [&](const RenderState& s) {
         return !s.isDepthTest && !s.isCullFace && !s.isScissorTest && noBlend(s) &&
                s.viewport == std::array<GLint, 4>{0, 0, 48, 48};
       }},
  };
  for (const Expectation& e : expectations) {
    SCOPED_TRACE(std::string(e.step) + ": " + e.block);
    const auto found = seen.find(e.step);
    ASSERT_NE(found, seen.end()) << "the step used no block";
    bool isSeen = false;
    for (const Seen& block : found->second) {
      EXPECT_EQ(block.difference, "") << "read back inside the step, against the block it declared";
      EXPECT_NE(block.read.drawFramebuffer, 0u) << "a pass draws into its own target";
      isSeen = isSeen || e.holds(block.read);
    }
    EXPECT_TRUE(isSeen) << "no block of the step had that state";
  }
}

}  // namespace
}  // namespace pryden::test
