/*
 * Pins down two pure decisions of the pass: whether the accumulated history has to be dropped, and
 * which scattering iterations a frame runs. Both are static functions fed with plain input
 * structs, so the tests need no GL context and share no state. An iteration carries a frame
 * number, a jitter and a reprojection factor, which is the weight the history keeps when the run
 * is blended in. The plan tests therefore check sequences of weights and not images.
 */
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
  // The baseline resets nothing, and a row departs from it only in the flags it names, so a
  // failing row points at those flags.
  Pass::HistoryResetInputs steady;
  steady.hasEntry = true;
  // Captured and edited by copy, so one row's change cannot leak into the next.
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
         // A changed projection resets only a perspective view. The next row shows that the
         // exemption ends there: an orthographic view whose camera was replaced resets all the
         // same.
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
  // Iteration i weighs the history i / (i + 1), which makes the result a running mean: at i = 2
  // the two earlier runs keep 2/3 and the new one adds 1/3. The factor 0 at the start discards
  // whatever was there before.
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
  // A blend index of 0 or more in mode 3 outranks the reset flag: index 3 with a reset still gives
  // 3 / (3 + 1) = 0.75 and full jitter. Live frames take counter + 1, so 5 becomes 6.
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

// A live frame of n samples makes n scattering runs (at most the cap), each with its own number
// (the shadow disks' turn), that weigh the same and together leave the history the share one run
// would: folding the runs' blend factors over a history of 1 and runs of 0 gives the temporal
// blend factor (0 after a reset), and each run's final weight is (1 - history) / n.
TEST(ParticipatingMediaPassTest, ALiveFrameAveragesARunPerSample) {
  struct Case {
    const char* name;
    std::int32_t samples;
    bool reset;
    std::size_t runs;
    // Runs of successive frames get consecutive numbers: with the counter at 5 and 16 runs the
    // first is (5 + 1) * 16 = 96. A reset starts again at 0.
    std::uint32_t firstFrame;
    float history;
  };
  const Case cases[] = {
      {"one sample: the live frame's single run", 1, false, 1, 6, 0.95f},
      {"16 samples after a reset", 16, true, 16, 0, 0.0f},
      {"16 samples into the history", 16, false, 16, 96, 0.95f},
      {"more samples than the cap", 64, false, std::size_t(Pass::kMaxLiveScatteringRuns), 96, 0.95f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pass::FramePlanInputs inputs;
    inputs.resetsHistory = c.reset;
    inputs.frameCounter = 5;
    inputs.sampleCount = c.samples;
    inputs.jitterRadius = 0.5f;
    inputs.temporalBlendFactor = 0.95f;
    const std::vector<Pass::ScatteringIteration> plan = Pass::planScattering(inputs);
    ASSERT_EQ(plan.size(), c.runs);
    double history = 1.0;
    std::vector<double> weights;
    for (std::size_t i = 0; i < plan.size(); ++i) {
      EXPECT_EQ(plan[i].frame, c.firstFrame + i);
      EXPECT_FLOAT_EQ(plan[i].jitter, c.reset && i == 0 ? 0.0f : 0.5f);
      history *= plan[i].reprojection;
      // Earlier runs are scaled before the new weight is appended, since a run's own factor only
      // dims what came before it. With factors a and b the history ends at a * b, the first run at
      // (1 - a) * b and the second at 1 - b.
      for (double& weight : weights) {
        weight *= plan[i].reprojection;
      }
      weights.push_back(1.0 - plan[i].reprojection);
    }
    EXPECT_NEAR(history, c.history, 1e-5);
    for (const double weight : weights) {
      // For 16 runs into the history each weight comes to 0.05 / 16 = 0.003125, and after a reset
      // to 1 / 16 = 0.0625.
      EXPECT_NEAR(weight, (1.0 - c.history) / static_cast<double>(c.runs), 1e-5);
    }
  }
}

}  // namespace
}  // namespace pryden
