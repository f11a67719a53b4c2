/*
 * Drives SpawnedProcess with a real probe program and checks the whole life of a child: start,
 * arguments, exit code, termination, release and reaping. Most tests go through startProbe, whose
 * first argument selects what the probe does, and then wait for the exit with a limit before they
 * read the code. The order matters, because an exit code exists only after the child has ended and
 * has been reaped. The last test calls SpawnedProcess::start directly, since it needs the error
 * text of launches that are refused.
 */
#include "platform/SpawnedProcess.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "detail/Probe.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace quillo::platform {
namespace {

using namespace std::chrono_literals;
using kalvo::test::platformProbe;
using kalvo::test::ScratchFolder;

// A failed start is recorded here together with its reason, but null is still returned, so callers
// assert on the pointer before they use it.
std::unique_ptr<SpawnedProcess> startProbe(std::vector<std::string> arguments, std::filesystem::path folder = {}) {
  std::string error;
  auto child = SpawnedProcess::start({platformProbe(), std::move(arguments), std::move(folder)}, error);
  EXPECT_NE(child, nullptr) << error;
  return child;
}

// A child that has ended and is not reaped yet shows as a zombie ('Z').
bool isZombie(std::uint32_t pid) {
  // The program name in this file stands in parentheses and may itself hold spaces or parentheses.
  // The search therefore takes the last ')', and the state letter is two characters after it: in
  // "12 (a) b) Z 1" that is the Z.
  const std::string stat = ScratchFolder::read("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// Each part must be ended by a NUL, and text after the last one is dropped. Two NULs in a row give
// an empty part, so "a\0\0b\0" becomes "a", "" and "b"; this is how an empty argument stays
// visible.
std::vector<std::string> splitAtNul(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  return parts;
}

TEST(SpawnedProcess, ArgumentsReachTheChildUnchangedInItsWorkingFolder) {
  ScratchFolder scratch;
  // The space in the name shows that the working folder is passed on as one piece too.
  const auto folder = scratch.path() / "work folder";
  std::filesystem::create_directory(folder);
  const auto file = scratch.file("args");
  const std::vector<std::string> passed = {
      "two words; touch injected",  // a shell would split this and run the second command
      "$(id) `id` *",
      "",
      "-",
      "ünïcode \"quoted\" 'single'",
  };
  // The probe uses the first two arguments itself, as its mode and output file, and writes back
  // only those that follow.
  std::vector<std::string> arguments = {"args", file.string()};
  arguments.insert(arguments.end(), passed.begin(), passed.end());
  const auto child = startProbe(arguments, folder);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(child->waitForExit(10s));
  EXPECT_EQ(child->exitCode(), 0);

  const auto seen = splitAtNul(ScratchFolder::read(file));
  // The extra entry is the working folder, which the probe writes before the arguments.
  ASSERT_EQ(seen.size(), passed.size() + 1);
  EXPECT_EQ(std::filesystem::path(seen[0]), folder);
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 1, seen.end()), passed);
  // A shell would have run the touch in the child's working folder, so that is where the file
  // would have appeared.
  EXPECT_FALSE(std::filesystem::exists(folder / "injected"));
}

TEST(SpawnedProcess, ReportsTheExitCodeOnceTheChildEnded) {
  // 255 is the highest code a process can report, as only the low 8 bits of the status reach the
  // parent.
  for (const int code : {0, 3, 255}) {
    SCOPED_TRACE(code);
    const auto child = startProbe({"exit", std::to_string(code)});
    ASSERT_NE(child, nullptr);
    EXPECT_GT(child->processId(), 0u);
    ASSERT_TRUE(child->waitForExit(10s));
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(child->exitCode(), code);
    EXPECT_EQ(child->exitCode(), code);  // reaped once, read again
  }
}

TEST(SpawnedProcess, TerminatesARunningChild) {
  const auto child = startProbe({"sleep"});
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->isRunning());
  EXPECT_EQ(child->exitCode(), std::nullopt);
  EXPECT_TRUE(child->terminate());
  ASSERT_TRUE(child->waitForExit(10s));
  // A child ended by a signal reports 128 plus the signal number, as shells do: SIGTERM is 15, so
  // this is 143.
  EXPECT_EQ(child->exitCode(), 128 + SIGTERM);
}

// An ended child is reaped, not signalled: the exit code stays its own, and a later process that
// got the same id could never be hit.
TEST(SpawnedProcess, DoesNotSignalAChildThatHasEnded) {
  const auto child = startProbe({"exit", "7"});
  ASSERT_NE(child, nullptr);
  // Ended but not yet reaped by anybody: terminate reaps it instead of signalling.
  for (int i = 0; i < 2000 && !isZombie(child->processId()); ++i) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(isZombie(child->processId()));
  EXPECT_FALSE(child->terminate());
  EXPECT_EQ(child->exitCode(), 7);
  // The second call meets a child that is already reaped, and the stored code must survive it.
  EXPECT_FALSE(child->terminate());
  EXPECT_EQ(child->exitCode(), 7);
}

