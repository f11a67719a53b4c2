#include <chrono>
#include <regex>

#include <gtest/gtest.h>

#include "support/KalvoProgram.h"

namespace {

using namespace std::chrono_literals;
using kalvo::test::KalvoProgramTest;
using kalvo::test::ProgramProcess;

constexpr const char* versionLine = "KALVO: v2021.01.03-7e3b91c20";
constexpr const char* splashId = "6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7";

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

TEST_F(KalvoProgramTest, AnswersThePingWhileTheEngineStartsAndEndsOnCloseRenderer) {
  const int port = kalvo::test::unusedLoopbackPort();
  const auto hold = holdFile("first");
  auto program = start("first", port, lockName(), {{"KALVO_TEST_HOLD_STARTUP", hold.string()}});
  ASSERT_TRUE(program->isStarted());

  const auto ping = kalvo::test::waitForHttp(port, "/pryden/v1/status/ping", 30s);
  ASSERT_EQ(ping.status, 200) << program->output();
  EXPECT_NE(ping.body.find("\"ApplicationInfo\""), std::string::npos) << ping.body;
  EXPECT_EQ(program->output().find("Renderer: llvmpipe"), std::string::npos) << "the engine has not started yet";

  std::filesystem::remove(hold);
  ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();
  EXPECT_EQ(kalvo::test::httpGet(port, "/pryden/v1/status/closeRenderer", 5s).status, 200);
  const auto exitCode = program->waitForExit(60s);
  ASSERT_TRUE(exitCode.has_value()) << program->output();
  EXPECT_EQ(*exitCode, 0) << program->output();

  const std::string output = program->output();
  EXPECT_NE(firstLine(output).find(versionLine), std::string::npos) << firstLine(output);
  const std::string logText = logFileText();
  EXPECT_NE(firstLine(logText).find(std::string("INFO ")), std::string::npos) << firstLine(logText);
  EXPECT_NE(firstLine(logText).find(versionLine), std::string::npos) << firstLine(logText);
  EXPECT_TRUE(std::regex_search(output, std::regex("Kalvo App Ends - [0-9]+\n"))) << output;
  EXPECT_NE(output.find("Kalvo is listening on port " + std::to_string(port)), std::string::npos);
  EXPECT_TRUE(isStoredByTheProgram()) << kalvo::test::ScratchFolder::read(userSettingsFile());
  EXPECT_TRUE(std::filesystem::exists(dataHome() / "KALVO" / "imgui.ini")) << "the layout lives in the settings folder";
}

TEST_F(KalvoProgramTest, TheSplashSceneIsTheFirstUpdateApplied) {
  const int port = kalvo::test::unusedLoopbackPort();
  const auto hold = holdFile("splash");
  auto program = start("splash", port, lockName(), {{"KALVO_TEST_HOLD_STARTUP", hold.string()}});
  // Loaded (and its activation queued) before the listener answers anything.
  const auto scenes = kalvo::test::waitForHttp(port, "/pryden/v1/scenes", 30s);
  ASSERT_EQ(scenes.status, 200) << program->output();
  EXPECT_NE(scenes.body.find(splashId), std::string::npos) << scenes.body;
  std::filesystem::remove(hold);
  ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();
  (void)kalvo::test::httpGet(port, "/pryden/v1/status/closeRenderer", 5s);
  ASSERT_TRUE(program->waitForExit(60s).has_value());

  const std::string output = program->output();
  const auto firstUpdate = output.find("-- Scene: [");
  ASSERT_NE(firstUpdate, std::string::npos) << output;
  const std::string line = output.substr(firstUpdate, output.find('\n', firstUpdate) - firstUpdate);
  EXPECT_NE(line.find(splashId), std::string::npos) << line;
}

TEST_F(KalvoProgramTest, ASecondInstanceIsRefusedWhileADifferentLockNameRuns) {
  const int port = kalvo::test::unusedLoopbackPort();
  const auto hold = holdFile("first");
  auto first = start("first", port, lockName(), {{"KALVO_TEST_HOLD_STARTUP", hold.string()}});
  ASSERT_EQ(kalvo::test::waitForHttp(port, "/pryden/v1/status/ping", 30s).status, 200) << first->output();

  const int secondPort = kalvo::test::unusedLoopbackPort();
  auto second = start("second", secondPort, lockName());
  const auto secondExit = second->waitForExit(30s);
  ASSERT_TRUE(secondExit.has_value()) << second->output();
  EXPECT_EQ(*secondExit, 2) << "a refused start is told apart from a clean run";
  const std::string secondOutput = second->output();
  EXPECT_NE(secondOutput.find("WARNING"), std::string::npos);
  EXPECT_NE(secondOutput.find("A second instance of the Application " + lockName() + " is already running!"),
            std::string::npos)
      << secondOutput;
  EXPECT_EQ(secondOutput.find("Kalvo is listening"), std::string::npos);
  EXPECT_NE(firstLine(secondOutput).find(versionLine), std::string::npos);

  const auto otherHold = holdFile("other");
  auto other = start("other", secondPort, lockName("-other"), {{"KALVO_TEST_HOLD_STARTUP", otherHold.string()}});
  EXPECT_EQ(kalvo::test::waitForHttp(secondPort, "/pryden/v1/status/ping", 30s).status, 200) << other->output();

  std::filesystem::remove(hold);
  std::filesystem::remove(otherHold);
  for (auto* program : {first.get(), other.get()}) {
    ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();
  }
  (void)kalvo::test::httpGet(port, "/pryden/v1/status/closeRenderer", 5s);
  (void)kalvo::test::httpGet(secondPort, "/pryden/v1/status/closeRenderer", 5s);
  EXPECT_EQ(first->waitForExit(60s), std::optional<int>(0));
  EXPECT_EQ(other->waitForExit(60s), std::optional<int>(0));
}

TEST_F(KalvoProgramTest, AnEngineFailureTearsDownCleanlyWithItsOwnExitCode) {
  const int port = kalvo::test::unusedLoopbackPort();
  // No X server answers on this display: the window cannot be opened.
  auto program = start("failing", port, lockName(), {{"DISPLAY", ":64999"}});
  const auto exitCode = program->waitForExit(60s);
  ASSERT_TRUE(exitCode.has_value()) << program->output();
  EXPECT_EQ(*exitCode, 3) << program->output();
  const std::string output = program->output();
  EXPECT_NE(output.find("Engine initialization failed"), std::string::npos) << output;
  EXPECT_TRUE(std::regex_search(output, std::regex("Kalvo App Ends - [0-9]+\n"))) << output;
  EXPECT_EQ(output.find("SIG"), std::string::npos) << "no crash on the way down";
  EXPECT_TRUE(isStoredByTheProgram()) << "settings are stored after a failed run too";
  EXPECT_EQ(kalvo::test::httpGet(port, "/pryden/v1/status/ping", 1s).status, 0) << "the listener was torn down";
}

}  // namespace
