/*
 * Runs the real program and stops it once with SIGTERM and once with SIGINT while a client is
 * stuck halfway through an upload. Each round waits until the scene is shown, opens a resumable
 * upload, sends part of its only piece and then the signal. The exit code, the log, the crash
 * folder and the stored settings together show that the program left by its normal way out.
 */
#include <csignal>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "detail/RawHttp.h"
#include "support/KalvoProgram.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* splashId = "6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7";

class ShutdownSignalsGLTest : public kalvo::test::KalvoProgramTest {
protected:
  // Crash reports the program wrote into its private database folder.
  std::size_t crashReportCount() const {
    // With the error code given, a missing folder yields an empty iteration instead of an
    // exception and so counts as no reports. The rfind at position 0 tests for the prefix alone.
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temporary() / "Kalvo" / "db", error)) {
      count += entry.path().filename().string().rfind("crash-", 0) == 0 ? 1 : 0;
    }
    return count;
  }
};

// A service manager's stop (SIGTERM) and Ctrl+C (SIGINT) end the program as closing its window
// does, with an upload in the middle of a piece: exit 0, settings stored, no crash report.
TEST_F(ShutdownSignalsGLTest, AStopSignalEndsTheProgramInOrder) {
  for (const auto& [number, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(name);
    // Removes what the former round stored, so that the check at the end of the loop speaks for
    // this round.
    std::filesystem::remove(userSettingsFile());
    SetUp();
    const int port = kalvo::test::unusedLoopbackPort();
    auto program = start(std::string("stop-") + name, port, lockName(name));
    ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();

    const auto portNumber = static_cast<std::uint16_t>(port);
    // The address already has a query, so the upload type is appended with an ampersand.
    const std::string mesh = std::string("/pryden/v1/scenes/") + splashId + "/meshes/1/vertices?submeshId=77";
    const auto opened = kalvo::test::sendRequest(
        portNumber, {"PUT", mesh + "&uploadType=resumable", "localhost:" + std::to_string(port),
                     {{"X-Upload-Content-Length", "1200"}}});
    ASSERT_EQ(opened.status, 200) << program->output();
    kalvo::test::HttpConnection stalled(portNumber);
    // The header promises 1200 bytes but 100 follow, so the program is still waiting for the other
    // 1100 when the signal arrives.
    ASSERT_TRUE(stalled.send(kalvo::test::requestText({"PUT", opened.header("location"), "localhost:" + std::to_string(port),
                                                        {{"Content-Type", "application/octet-stream"},
                                                         {"Content-Range", "bytes 0-1199/1200"},
                                                         {"Content-Length", "1200"}}},
                                                       portNumber) +
                             std::string(100, 'v')));

    ASSERT_TRUE(program->sendSignal(number));
    const auto exitCode = program->waitForExit(60s);
    // Without an exit code the program did not end within the time, and the dereference below
    // would be invalid.
    ASSERT_TRUE(exitCode.has_value()) << program->output();
    EXPECT_EQ(*exitCode, 0) << program->output();
    EXPECT_TRUE(stalled.waitClosed(5000)) << "the upload in flight was dropped";

    const std::string output = program->output();
    EXPECT_NE(output.find(std::string("[App] Received ") + name + ": shutting down"), std::string::npos) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("Kalvo App Ends - [0-9]+\n"))) << output;
    EXPECT_EQ(output.find("fatal signal"), std::string::npos) << output;
    EXPECT_EQ(crashReportCount(), 0u);
    EXPECT_TRUE(isStoredByTheProgram()) << "the settings are stored as at a normal end";
  }
}

}  // namespace
