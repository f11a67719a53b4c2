/*
 * Checks the plug-in's logging from set-up to shutdown: where the log file lands, which records
 * reach it and what the host console receives. Set-up returns the path of the log file, or an
 * empty path when none could be made, and logs a version line of its own, so the expected counts
 * are higher than the number of records a test writes. The tests that log directly flush the
 * worker before they read the file or the console. The last test goes through a loaded module
 * instead of calling the set-up itself.
 */
#include "plugin/core/PluginLogging.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "host/scenario/HostScenario.h"
#include "host/services/Console.h"
#include "host/services/LoggerRegistry.h"
#include "logging/Log.h"
#include "logging/LogWorker.h"
#include "support/LogCapture.h"
#include "support/ScopedVariable.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

namespace fs = std::filesystem;
using quillo::logging::LogWorker;

// The product's application-data folder lies in the temporary folder: each test points TMPDIR at a
// scratch folder of its own, and puts the worker and TMPDIR back at its end.
class PluginLoggingTest : public ::testing::Test {
protected:
  // The version line quotes this number. It differs from the SDK's 21200, so a mix-up of the two
  // would show.
  void SetUp() override { host.setHostVersion(21999); }
  // Runs before the members are destroyed, while the scratch folder and the host still exist. Some
  // tests have no worker left or never made one, so shutdown has to accept that state.
  void TearDown() override { shutdownKVC4DLogging(); }

  // A file that cannot be opened gives an empty list rather than an error, so check the size
  // before indexing.
  static std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  // Must stay above tmpdir, whose initializer takes this path; destruction runs in reverse, so
  // tmpdir ends first.
  kalvo::test::ScratchFolder scratch;
  kalvo::test::ScopedVariable tmpdir{"TMPDIR", scratch.path().string()};
  kvhost::HostScenario host;
};

TEST_F(PluginLoggingTest, TheVersionLineNamesTheSdkAndTheHost) {
  EXPECT_EQ(pluginVersionLine(21200, 21999),
            "KALVO 2021.1.3-7e3b91c20  (Cinema SDK Version: 21200, Cinema 4D Version: 21999) loaded.");
  // The prefix takes the major version alone, 21 rather than 21200.
  EXPECT_EQ(logFilePrefix(21), "KalvoC4DBridgeR21.g3log");
  EXPECT_EQ(logFilePrefix(16), "KalvoC4DBridgeR16.g3log");
}

TEST_F(PluginLoggingTest, TheLogFileIsMadeInTheApplicationDataFolderWithTheVersionLineFirst) {
  const fs::path file = initializeKVC4DLogging(21);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.parent_path(), scratch.path() / "Kalvo");
  // The two digit groups change with the time of the set-up, so the name is matched by pattern
  // instead of compared with a fixed text.
  EXPECT_TRUE(std::regex_match(file.filename().string(),
                               std::regex(R"(KalvoC4DBridgeR21\.g3log\.\d{8}-\d{6}\.log)")));
  LOG(INFO) << "[Test] a record after the set-up";
  // Records pass through the worker, so without the flush the last one might not be in the file
  // yet.
  LogWorker::instance()->flush();

  const auto lines = linesOf(file);
  // The version line from the set-up plus the one record logged above.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("INFO"), std::string::npos);
  EXPECT_NE(lines[0].find("KALVO 2021.1.3-7e3b91c20  (Cinema SDK Version: 21200, Cinema 4D Version: 21999) loaded."),
            std::string::npos);
  EXPECT_NE(lines[1].find("[Test] a record after the set-up"), std::string::npos);

  // The console sink forwards the same records to the host console.
  const auto console = kvhost::Console::lines();
  ASSERT_EQ(console.size(), 2u);
  // Searching backwards from position 0 can only match at the start, so this is a prefix check.
  // The level is padded to nine columns: INFO takes five spaces, WARNING two.
  EXPECT_EQ(console[1].utf8().rfind("INFO     ", 0), 0u);
  EXPECT_NE(console[1].utf8().find("[Test] a record after the set-up"), std::string::npos);

  // Called here as well as in TearDown so that the test can see that no worker is left.
  shutdownKVC4DLogging();
  EXPECT_EQ(LogWorker::instance(), nullptr);
}

