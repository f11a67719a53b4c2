/*
 * Checks, without a GL context, how the trace settings and the recording state turn into the two
 * timing switches.
 */
#include "renderer/core/TimedPassScopes.h"

#include <gtest/gtest.h>

#include "settings/TraceSettings.h"

namespace pryden {
namespace {

TEST(TimingSwitchesTest, GpuTimingRunsOnlyWhenTracingAsks) {
  struct Case {
    bool everyFrame;
    bool traceTimings;
    bool recording;
    bool gpuTiming;
  };
  // Timing is on for everyFrame || (traceTimings && recording): the third row records but asks for
  // no timings, the fourth needs no recording.
  const Case cases[] = {
      {false, true, false, false},  // the defaults while no trace records
      {false, true, true, true},    // the defaults while a trace records
      {false, false, true, false},
      {true, false, false, true},
      {true, true, false, true},
  };
  for (const auto& c : cases) {
    TraceSettings settings;
    settings.updateGpuFrameTimeStats = c.everyFrame;
    settings.traceGpuTimings = c.traceTimings;
    const auto switches = timingSwitches(settings, c.recording);
    EXPECT_EQ(switches.gpuTiming, c.gpuTiming) << c.everyFrame << c.traceTimings << c.recording;
    // Follows the setting alone, even when nothing records.
    EXPECT_EQ(switches.gpuTraceEvents, c.traceTimings);
  }
}

}  // namespace
}  // namespace pryden
