/*
 * Checks how GL state is applied, read back and guarded while drawing. RenderState holds a set of
 * state, RenderStateTracker runs steps that start from a baseline and return to it, and
 * RenderStateScope applies blocks of state inside a step or on its own. The tests alter the
 * context with raw GL calls, then compare readBack with the state they expect. A tracker is given
 * its baseline, has checking switched on and is reset before its first step.
 */
#include "renderer/common/RenderState.h"

#include <stdexcept>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/common/RenderStateScope.h"
#include "renderer/common/RenderStateTracker.h"
#include "gl/Framebuffer.h"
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
  // Buffers 0 and 3 get different blending, and masks 0 and 7 differ too, so state written to or
  // read from the wrong buffer shows.
  state.blend[0] = {true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE, GL_FUNC_ADD, GL_MAX};
  state.blend[3] = {true, GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD};
  state.colorMask[0] = {false, true, false, true};
  state.colorMask[7] = {false, false, false, false};
  state.isCullFace = true;
  state.cullFace = GL_FRONT;
  state.frontFace = GL_CW;
  state.clipOrigin = GL_UPPER_LEFT;
  state.clipDepth = GL_ZERO_TO_ONE;
  // Four different numbers, and the scissor box has them in another order, so swapped components
  // or a mix-up of the two boxes fails the comparison.
  state.viewport = {1, 2, 3, 4};
  state.isScissorTest = true;
  state.scissorBox = {2, 1, 4, 3};
  return state;
}

class RenderStateGLTest : public kalvo::test::GlTestContext {
protected:
  // Tests may end with unusual state still set, as the last one here does, so plain state is
  // applied while the context still exists.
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

  // Applied on top of the unusual state, so apply has to write the default values too and cannot
  // count on the context already having them.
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
  // Just a number in the struct; nothing is bound, since describeDifference compares two structs
  // without asking GL. The message gives framebuffers in hexadecimal.
  found.drawFramebuffer = 0x1a;
  // The found value comes first and the expected one in brackets, with "; " between fields. Equal
  // states give an empty string.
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
    // A nested step must not return the context to the baseline, where blending is off, while the
    // outer step is still drawing. Only the end of the outer step does that.
    tracker.runStep("nested", nullptr, []() { glEnable(GL_BLEND); });
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
  });
  EXPECT_EQ(seen, declared) << seen.describeDifference(declared);
  EXPECT_EQ(RenderState::readBack(), tracker.getBaseline());

  // The exception has to reach the caller unchanged, and face culling has to be off again by then.
  EXPECT_THROW(tracker.runStep("throwing", nullptr,
                               []() {
                                 glEnable(GL_CULL_FACE);
                                 throw std::runtime_error("pass failed");
                               }),
               std::runtime_error);
  EXPECT_EQ(RenderState::readBack(), tracker.getBaseline())
      << RenderState::readBack().describeDifference(tracker.getBaseline());

  // Changed outside any step, so the start of the next step is the first place where the check can
  // find it.
  glDepthMask(GL_FALSE);
  try {
    tracker.runStep("after a leak", nullptr, []() {});
    // Reached only if runStep did not throw. EXPECT_THROW would check the type alone, and the
    // wording matters here, hence the try block.
    ADD_FAILURE() << "state changed outside a step was not refused";
  } catch (const std::logic_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "[RenderState] GL state before step \"after a leak\" is not the baseline: depth writes off (on)");
  }
}

