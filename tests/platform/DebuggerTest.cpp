/*
 * Checks the two sources of the answer to whether a debugger is attached: the tracer the system
 * reports, and an override that a test can put in front of it. The first is read in a child
 * process, which passes what it saw back as its exit code.
 */
#include "platform/Debugger.h"

#include <chrono>

#include <gtest/gtest.h>

#include "detail/Probe.h"
#include "platform/SpawnedProcess.h"
#include "platform/fakes/ScopedDebuggerOverride.h"

namespace quillo::platform {
namespace {

// The probe's exit code: 1 when it saw a debugger, 0 when not, 2 when it could not be traced.
std::optional<int> probeSees(const char* mode) {
  std::string error;
  const auto child = SpawnedProcess::start({kalvo::test::platformProbe(), {mode}, {}}, error);
  EXPECT_NE(child, nullptr) << error;
  // A child that did not start or is still running has no exit code to read; nullopt differs from
  // 0, 1 and 2, so the caller's check fails as well.
  if (!child || !child->waitForExit(std::chrono::seconds(10))) {
    return std::nullopt;
  }
  return child->exitCode();
}

TEST(Debugger, ReadsTheTracerOfTheProcess) {
  EXPECT_EQ(probeSees("debugger"), 0);
  const auto traced = probeSees("traced-debugger");
  if (traced == 2) {
    GTEST_SKIP() << "this system does not let a child make its parent its tracer (ptrace refused)";
  }
  EXPECT_EQ(traced, 1);
}

TEST(Debugger, OverrideAnswersUntilItIsLifted) {
  // The test may itself run under a debugger, so the later checks compare with this answer and not
  // with a fixed false.
  const bool real = isTracerAttached();
  EXPECT_EQ(debuggerOverride(), std::nullopt);
  {
    const ScopedDebuggerOverride attached(true);
    EXPECT_TRUE(isDebuggerAttached());
    {
      // Overrides nest: when the inner one ends, the outer one's true is back, not the real
      // answer.
      const ScopedDebuggerOverride detached(false);
      EXPECT_FALSE(isDebuggerAttached());
    }
    EXPECT_TRUE(isDebuggerAttached());
    EXPECT_EQ(isTracerAttached(), real);
  }
  EXPECT_EQ(debuggerOverride(), std::nullopt);
  EXPECT_EQ(isDebuggerAttached(), real);
}

}  // namespace
}  // namespace quillo::platform