TEST_F(PluginLoggingTest, ASecondSetUpReplacesTheWorkerAndKeepsTheHostConsole) {
  const fs::path first = initializeKVC4DLogging(21);
  // Good for the null check only: the next set-up replaces this worker, so the pointer must not be
  // followed after it.
  const LogWorker* firstWorker = LogWorker::instance();
  ASSERT_NE(firstWorker, nullptr);
  const fs::path second = initializeKVC4DLogging(21);
  ASSERT_NE(LogWorker::instance(), nullptr);
  LOG(WARNING) << "[Test] after the second set-up";
  LogWorker::instance()->flush();

  // The first worker was flushed and closed with its version line; the second writes on (into the
  // same file when both started within one second).
  if (second == first) {
    const auto lines = linesOf(first);
    // Two version lines and the warning: the second set-up appends to a file of the same name and
    // does not empty it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("loaded."), std::string::npos);
    EXPECT_NE(lines[1].find("loaded."), std::string::npos);
  } else {
    // With separate files the first holds its version line alone, and the second its version line
    // and the warning.
    ASSERT_EQ(linesOf(first).size(), 1u);
    EXPECT_NE(linesOf(first)[0].find("loaded."), std::string::npos);
    EXPECT_EQ(linesOf(second).size(), 2u);
  }
  EXPECT_NE(linesOf(second).back().find("[Test] after the second set-up"), std::string::npos);
  // One registration; the second sink adopted it, so the warning reached the host console.
  EXPECT_EQ(kvhost::LoggerRegistry::registered().size(), 1u);
  const auto writes = kvhost::LoggerRegistry::writes();
  ASSERT_FALSE(writes.empty());
  // The warning checked in the module test carries the same flags value.
  EXPECT_EQ(writes.back().flags, 2);
  EXPECT_NE(writes.back().text.utf8().find("[Test] after the second set-up"), std::string::npos);
}

TEST_F(PluginLoggingTest, WithoutALogFolderOneWarningGoesToTheConsoleAndLoggingGoesOn) {
  // A file where the application-data folder would be made.
  const fs::path blocked = scratch.write("not-a-folder", "x");
  setenv("TMPDIR", blocked.c_str(), 1);
  // The empty path means that there is no file; the worker still runs, as the next records show.
  EXPECT_TRUE(initializeKVC4DLogging(21).empty());
  LOG(INFO) << "[Test] still logged";
  LogWorker::instance()->flush();

  const auto console = kvhost::Console::lines();
  // In order: the warning about the folder, the version line and the test's own record.
  ASSERT_EQ(console.size(), 3u);
  EXPECT_EQ(console[0].utf8().rfind("WARNING  pryden::initializeKVC4DLogging:", 0), 0u);
  EXPECT_NE(console[0].utf8().find("[Logging] no log file could be made in \"" + (blocked / "Kalvo").string() +
                                   "\": the log goes to the host console only"),
            std::string::npos);
  EXPECT_NE(console[1].utf8().find("loaded."), std::string::npos);
  EXPECT_NE(console[2].utf8().find("[Test] still logged"), std::string::npos);
}

// The plug-in's module keeps its own copy of the logging library: its records go to its own file
// and the host console, never to the host program's log.
TEST_F(PluginLoggingTest, AModuleLogsIntoItsOwnFileAndTheHostConsole) {
  // Listens to the program's copy of the logging library, so that the last two checks can show
  // that nothing from the module arrived there.
  kalvo::test::LogCapture programLog;
  // Nothing creates this folder or a "res" inside it, so each icon that the module preloads is
  // reported as not found.
  host.setPluginFolder(kvhost::Filename((scratch.path() / "plugin").string().c_str()));
  std::string error;
  ASSERT_TRUE(host.loadModule(CORE_TEST_MODULE, error)) << error;
  ASSERT_TRUE(host.startModule(error)) << error;
  // The module's end shuts its logging down, and the records are read only after that. A flush
  // from here would reach the program's worker, not the module's.
  host.endModule();

  std::vector<std::string> console;
  for (const auto& line : kvhost::Console::lines()) {
    console.push_back(line.utf8());
  }
  // One version line, five icon warnings, then the start and end records: 1 + 5 + 2 = 8.
  ASSERT_EQ(console.size(), 8u) << ::testing::PrintToString(console);
  EXPECT_EQ(console[0].rfind("INFO     pryden::initializeKVC4DLogging:", 0), 0u);
  EXPECT_NE(console[0].find("(Cinema SDK Version: 21200, Cinema 4D Version: 21999) loaded."), std::string::npos);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(console[i].rfind("WARNING  BitmapResource::get:", 0), 0u) << console[i];
    EXPECT_NE(console[i].find("Could not locate BitmapResource: " + (scratch.path() / "plugin/res").string()),
              std::string::npos);
  }
  EXPECT_NE(console[6].find("[Test] module started"), std::string::npos);
  EXPECT_NE(console[7].find("[Test] module ends"), std::string::npos);
  const auto writes = kvhost::LoggerRegistry::writes();
  ASSERT_EQ(writes.size(), 8u);
  // Index 1 is the first icon warning, right after the version line.
  EXPECT_EQ(writes[1].flags, 2);
  EXPECT_EQ(kvhost::LoggerRegistry::registered().size(), 1u);

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(scratch.path() / "Kalvo")) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u);
  const auto lines = linesOf(files[0]);
  // The file holds as many records as the console, since both sinks receive each one.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_NE(lines[0].find("loaded."), std::string::npos);
  EXPECT_NE(lines[7].find("[Test] module ends"), std::string::npos);

  EXPECT_FALSE(programLog.contains("loaded.")) << programLog.text();
  EXPECT_FALSE(programLog.contains("[Test] module")) << programLog.text();
}

}  // namespace
}  // namespace pryden