// Inside a step a pass draws with the blocks it declares: its scope starts from the step's state,
// hands the base back when it ends, leaves framebuffer bindings to the targets, and a state change
// made behind the blocks is refused, naming the step and the field, whether the next block or the
// step's end finds it. The baseline comes back in every case.
TEST_F(RenderStateGLTest, APassChangingStateBehindItsBlocksIsRefused) {
  RenderStateTracker tracker;
  tracker.setBaseline(RenderState::forSize(16, 16));
  tracker.setChecking(true);
  tracker.reset("set-up");
  quillo::gl::Framebuffer target;
  target.create();

  RenderState stepState = tracker.getBaseline();
  // Makes the step's state differ from the baseline, so the check on pass.base() shows which of
  // the two a scope starts from.
  stepState.clipDepth = GL_ZERO_TO_ONE;
  std::vector<std::string> observed;
  tracker.setBlockObserver([&](const std::string& step, const RenderState&) { observed.push_back(step); });
  tracker.runStep("declared", &stepState, [&]() {
    RenderStateScope pass;
    EXPECT_EQ(pass.base(), stepState);
    RenderState tested = pass.base();
    tested.isDepthTest = true;
    tested.viewport = {0, 0, 4, 4};
    // Bound before the block is used, so the readback shows whether use() disturbs the binding.
    target.bind();
    pass.use(tested);
    RenderState read = RenderState::readBack();
    EXPECT_EQ(read.drawFramebuffer, target.getId()) << "a block leaves the target's binding alone";
    // The block holds framebuffer 0 while the target is bound, so both bindings are cleared in the
    // copy to compare the remaining fields.
    read.drawFramebuffer = 0;
    read.readFramebuffer = 0;
    EXPECT_EQ(read, tested) << read.describeDifference(tested);
    {
      RenderStateScope nested;
      // A nested scope starts from the block in force, not from the step's state, and its end
      // brings that block back.
      EXPECT_EQ(nested.base(), tested);
      RenderState culled = nested.base();
      culled.isCullFace = true;
      nested.use(culled);
    }
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "the nested pass's base came back";
    target.unbind();
  });
  // One entry for each use(): the outer block and the nested one. Handing a base back is not
  // reported as a block.
  EXPECT_EQ(observed, (std::vector<std::string>{"declared", "declared"}));
  EXPECT_EQ(RenderState::readBack(), tracker.getBaseline());

  struct Case {
    const char* name;
    std::function<void(RenderStateScope&)> pass;
    const char* message;
  };
  const Case cases[] = {
      {"found by the next block",
       [](RenderStateScope& pass) {
         pass.use(pass.base());
         // Switches on buffer 0 alone, which is why the message names only "blending 0"; glEnable
         // would switch on every buffer. The second use() finds it.
         glEnablei(GL_BLEND, 0);
         pass.use(pass.base());
       },
       "[RenderState] step \"leaking\" changed GL state behind its declared blocks: blending 0 on (off)"},
      {"found when the step ends",
       [](RenderStateScope& pass) {
         RenderState written = pass.base();
         written.isDepthWrite = false;
         pass.use(written);
         // The block turned depth writes off, so the message expects "off", although the baseline
         // has them on: the comparison is with the last block. The viewport was not changed by the
         // block and is expected at the baseline's 16 by 16.
         glDepthMask(GL_TRUE);
         glViewport(0, 0, 2, 2);
       },
       "[RenderState] step \"leaking\" changed GL state behind its declared blocks: depth writes on (off); "
       "viewport 0 0 2 2 (0 0 16 16)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      tracker.runStep("leaking", nullptr, [&]() {
        RenderStateScope pass;
        c.pass(pass);
      });
      ADD_FAILURE() << "the change behind the blocks was not refused";
    } catch (const std::logic_error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_EQ(RenderState::readBack(), tracker.getBaseline())
        << RenderState::readBack().describeDifference(tracker.getBaseline());
  }
}

// Run on its own (a tool, a test), a pass's scope reads the context as its base; its last block
// stays unless it promises to put back what it found, framebuffers included.
TEST_F(RenderStateGLTest, APassOnItsOwnLeavesItsLastBlockOrWhatItFound) {
  quillo::gl::Framebuffer callers;
  callers.create();
  for (const auto onItsOwn :
       {RenderStateScope::OnItsOwn::LeavesItsLastBlock, RenderStateScope::OnItsOwn::PutsBackWhatItFound}) {
    const bool putsBack = onItsOwn == RenderStateScope::OnItsOwn::PutsBackWhatItFound;
    SCOPED_TRACE(putsBack ? "puts back" : "leaves");
    RenderState found = unusualState();
    found.apply();
    // Bound after apply, and then recorded in found as both the draw and the read framebuffer, so
    // that found describes the whole context the scope will read.
    callers.bind();
    found.drawFramebuffer = callers.getId();
    found.readFramebuffer = callers.getId();
    RenderState last;
    {
      RenderStateScope pass(onItsOwn);
      EXPECT_EQ(pass.base(), found) << pass.base().describeDifference(found);
      last = pass.base();
      last.isDepthTest = false;
      last.blend[0].isEnabled = false;
      last.viewport = {0, 0, 3, 3};
      pass.use(last);
      // Blocks leave bindings alone, so this stands for a pass changing its target. A scope that
      // puts back what it found has to undo this as well.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    const RenderState read = RenderState::readBack();
    if (putsBack) {
      EXPECT_EQ(read, found) << read.describeDifference(found);
    } else {
      // last was copied from the base and still names the caller's framebuffer, while the pass
      // left 0 bound.
      last.drawFramebuffer = 0;
      last.readFramebuffer = 0;
      EXPECT_EQ(read, last) << read.describeDifference(last);
    }
  }
  // The second round puts the caller's framebuffer back, so it is unbound before callers is
  // destroyed at the end of the test.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace
}  // namespace pryden
