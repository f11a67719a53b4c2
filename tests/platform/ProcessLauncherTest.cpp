/*
 * Checks that processLauncher() hands out a launcher that can be swapped for a recording fake, and
 * that the fake's children keep the same contract as spawned ones. While a
 * RecordingProcessLauncher is alive it receives the launches, keeps their details and answers with
 * children that the test ends by hand. Once it is destroyed, the same call starts the probe
 * program for real.
 */
#include "platform/ProcessLauncher.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "detail/Probe.h"
#include "platform/fakes/RecordingProcessLauncher.h"

namespace quillo::platform {
namespace {

TEST(ProcessLauncher, StartsRealProcessesUnlessAFakeIsInstalled) {
  const ProcessLaunch launch{kalvo::test::platformProbe(), {"exit", "5"}, "/"};
  {
    // The recorder is in force for this block only; the closing brace has to come before the
    // second launch, or no real process would run.
    RecordingProcessLauncher recorder;
    std::string error;
    auto child = processLauncher().launch(launch, error);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->processId(), 4242u);
    ASSERT_EQ(recorder.launches().size(), 1u);
    EXPECT_EQ(recorder.launches()[0].program, launch.program);
    EXPECT_EQ(recorder.launches()[0].arguments, launch.arguments);
    EXPECT_EQ(recorder.launches()[0].workingFolder, launch.workingFolder);
  }
  std::string error;
  auto child = processLauncher().launch(launch, error);
  ASSERT_NE(child, nullptr) << error;
  // Polls for about 10 seconds at most (2000 rounds of 5 ms), so a hanging child fails the test
  // instead of blocking it.
  for (int i = 0; i < 2000 && child->isRunning(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(child->exitCode(), 5);
}

// The fake's children answer as real ones do, so code tested over it behaves the same for real.
TEST(ProcessLauncher, FakeChildrenBehaveAsSpawnedOnes) {
  RecordingProcessLauncher recorder;
  std::string error;
  auto running = processLauncher().launch({"/opt/kalvo/Kalvo", {}, {}}, error);
  ASSERT_NE(running, nullptr);
  EXPECT_TRUE(running->isRunning());
  EXPECT_EQ(running->exitCode(), std::nullopt);
  EXPECT_TRUE(running->terminate());
  EXPECT_FALSE(running->isRunning());
  EXPECT_EQ(running->exitCode(), 128 + SIGTERM);
  EXPECT_FALSE(running->terminate());

  auto ended = processLauncher().launch({"/opt/kalvo/Kalvo", {}, {}}, error);
  // Children are indexed in launch order, so index 1 is the child held by `ended`.
  recorder.children()[1]->end(3);
  EXPECT_FALSE(ended->terminate());
  EXPECT_EQ(ended->exitCode(), 3);

  auto released = processLauncher().launch({"/opt/kalvo/Kalvo", {}, {}}, error);
  released->release();
  EXPECT_FALSE(released->isRunning());
  EXPECT_FALSE(released->terminate());

  const auto children = recorder.children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0]->signalsSent(), 1);
  // Calls and signals are counted apart: the second terminate came after the child had ended and
  // sent nothing.
  EXPECT_EQ(children[0]->terminateCalls(), 2);
  EXPECT_EQ(children[1]->signalsSent(), 0);
  EXPECT_EQ(children[2]->signalsSent(), 0);
  EXPECT_TRUE(children[2]->isReleased());

  recorder.refuseWith("/opt/kalvo/Kalvo is not executable");
  EXPECT_EQ(processLauncher().launch({"/opt/kalvo/Kalvo", {}, {}}, error), nullptr);
  EXPECT_EQ(error, "/opt/kalvo/Kalvo is not executable");
  // A refused launch is still recorded, which makes 3 + 1 launches but leaves 3 children.
  EXPECT_EQ(recorder.launches().size(), 4u);
  EXPECT_EQ(recorder.children().size(), 3u);
}

}  // namespace
}  // namespace quillo::platform
