/*
 * Tests the crash handler from two sides. Failures that stop a start are provoked inside the test
 * process, where a captured log is the evidence. Real crashes happen in a child process, a probe
 * that takes a database folder and a mode on its command line; the tests then judge how the child
 * ended, what it wrote to standard error and which report files it left in the folder.
 */
#include "app/CrashHandler.h"

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

using kalvo::test::ChildResult;
using kalvo::test::LogCapture;
using kalvo::test::runChild;
using kalvo::test::ScratchFolder;
using quillo::logging::Level;

// Lists the reports directly inside the folder, in whatever order the directory yields them. The
// error_code overload turns a missing folder into an empty list instead of an exception, so a test
// may ask about a database that was never made.
std::vector<std::filesystem::path> reportsIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> reports;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // With position 0, rfind can match only at the very start, which makes this a prefix test.
    if (name.rfind(CrashHandler::reportPrefix, 0) == 0 && entry.path().extension() == ".txt") {
      reports.push_back(entry.path());
    }
  }
  return reports;
}

// These never reach the installation of the handler, so this process keeps its own.
TEST(CrashHandlerTest, DatabaseFolderThatCannotBeMadeIsReported) {
  ScratchFolder scratch;
  LogCapture log;
  // A plain file takes the place of the parent folder, so nothing can be created below it and
  // making file / "db" has to fail.
  const auto file = scratch.write("Kalvo", "a file where the folder should be");
  std::filesystem::create_directory(scratch.file("theirs"));
  // The link leads to a folder that exists, and the start is still expected to refuse it.
  std::filesystem::create_directory_symlink(scratch.file("theirs"), scratch.file("linked"));

  for (const auto& folder : {file / "db", scratch.file("linked")}) {
    SCOPED_TRACE(folder.string());
    log.clear();
    EXPECT_FALSE(startCrashHandler(folder, "v2021.01.03-7e3b91c20"));
    EXPECT_TRUE(log.contains(Level::Warning, "Could not initiate CrashReportDatabase at: " + folder.string()))
        << log.text();
    // A refused start must leave no trace in the static state: neither running nor remembering the
    // folder it failed on.
    EXPECT_FALSE(CrashHandler::isRunning());
    EXPECT_TRUE(CrashHandler::databaseFolder().empty());
  }
}

TEST(CrashHandlerTest, AnnotationsThatDoNotFitAreRefused) {
  ScratchFolder scratch;
  LogCapture log;
  // The build text is exactly annotationCapacity characters long. The test expects a refusal, not
  // a shortened annotation.
  EXPECT_FALSE(startCrashHandler(scratch.file("db"), std::string(CrashHandler::annotationCapacity, 'v')));
  EXPECT_TRUE(log.contains(Level::Warning, "Could not start crashpad handler!")) << log.text();
  EXPECT_FALSE(CrashHandler::isRunning());
  EXPECT_EQ(ScratchFolder::modeOf(scratch.file("db")), 0700u);  // the database itself was made
}

// Crashes run in a child because the signal ends the process that raises it. The database lies two
// levels below the scratch folder and the fixture creates neither level, so the probe's start has
// to make both.
class CrashHandlerProcessTest : public testing::Test {
protected:
  // Passes the database path first and the mode second. The log test needs a third argument and
  // therefore calls runChild itself.
  ChildResult runProbe(const std::string& mode) {
    return runChild(KALVO_CRASH_PROBE, {database().string(), mode}, m_scratch.path());
  }
  std::filesystem::path database() const { return m_scratch.file("Kalvo") / "db"; }

  ScratchFolder m_scratch;
};

