/*
 * Starts the Kalvo program as a child process and checks what shows from outside: HTTP answers,
 * standard output, the log file, stored settings and the exit code. Most tests pass a hold file
 * that keeps the engine from starting, talk to the listener meanwhile, then remove the file. After
 * that they wait for "Switching to scene", request closeRenderer and wait for the exit. Exit code
 * 0 means a clean run, 2 a start refused by the instance lock, and 3 an engine that failed to
 * start.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/SceneCommands.h"
#include "platform/NamedLock.h"
#include "support/KalvoProgram.h"
#include "support/ScopedVariable.h"

namespace {

using namespace std::chrono_literals;
using kalvo::test::KalvoProgramTest;
using kalvo::test::ProgramProcess;
using kalvo::test::ScopedVariable;

// AppTest.cpp and CommandLineTest.cpp expect the same version text, so a new version has to be
// entered in all three places.
constexpr const char* versionLine = "KALVO: v2021.01.03-7e3b91c20";
// The id is searched for as plain text in both the scene list and the "-- Scene: [" output lines.
constexpr const char* splashId = "6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7";

// Without a line break find returns npos, and substr then gives the whole text; an empty text
// gives an empty line.
std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

TEST_F(KalvoProgramTest, AnswersThePingWhileTheEngineStartsAndEndsOnCloseRenderer) {
  const int port = kalvo::test::unusedLoopbackPort();
  const auto hold = holdFile("first");
  // While the hold file exists the engine start waits, so the checks before its removal do not
  // race against the engine.
  auto program = start("first", port, lockName(), {{"KALVO_TEST_HOLD_STARTUP", hold.string()}});
  ASSERT_TRUE(program->isStarted());

  const auto ping = kalvo::test::waitForHttp(port, "/pryden/v1/status/ping", 30s);
  ASSERT_EQ(ping.status, 200) << program->output();
  EXPECT_NE(ping.body.find("\"ApplicationInfo\""), std::string::npos) << ping.body;
  // This has to stay before the hold file is removed: afterwards the renderer line may appear at
  // any moment.
  EXPECT_EQ(program->output().find("Renderer: llvmpipe"), std::string::npos) << "the engine has not started yet";

  std::filesystem::remove(hold);
  // Closing is requested only after the first scene switch, so the run covers the whole way from
  // the start through rendering to the shutdown.
  ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();
  EXPECT_EQ(kalvo::test::httpGet(port, "/pryden/v1/status/closeRenderer", 5s).status, 200);
  const auto exitCode = program->waitForExit(60s);
  // An empty result means the program was still running after 60 seconds; the assertion has to
  // come before the dereference below.
  ASSERT_TRUE(exitCode.has_value()) << program->output();
  EXPECT_EQ(*exitCode, 0) << program->output();

  // Read again after the exit, so that the lines written during the shutdown are included.
  const std::string output = program->output();
  EXPECT_NE(firstLine(output).find(versionLine), std::string::npos) << firstLine(output);
  const std::string logText = logFileText();
  // The log file line carries its level in front of the version; for the console only the version
  // is checked.
  EXPECT_NE(firstLine(logText).find(std::string("INFO ")), std::string::npos) << firstLine(logText);
  EXPECT_NE(firstLine(logText).find(versionLine), std::string::npos) << firstLine(logText);
  // At least one digit must follow the dash, and the line must end right after the digits.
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
  // The hold file is still there, so a list with the splash id shows that loading scenes does not
  // need a started engine.
  ASSERT_EQ(scenes.status, 200) << program->output();
  EXPECT_NE(scenes.body.find(splashId), std::string::npos) << scenes.body;
  std::filesystem::remove(hold);
  ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();
  (void)kalvo::test::httpGet(port, "/pryden/v1/status/closeRenderer", 5s);
  ASSERT_TRUE(program->waitForExit(60s).has_value());

  const std::string output = program->output();
  // Only the first scene line counts. If another scene were applied before the splash scene, its
  // line would be found here and the id check would fail.
  const auto firstUpdate = output.find("-- Scene: [");
  ASSERT_NE(firstUpdate, std::string::npos) << output;
  // Cuts out the line from its start up to the line break. If the break is missing, the count is
  // huge and substr stops at the end of the text.
  const std::string line = output.substr(firstUpdate, output.find('\n', firstUpdate) - firstUpdate);
  EXPECT_NE(line.find(splashId), std::string::npos) << line;
}

TEST_F(KalvoProgramTest, ASecondInstanceIsRefusedWhileADifferentLockNameRuns) {
  const int port = kalvo::test::unusedLoopbackPort();
  const auto hold = holdFile("first");
  auto first = start("first", port, lockName(), {{"KALVO_TEST_HOLD_STARTUP", hold.string()}});
  // The ping shows that the first instance is up. Without this wait the second start could get the
  // lock first and the roles would be swapped.
  ASSERT_EQ(kalvo::test::waitForHttp(port, "/pryden/v1/status/ping", 30s).status, 200) << first->output();

  // A port of its own keeps a port clash from being the reason for the refusal.
  const int secondPort = kalvo::test::unusedLoopbackPort();
  auto second = start("second", secondPort, lockName());
  const auto secondExit = second->waitForExit(30s);
  ASSERT_TRUE(secondExit.has_value()) << second->output();
  // The refusal comes before any engine start, so this run needs no hold file and ends by itself.
  EXPECT_EQ(*secondExit, 2) << "a refused start is told apart from a clean run";
  const std::string secondOutput = second->output();
  EXPECT_NE(secondOutput.find("WARNING"), std::string::npos);
  EXPECT_NE(secondOutput.find("A second instance of the Application " + lockName() + " is already running!"),
            std::string::npos)
      << secondOutput;
  // The refused program never opened its listener, which is why the third start below can use the
  // same port.
  EXPECT_EQ(secondOutput.find("Kalvo is listening"), std::string::npos);
  EXPECT_NE(firstLine(secondOutput).find(versionLine), std::string::npos);

  const auto otherHold = holdFile("other");
  // Only the lock name differs in kind from the refused start, so the answer to the ping shows
  // that the name alone decides.
  auto other = start("other", secondPort, lockName("-other"), {{"KALVO_TEST_HOLD_STARTUP", otherHold.string()}});
  EXPECT_EQ(kalvo::test::waitForHttp(secondPort, "/pryden/v1/status/ping", 30s).status, 200) << other->output();

  // Both holds are released before the loop waits, so the two engines start side by side.
  std::filesystem::remove(hold);
  std::filesystem::remove(otherHold);
  for (auto* program : {first.get(), other.get()}) {
    ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();
  }
  (void)kalvo::test::httpGet(port, "/pryden/v1/status/closeRenderer", 5s);
  (void)kalvo::test::httpGet(secondPort, "/pryden/v1/status/closeRenderer", 5s);
  // Comparing with an optional also covers the timeout: an empty result is not equal to 0.
  EXPECT_EQ(first->waitForExit(60s), std::optional<int>(0));
  EXPECT_EQ(other->waitForExit(60s), std::optional<int>(0));
}

TEST_F(KalvoProgramTest, AnEngineFailureTearsDownCleanlyWithItsOwnExitCode) {
  const int port = kalvo::test::unusedLoopbackPort();
  // No X server answers on this display: the window cannot be opened.
  auto program = start("failing", port, lockName(), {{"DISPLAY", ":64999"}});
  const auto exitCode = program->waitForExit(60s);
  ASSERT_TRUE(exitCode.has_value()) << program->output();
  // The code 3 keeps an engine failure apart from the 2 of a refused start.
  EXPECT_EQ(*exitCode, 3) << program->output();
  const std::string output = program->output();
  EXPECT_NE(output.find("Engine initialization failed"), std::string::npos) << output;
  EXPECT_TRUE(std::regex_search(output, std::regex("Kalvo App Ends - [0-9]+\n"))) << output;
  // Looks for the beginning of a signal name such as SIGSEGV anywhere in the output.
  EXPECT_EQ(output.find("SIG"), std::string::npos) << "no crash on the way down";
  EXPECT_TRUE(isStoredByTheProgram()) << "settings are stored after a failed run too";
  // Status 0 stands for no HTTP answer at all, as opposed to an error status from a server.
  EXPECT_EQ(kalvo::test::httpGet(port, "/pryden/v1/status/ping", 1s).status, 0) << "the listener was torn down";
}

TEST_F(KalvoProgramTest, HelpPrintsEveryOptionAndExitsWithoutLockLogOrWindow) {
  // The lock name is held by this test, as a running instance would hold it, and no X server
  // answers on the display: a start that got as far as either would end with 2 or 3.
  const std::string lock = lockName("-held");
  // Lives until the end of the test, so the lock is also held during the last start, which must be
  // refused.
  quillo::platform::NamedLock held;
  {
    // The lock is acquired with the runtime folder of the child programs, so that both sides mean
    // the same lock. The variable is needed only for this call.
    ScopedVariable runtimeFolder("XDG_RUNTIME_DIR", runtime().string());
    ASSERT_EQ(held.tryAcquire(lock), quillo::platform::LockResult::Acquired) << held.lastError();
  }
  const ProgramProcess::Environment noDisplay = {{"DISPLAY", ":64999"}};
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    // The help word stands between other options, so it must be found anywhere in the list and win
    // over the lock name and the port around it.
    auto program = startWith(std::string("help") + help, {"-appmutex", lock, help, "-port", "5000"}, noDisplay);
    const auto exitCode = program->waitForExit(30s);
    ASSERT_TRUE(exitCode.has_value()) << program->output();
    EXPECT_EQ(*exitCode, 0) << program->output();
    // The whole output is compared, not searched: a single log line before or after the usage
    // fails the test.
    EXPECT_EQ(program->output(), pryden::usageText()) << "the usage alone, nothing logged";
    EXPECT_FALSE(std::filesystem::exists(temporary() / "Kalvo")) << "no log folder, no log file";
  }
  // CommandLineTest checks that the usage names every option with its default.

  // Without the help word the same start meets the lock.
  auto refused = startWith("refused", {"-appmutex", lock}, noDisplay);
  // This is the counter-check: code 2 proves that the held lock really stood in the way of the
  // help runs above.
  EXPECT_EQ(refused->waitForExit(30s), std::optional<int>(2)) << refused->output();
}

TEST_F(KalvoProgramTest, TheSceneOptionShowsTheUsersOwnFolderWithTheSplashSceneStillAtHand) {
  // A scene folder of the user's, outside the program's data folder.
  const auto folder = scratch.path() / "my scenes" / "anchor";
  // Only the parent is created here; the recursive copy makes the folder "anchor" itself. The
  // blank in "my scenes" checks that the path arrives as one argument.
  std::filesystem::create_directories(folder.parent_path());
  // KALVO_TEST_DATA has to be set, because a path cannot be built from the null pointer that
  // getenv returns otherwise.
  std::filesystem::copy(std::filesystem::path(std::getenv("KALVO_TEST_DATA")) / "data/scenes/anchor", folder,
                        std::filesystem::copy_options::recursive);
  const int port = kalvo::test::unusedLoopbackPort();
  const auto hold = holdFile("own");
  auto program =
      start("own", port, lockName(), {{"KALVO_TEST_HOLD_STARTUP", hold.string()}}, {"-scene", folder.string(), "x"});
  const auto scenes = kalvo::test::waitForHttp(port, "/pryden/v1/scenes", 30s);
  ASSERT_EQ(scenes.status, 200) << program->output();
  // The copied folder is listed under commandLineSceneUuid and the splash scene under its own id,
  // so both can be loaded at once and told apart.
  EXPECT_NE(scenes.body.find(pryden::commandLineSceneUuid), std::string::npos) << scenes.body;
  EXPECT_NE(scenes.body.find(splashId), std::string::npos) << "the key I shows it again: " << scenes.body;
  std::filesystem::remove(hold);
  ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();
  (void)kalvo::test::httpGet(port, "/pryden/v1/status/closeRenderer", 5s);
  ASSERT_EQ(program->waitForExit(60s), std::optional<int>(0)) << program->output();

  const std::string output = program->output();
  EXPECT_NE(output.find("Showing the scene folder " + folder.string() + " as scene " +
                        pryden::commandLineSceneUuid),
            std::string::npos)
      << output;
  // The "x" behind the folder is neither an option nor a value. It is reported, and the run goes
  // on to a normal exit.
  EXPECT_NE(output.find(R"([CommandLine] ignored "x")"), std::string::npos) << output;
  const auto firstUpdate = output.find("-- Scene: [");
  ASSERT_NE(firstUpdate, std::string::npos) << output;
  const std::string line = output.substr(firstUpdate, output.find('\n', firstUpdate) - firstUpdate);
  EXPECT_NE(line.find(pryden::commandLineSceneUuid), std::string::npos) << line;
  // Searches the whole output, so the splash scene must not be shown later in the run either.
  EXPECT_EQ(output.find(std::string("-- Scene: [ eevee_anchor : ") + splashId), std::string::npos)
      << "the splash scene is loaded but not shown";
}

TEST_F(KalvoProgramTest, AFolderThatDoesNotLoadFallsBackToTheSplashScene) {
  const int port = kalvo::test::unusedLoopbackPort();
  const auto missing = scratch.path() / "no such scene";
  // The folder is never created. No hold file is passed, since nothing has to be observed before
  // the engine starts.
  auto program = start("fallback", port, lockName(), {}, {"-scene", missing.string()});
  ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();
  (void)kalvo::test::httpGet(port, "/pryden/v1/status/closeRenderer", 5s);
  // A scene folder that cannot be loaded is not a failed run: the exit code stays 0.
  ASSERT_EQ(program->waitForExit(60s), std::optional<int>(0)) << program->output();
  const std::string output = program->output();
  EXPECT_NE(output.find("[JsonSceneLoader] Could not load scene " + missing.string() + ": not a directory"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("could not be loaded (the log says why); showing the splash scene"), std::string::npos);
  const auto firstUpdate = output.find("-- Scene: [");
  ASSERT_NE(firstUpdate, std::string::npos) << output;
  // Looks at 120 characters from the start of the first scene line; substr takes fewer if the
  // output ends earlier.
  EXPECT_NE(output.substr(firstUpdate, 120).find(splashId), std::string::npos) << output;
}

}  // namespace
