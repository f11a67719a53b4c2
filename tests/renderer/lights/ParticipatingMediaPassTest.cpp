#include "renderer/lights/ParticipatingMediaPass.h"

#include <gtest/gtest.h>

namespace pryden {
namespace {

using Pass = ParticipatingMediaPass;

TEST(ParticipatingMediaPassTest, HistoryResetTable) {
  struct Case {
    const char* name;
    Pass::HistoryResetInputs inputs;
    bool resets;
  };
  Pass::HistoryResetInputs steady;
  steady.hasEntry = true;
  auto with = [steady](auto change) {
    Pass::HistoryResetInputs inputs = steady;
    change(inputs);
    return inputs;
  };
  const Case cases[] = {
      {"steady view (camera moves are reprojected)", steady, false},
      {"no entry for the face", with([](auto& i) { i.hasEntry = false; }), true},
      {"grid changed", with([](auto& i) { i.isDirty = true; }), true},
      {"frame asks for a reset", with([](auto& i) { i.frameRequestsReset = true; }), true},
      {"perspective projection changed", with([](auto& i) { i.projectionChanged = true; }), true},
      {"orthographic projection changed", with([](auto& i) {
         i.projectionChanged = true;
         i.isOrthographic = true;
       }),
       false},
      {"orthographic camera replaced", with([](auto& i) {
         i.isOrthographic = true;
         i.cameraChanged = true;
       }),
       true},
      {"another camera", with([](auto& i) { i.cameraChanged = true; }), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pass::needsHistoryReset(c.inputs), c.resets);
  }
}

TEST(ParticipatingMediaPassTest, AnOutputRenderAccumulatesEightJitteredIterations) {
  Pass::FramePlanInputs inputs;
  inputs.outputRequested = true;
  inputs.jitterRadius = 0.75f;
  const std::vector<Pass::ScatteringIteration> plan = Pass::planScattering(inputs);
  ASSERT_EQ(plan.size(), 8u);
  const float factors[] = {0.0f, 1.0f / 2, 2.0f / 3, 3.0f / 4, 4.0f / 5, 5.0f / 6, 6.0f / 7, 7.0f / 8};
  for (std::uint32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plan[i].frame, i);
    EXPECT_FLOAT_EQ(plan[i].jitter, 0.75f);
    EXPECT_FLOAT_EQ(plan[i].reprojection, factors[i]);
  }
}

TEST(ParticipatingMediaPassTest, LiveAndBlendFramesTable) {
  struct Case {
    const char* name;
    Pass::FramePlanInputs inputs;
    Pass::ScatteringIteration expected;
  };
  auto make = [](std::int32_t mode, std::int32_t blend, bool reset, std::uint32_t counter) {
    Pass::FramePlanInputs inputs;
    inputs.renderMode = mode;
    inputs.blendIndex = blend;
    inputs.resetsHistory = reset;
    inputs.frameCounter = counter;
    inputs.jitterRadius = 1.0f;
    inputs.temporalBlendFactor = 0.95f;
    return inputs;
  };
  const Case cases[] = {
      {"blend frame 0 replaces the history", make(3, 0, false, 5), {0, 1.0f, 0.0f}},
      {"blend frame 3 weighs the history 3/4", make(3, 3, true, 5), {3, 1.0f, 0.75f}},
      {"reset without blending: unjittered, replacing", make(3, -1, true, 5), {0, 0.0f, 0.0f}},
      {"live frame: next counter, temporal blend", make(3, -1, false, 5), {6, 1.0f, 0.95f}},
      {"another render mode ignores the blend index", make(2, 4, false, 0), {1, 1.0f, 0.95f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = Pass::planScattering(c.inputs);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].frame, c.expected.frame);
    EXPECT_FLOAT_EQ(plan[0].jitter, c.expected.jitter);
    EXPECT_FLOAT_EQ(plan[0].reprojection, c.expected.reprojection);
  }
}

}  // namespace
}  // namespace pryden