TEST_F(CrashHandlerProcessTest, ACrashLeavesAReportWithTheBuildAnnotation) {
  const ChildResult child = runProbe("segv");
  ASSERT_TRUE(child.started);
  EXPECT_EQ(child.signal, SIGSEGV) << child.err;  // the default action still ends it

  const auto reports = reportsIn(database());
  // Must stop the test on failure, since front() on an empty list is undefined.
  ASSERT_EQ(reports.size(), 1u) << child.err;
  const std::string report = ScratchFolder::read(reports.front());
  EXPECT_NE(report.find("signal: SIGSEGV (11)\n"), std::string::npos) << report;
  // The probe faults on the null address, which the report pads to sixteen hex digits.
  EXPECT_NE(report.find("address: 0x0000000000000000\n"), std::string::npos) << report;
  EXPECT_NE(report.find("KV::build: v2021.01.03-7e3b91c20\n"), std::string::npos) << report;
  EXPECT_NE(report.find(std::string("executable: ") + KALVO_CRASH_PROBE + "\n"), std::string::npos) << report;
  const auto backtrace = report.find("backtrace:\n");
  ASSERT_NE(backtrace, std::string::npos) << report;
  // The search begins at the heading, so a "[0x" earlier in the report cannot satisfy it.
  EXPECT_NE(report.find("[0x", backtrace), std::string::npos) << report;
  // The modes are octal: the owner may read and write the report and enter both folders, while
  // group and others get nothing.
  EXPECT_EQ(ScratchFolder::modeOf(reports.front()), 0600u);
  EXPECT_EQ(ScratchFolder::modeOf(database()), 0700u);
  EXPECT_EQ(ScratchFolder::modeOf(database().parent_path()), 0700u);

  // One chain: our report first, then the log's report of the signal.
  const auto ours = child.err.find("Kalvo crashed (SIGSEGV); report written to " + reports.front().string());
  const auto logs = child.err.find("Received fatal signal SIGSEGV");
  ASSERT_NE(ours, std::string::npos) << child.err;
  ASSERT_NE(logs, std::string::npos) << child.err;
  // Both messages go to the child's standard error, so the smaller offset is the one written
  // earlier.
  EXPECT_LT(ours, logs) << child.err;
}

TEST_F(CrashHandlerProcessTest, TheLogStillRecordsAndFlushesTheSignalAfterTheReport) {
  const auto logFolder = m_scratch.file("log");
  std::filesystem::create_directory(logFolder);
  const ChildResult child = runChild(KALVO_CRASH_PROBE, {database().string(), "segv", logFolder.string()}, m_scratch.path());
  ASSERT_TRUE(child.started);
  EXPECT_EQ(child.signal, SIGSEGV) << child.err;
  EXPECT_EQ(reportsIn(database()).size(), 1u) << child.err;
  std::string logged;
  // The test does not rely on the log file's name and joins the contents of whatever the folder
  // holds.
  for (const auto& entry : std::filesystem::directory_iterator(logFolder)) {
    logged += ScratchFolder::read(entry.path());
  }
  // Text still in the process's own buffers is lost when the signal ends it, so finding the line
  // in the file shows that it was flushed before that.
  EXPECT_NE(logged.find("Received fatal signal SIGSEGV"), std::string::npos) << logged << child.err;
}

// Both end by abort(): a plain one through the signal, a failed CHECK through the log's fatal record.
TEST_F(CrashHandlerProcessTest, AbortsAreReportedToo) {
  struct Case {
    const char* mode;
    std::vector<std::string> inReport;
    const char* inError;  // what the log wrote to standard error
  };
  const Case cases[] = {
      {"abort", {}, "Received fatal signal SIGABRT"},
      {"check", {"cause: FATAL record at CrashProbe.cpp:", "CHECK failed: argc < 0 on purpose\n"}, "CHECK failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Without this the report of the "abort" round would still be there in the "check" round, and
    // the count would be 2 instead of 1.
    std::filesystem::remove_all(database());
    const ChildResult child = runProbe(c.mode);
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.signal, SIGABRT) << child.err;
    const auto reports = reportsIn(database());
    ASSERT_EQ(reports.size(), 1u) << child.err;
    const std::string report = ScratchFolder::read(reports.front());
    EXPECT_NE(report.find("signal: SIGABRT (6)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("KV::build: v2021.01.03-7e3b91c20\n"), std::string::npos) << report;
    for (const std::string& text : c.inReport) {
      EXPECT_NE(report.find(text), std::string::npos) << report;
    }
    EXPECT_NE(child.err.find(c.inError), std::string::npos) << child.err;
  }
}

// The refusal must be harmless: the probe logs the warning, ends by itself with code 0 and leaves
// no report, since nothing crashed.
TEST_F(CrashHandlerProcessTest, ASecondStartIsRefused) {
  const ChildResult child = runProbe("twice");
  ASSERT_TRUE(child.exited) << child.err;
  EXPECT_EQ(child.exitCode, 0) << child.err;
  EXPECT_NE(child.err.find("Could not start crashpad handler!"), std::string::npos) << child.err;
  EXPECT_TRUE(reportsIn(database()).empty());
}

}  // namespace
}  // namespace pryden