TEST(SpawnedProcess, ReleasedChildKeepsRunningAndIsReapedOnceItEnds) {
  auto sleeper = startProbe({"sleep"});
  ASSERT_NE(sleeper, nullptr);
  // The pid is copied because the test still needs it after the object has been released and
  // destroyed.
  const auto pid = static_cast<pid_t>(sleeper->processId());
  sleeper->release();
  EXPECT_FALSE(sleeper->isRunning());
  EXPECT_FALSE(sleeper->terminate());
  EXPECT_EQ(sleeper->exitCode(), std::nullopt);
  // Signal 0 delivers nothing and only reports whether the process exists.
  EXPECT_EQ(kill(pid, 0), 0);  // still there
  sleeper.reset();

  ASSERT_EQ(kill(pid, SIGKILL), 0);
  // The next start reaps released children that have ended: no zombie is left behind.
  bool reaped = false;
  // The killed child may not have ended when the next start looks for it, so each round waits a
  // little and starts another short-lived probe.
  for (int i = 0; i < 200 && !reaped; ++i) {
    std::this_thread::sleep_for(5ms);
    const auto other = startProbe({"exit", "0"});
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->waitForExit(10s));
    // A negative result means that this process has no child of that pid any more; 0 would mean
    // that it is still running.
    reaped = waitpid(pid, nullptr, WNOHANG) < 0;
  }
  EXPECT_TRUE(reaped);
}

TEST(SpawnedProcess, RefusesWhatItMustNotStartBeforeAnythingStarts) {
  ScratchFolder scratch;
  // If this script ever ran it would leave "plain.ran" beside itself, which is checked after the
  // loop.
  const auto plain = scratch.write("plain", "#!/bin/sh\ntouch \"$0.ran\"\n");
  std::filesystem::permissions(plain, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Executable bits but no format the system runs: a shell would run it as a script.
  const auto script = scratch.write("noformat", "touch \"$0.ran\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::filesystem::create_directory(scratch.file("folder"));
  const auto link = scratch.file("link");
  std::filesystem::create_symlink(platformProbe(), link);
  struct Case {
    const char* name;
    ProcessLaunch launch;
    std::string reason;
  };
  // The length 6 in the last row counts "0", the NUL and "rest". As a C string the argument would
  // end at the NUL and the probe would get a valid "0".
  const Case cases[] = {
      {"empty", {{}, {}, {}}, "no program given"},
      {"relative", {"platformProbe", {"exit", "0"}, {}}, "platformProbe is not an absolute path"},
      {"relative with a folder", {"./bin/sh", {}, {}}, "./bin/sh is not an absolute path"},
      {"missing", {scratch.file("missing"), {}, {}}, scratch.file("missing").string() + ": No such file or directory"},
      {"folder", {scratch.file("folder"), {}, {}}, scratch.file("folder").string() + " is not a regular file"},
      {"not executable", {plain, {}, {}}, plain.string() + " is not executable"},
      {"no executable format", {script, {}, {}}, "cannot start " + script.string() + ": Exec format error"},
      {"working folder is a file", {platformProbe(), {"exit", "0"}, plain},
       "the working folder " + plain.string() + " is not a folder"},
      {"missing working folder", {platformProbe(), {"exit", "0"}, scratch.file("gone")},
       "the working folder " + scratch.file("gone").string() + " is not a folder"},
      {"argument with a NUL byte", {platformProbe(), {"exit", std::string("0\0rest", 6)}, {}},
       "an argument holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture log;
    std::string error;
    EXPECT_EQ(SpawnedProcess::start(c.launch, error), nullptr);
    // Only a part of the message is compared, since it may carry more detail, such as the system's
    // reason in parentheses.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, c.reason)) << log.text();
  }
  EXPECT_FALSE(std::filesystem::exists(scratch.file("plain.ran")));
  EXPECT_FALSE(std::filesystem::exists(scratch.file("noformat.ran")));

  // A link to an executable file is followed.
  std::string error;
  const auto child = SpawnedProcess::start({link, {"exit", "4"}, {}}, error);
  ASSERT_NE(child, nullptr) << error;
  ASSERT_TRUE(child->waitForExit(10s));
  EXPECT_EQ(child->exitCode(), 4);
}

}  // namespace
}  // namespace quillo::platform
