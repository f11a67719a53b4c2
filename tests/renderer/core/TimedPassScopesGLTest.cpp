/*
 * Runs named steps through the pass timer in a GL context and checks queries, nesting depth, the
 * per-frame timing map and the trace output. Each nesting level has one query, which later steps
 * at that level use again, so the query count tells how deep the nesting went, not how many steps
 * ran. The two switches are set before a step runs: the first turns timing on, the second allows
 * trace events. Those also need the process-wide logger to be recording.
 */
#include "renderer/core/TimedPassScopes.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/data/qRuntimeLogger.h"
#include "settings/FrameInfo.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

class TimedPassScopesGLTest : public kalvo::test::GlTestContext {
protected:
  void TearDown() override {
    // Queries are GL objects, so they are released while the context still exists.
    runner.release();
    GlTestContext::TearDown();
  }

  // "outer" > "middle" > "inner", then "outer" once more.
  void runNested() {
    runner.run(frame, "outer", [&]() {
      runner.run(frame, "middle", [&]() { runner.run(frame, "inner", [] { glFlush(); }); });
    });
    runner.run(frame, "outer", [] {});
  }

  TimedPassScopes runner;
  FrameInfo frame;
};

TEST_F(TimedPassScopesGLTest, WithoutTimingNoQueryIsMadeAndTheMapStaysEmpty) {
  runner.setSwitches(false, true);
  int ran = 0;
  runner.run(frame, "step", [&ran] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(runner.getQueryCount(), 0u);
  EXPECT_TRUE(frame.passTimings.empty());
}

TEST_F(TimedPassScopesGLTest, NestedStepsGetAQueryPerLevelReusedLater) {
  runner.setSwitches(true, true);
  std::vector<std::string> seen;
  runner.setStepObserver([&seen](const std::string& name, int depth) { seen.push_back(std::to_string(depth) + name); });
  runNested();
  // Four steps ran, but the second "outer" is back at level 0 and takes the first query again.
  EXPECT_EQ(runner.getQueryCount(), 3u);
  EXPECT_EQ(runner.getDepth(), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"0outer", "1middle", "2inner", "0outer"}));
  // Keyed by name, so both "outer" runs share one entry.
  ASSERT_EQ(frame.passTimings.size(), 3u);
  for (const char* name : {"outer", "middle", "inner"}) {
    EXPECT_TRUE(frame.passTimings.contains(name)) << name;
  }
  runner.run(frame, "flat", [] {});
  EXPECT_EQ(runner.getQueryCount(), 3u) << "a later frame with less nesting reuses the queries";
}

TEST_F(TimedPassScopesGLTest, EmptyBodyIsAProgrammingErrorThatLeavesTheDepth) {
  runner.setSwitches(true, true);
  EXPECT_THROW(runner.run(frame, "nothing", {}), std::invalid_argument);
  EXPECT_EQ(runner.getDepth(), 0);
  EXPECT_EQ(runner.getQueryCount(), 0u);
}

TEST_F(TimedPassScopesGLTest, AStepThatThrowsRestoresTheNesting) {
  struct Case {
    const char* name;
    bool isObserverThrowing;
    bool isBodyThrowing;
  };
  for (const Case& c : {Case{"body", false, true}, Case{"observer", true, false}}) {
    SCOPED_TRACE(c.name);
    // Starts the second case with no queries, or the count below would carry over from the first.
    runner.release();
    runner.setSwitches(true, true);
    runner.setStepObserver([&c](const std::string& name, int) {
      // Fails for "throws" only, so the "after" step can run under the same observer.
      if (c.isObserverThrowing && name == "throws") {
        throw std::runtime_error("observer");
      }
    });
    EXPECT_THROW(runner.run(frame, "throws",
                            [&c] {
                              if (c.isBodyThrowing) {
                                throw std::runtime_error("body");
                              }
                            }),
                 std::runtime_error);
    EXPECT_EQ(runner.getDepth(), 0);
    runner.run(frame, "after", [] {});
    // Had the depth stayed at 1, "after" would have taken a second query and the count would be 2.
    EXPECT_EQ(runner.getQueryCount(), 1u) << "the next step reuses the first level's query";
  }
  // The observer refers to the loop's case, which is gone here.
  runner.setStepObserver({});
}

TEST_F(TimedPassScopesGLTest, RecordedTraceHoldsACpuAndAGpuEventPerStep) {
  auto& logger = shared::qRuntimeLogger::getInstance();
  logger.requestTrace(shared::qRuntimeLogger::frameTrace);
  // The requested trace begins recording with the frame, so this precedes the step.
  logger.startFrame(true);
  ASSERT_TRUE(logger.isTracing());
  runner.setRendererName("llvmpipe");
  runner.setSwitches(true, true);
  runner.run(frame, "gbuffer-scene", [] { glFlush(); });
  std::ostringstream out;
  ASSERT_TRUE(logger.collectTraceStatistics(shared::qRuntimeLogger::frameTrace, out));
  const std::string trace = out.str();
  std::size_t named = 0;
  // The quotes keep longer names from matching; the two hits are the CPU and the GPU event.
  for (std::size_t at = trace.find("\"gbuffer-scene\""); at != std::string::npos;
       at = trace.find("\"gbuffer-scene\"", at + 1)) {
    ++named;
  }
  EXPECT_EQ(named, 2u) << trace;
  EXPECT_NE(trace.find("\"GPU\""), std::string::npos) << trace;
  EXPECT_NE(trace.find("gpu-0: llvmpipe"), std::string::npos) << trace;
}

TEST_F(TimedPassScopesGLTest, TimingWithoutARecordingWritesNoGpuEvent) {
  runner.setSwitches(true, true);
  runner.run(frame, "step", [] {});
  EXPECT_TRUE(frame.passTimings.contains("step"));
  // The logger is shared by the process, so this also needs earlier tests to leave no recording
  // running.
  EXPECT_FALSE(shared::qRuntimeLogger::getInstance().isTracing());
}

}  // namespace
}  // namespace pryden
