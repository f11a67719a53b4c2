#include "renderer/common/RenderState.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "renderer/common/RenderStateTracker.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

// Every field away from GL's defaults, so a field that apply or readBack misses shows.
RenderState unusualState() {
  RenderState state = RenderState::forSize(7, 5);
  state.isDepthTest = true;
  state.isDepthWrite = false;
  state.depthFunction = GL_GEQUAL;
  state.isDepthClamp = true;
  state.depthClearValue = 0.0;
  state.blend[0] = {true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE, GL_FUNC_ADD, GL_MAX};
  state.blend[3] = {true, GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD};
  state.colorMask[0] = {false, true, false, true};
  state.colorMask[7] = {false, false, false, false};
  state.isCullFace = true;
  state.cullFace = GL_FRONT;
  state.frontFace = GL_CW;
  state.clipOrigin = GL_UPPER_LEFT;
  state.clipDepth = GL_ZERO_TO_ONE;
  state.viewport = {1, 2, 3, 4};
  state.isScissorTest = true;
  state.scissorBox = {2, 1, 4, 3};
  return state;
}

class RenderStateGLTest : public kalvo::test::GlTestContext {
protected:
  void TearDown() override {
    RenderState::forSize(16, 16).apply();
    GlTestContext::TearDown();
  }
};

TEST_F(RenderStateGLTest, WhatIsAppliedReadsBackFieldByField) {
  const RenderState state = unusualState();
  state.apply();
  const RenderState read = RenderState::readBack();
  EXPECT_EQ(read, state) << read.describeDifference(state);

  const RenderState defaults = RenderState::forSize(7, 5);
  defaults.apply();
  EXPECT_EQ(RenderState::readBack(), defaults) << RenderState::readBack().describeDifference(defaults);
}

TEST_F(RenderStateGLTest, TheDifferenceNamesEachFieldWithWhatWasExpected) {
  RenderState found = RenderState::forSize(4, 4);
  const RenderState expected = found;
  EXPECT_EQ(found.describeDifference(expected), "");
  found.isDepthWrite = false;
  found.blend[2].isEnabled = true;
  found.drawFramebuffer = 0x1a;
  EXPECT_EQ(found.describeDifference(expected),
            "depth writes off (on); blending 2 on (off); draw framebuffer 0x1a (0x0)");
}

// A step starts from the baseline with its declared state and hands the baseline on, also when
// it throws; state changed between steps is refused by the check, naming the step and the field.
TEST_F(RenderStateGLTest, TheTrackerHandsOnTheBaselineAndTheCheckNamesALeak) {
  RenderStateTracker tracker;
  tracker.setBaseline(RenderState::forSize(16, 16));
  tracker.setChecking(true);
  tracker.reset("set-up");

  const RenderState declared = unusualState();
  RenderState seen;
  tracker.runStep("declared", &declared, [&]() {
    seen = RenderState::readBack();
    tracker.runStep("nested", nullptr, []() { glEnable(GL_BLEND); });
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
  });
  EXPECT_EQ(seen, declared) << seen.describeDifference(declared);
  EXPECT_EQ(RenderState::readBack(), tracker.getBaseline());

  EXPECT_THROW(tracker.runStep("throwing", nullptr,
                               []() {
                                 glEnable(GL_CULL_FACE);
                                 throw std::runtime_error("pass failed");
                               }),
               std::runtime_error);
  EXPECT_EQ(RenderState::readBack(), tracker.getBaseline())
      << RenderState::readBack().describeDifference(tracker.getBaseline());

  glDepthMask(GL_FALSE);
  try {
    tracker.runStep("after a leak", nullptr, []() {});
    ADD_FAILURE() << "state changed outside a step was not refused";
  } catch (const std::logic_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "[RenderState] GL state before step \"after a leak\" is not the baseline: depth writes off (on)");
  }
}

}  // namespace
}  // namespace pryden
