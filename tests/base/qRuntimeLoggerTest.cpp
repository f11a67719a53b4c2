/*
 * Drives the trace logger through its states: idle, requested, recording, and back to idle by
 * collection, cancel, frame limit or failure. A request only marks the wish; the next frame start
 * begins the recording, and a collector of the matching kind ends it and empties the timeline.
 * Results are observed through the profiler's PERF-TRACE entries, the files in the temporary
 * folder, output streams and captured log lines. The order of request, frame start and collection
 * matters in nearly every test.
 */
#include "base/data/qRuntimeLogger.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "base/data/JsonObjectFormatSummary.h"
#include "base/data/Text.h"
#include "detail/qRuntimeLoggerFixture.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::data::Profiler;
using quillo::data::ProfilerEntryList;
using quillo::logging::Level;

using qRuntimeLoggerTest = test::qRuntimeLoggerFixture;
using test::engineFile;

TEST_F(qRuntimeLoggerTest, IdleLoggerRecordsNothing) {
  kalvo::test::LogCapture capture;
  // A logger that was given no name falls back to the process id; the fixture's own logger has
  // one, so a fresh object is needed.
  EXPECT_EQ(qRuntimeLogger(m_profiler).getProcessName(), std::to_string(getpid()));
  EXPECT_FALSE(m_logger.isTracing());
  EXPECT_FALSE(m_logger.isRequested());
  m_logger.startFrame(true);
  EXPECT_FALSE(m_logger.isTracing());
  EXPECT_EQ(m_logger.beginTrace("Update"), nullptr);
  // The holder itself exists even when idle and only its scope is null, so it can be used without
  // a check for null.
  EXPECT_EQ(m_logger.createScopedTraceEvent("Update")->scope(), nullptr);
  // Null is what beginTrace returns when idle, so begin and end can be paired without a test in
  // between.
  m_logger.endTrace(nullptr);
  // The wrapped function runs and its result is passed on even when nothing is recorded.
  EXPECT_EQ(m_logger.traceCall("Update", [] { return 7; }), 7);
  EXPECT_TRUE(recordedNames().empty());
  EXPECT_FALSE(m_logger.collectTraceStatistics([](const ProfilerEntryList&, std::int64_t) { FAIL(); }));
  std::ostringstream out;
  EXPECT_FALSE(m_logger.collectTraceStatistics(qRuntimeLogger::renderTrace, out));
  EXPECT_TRUE(out.str().empty());
  EXPECT_FALSE(m_logger.collectTraceStatistics(engineFile, qRuntimeLogger::frameTrace));
  // Refused collections must not leave folders behind.
  EXPECT_FALSE(std::filesystem::exists(traceFolder()));
  EXPECT_FALSE(capture.contains("qRuntimeLogger")) << capture.text();
}

TEST_F(qRuntimeLoggerTest, StateFollowsRequestFrameStartAndCollection) {
  kalvo::test::LogCapture capture;
  m_logger.requestTrace(qRuntimeLogger::frameTrace);
  EXPECT_TRUE(m_logger.isRequested());
  EXPECT_FALSE(m_logger.isTracing());
  // A pending request is not yet a recording, so work before the frame start stays out of the
  // trace.
  EXPECT_EQ(m_logger.beginTrace("too early"), nullptr);

  m_logger.startFrame(true);
  EXPECT_FALSE(m_logger.isRequested());
  EXPECT_TRUE(m_logger.isTracing());
  EXPECT_TRUE(capture.contains(Level::Debug, "qRuntimeLogger [StartFrame]"));

  m_logger.requestTrace(qRuntimeLogger::renderTrace);  // ignored while recording
  EXPECT_FALSE(m_logger.isRequested());
  EXPECT_EQ(m_logger.getRequestedKind(), qRuntimeLogger::frameTrace);

  auto scope = m_logger.beginTrace("Update", "", "");
  ASSERT_NE(scope, nullptr);
  // Destroying the scope ends the entry, an alternative to passing it to endTrace.
  scope.reset();
  std::int64_t seenFrameStart = 0;
  std::vector<std::string> seen;
  EXPECT_TRUE(m_logger.collectTraceStatistics([&](const ProfilerEntryList& entries, std::int64_t frameStart) {
    for (const auto& entry : entries) seen.push_back(entry->name);
    seenFrameStart = frameStart;
  }));
  EXPECT_EQ(seen, std::vector<std::string>{"Update"});
  EXPECT_GT(seenFrameStart, 0);
  EXPECT_FALSE(m_logger.isTracing());
  // Collection hands the entries to the callback and then removes them, leaving nothing for the
  // next recording.
  EXPECT_TRUE(recordedNames().empty());
  EXPECT_TRUE(capture.contains(Level::Debug, "qRuntimeLogger [EndFrame]"));
}

TEST_F(qRuntimeLoggerTest, FrameTraceWritesOneFileWithTheFirstFrameOnly) {
  kalvo::test::LogCapture capture;
  m_logger.setThreadName("render-thread");
  m_logger.requestTrace(qRuntimeLogger::frameTrace);
  runFrame("first");
  // The first call already collected the trace, so this frame runs with the logger idle and must
  // leave no mark in the file.
  runFrame("second");

  const auto files = traceFiles();
  ASSERT_EQ(files.size(), 1u);
  const auto name = files[0].filename().string();
  // The logger puts a varying part between the stem and the extension of the requested name, so
  // only both ends are compared.
  EXPECT_TRUE(name.starts_with("kalvo_standalone_performance_") && name.ends_with(".json")) << name;
  const auto text = quillo::data::readTextFile(files[0].string());
  EXPECT_NE(text.find(R"("name":"first")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("name":"Render")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("pid":"Kalvo Standalone","tid":"render-thread")"), std::string::npos) << text;
  EXPECT_EQ(text.find("second"), std::string::npos) << text;
  EXPECT_TRUE(recordedNames().empty());
  EXPECT_TRUE(capture.contains(Level::Debug, "qRuntimeLogger [Stats Logged] file: " + files[0].string()))
      << capture.text();

  // Only the user can reach the folders and the file.
  struct stat info {};
  // lstat does not follow a symbolic link, so the mode read is that of the entry itself.
  for (const auto& folder : {m_folder / "Kalvo", traceFolder()}) {
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    // The mask removes the file type bits and leaves the nine permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
  ASSERT_EQ(stat(files[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(qRuntimeLoggerTest, TwoFrameTracesGiveTwoFiles) {
  m_logger.requestTrace(qRuntimeLogger::frameTrace);
  runFrame("one");
  // Puts at least 3 ms between the two traces; the test makes no statement about names made closer
  // together.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  m_logger.requestTrace(qRuntimeLogger::frameTrace);
  runFrame("two");
  const auto files = traceFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(files[0], files[1]);
}

TEST_F(qRuntimeLoggerTest, LaterRequestBeforeTheFrameStartChoosesTheKind) {
  m_logger.requestTrace(qRuntimeLogger::frameTrace);
  m_logger.requestTrace(qRuntimeLogger::renderTrace);
  EXPECT_EQ(m_logger.getRequestedKind(), qRuntimeLogger::renderTrace);

  // The engine's end-of-frame collection leaves a render trace alone, which keeps recording.
  runFrame("frame 1");
  EXPECT_TRUE(m_logger.isTracing());
  EXPECT_TRUE(traceFiles().empty());
  runFrame("frame 2");
  // Two entries per frame in the order they began, which shows that the refused collection in
  // runFrame removed nothing.
  EXPECT_EQ(recordedNames(), (std::vector<std::string>{"frame 1", "Render", "frame 2", "Render"}));

  std::ostringstream wrongKind;
  // Asking for the wrong kind writes nothing and leaves the recording intact, so the matching call
  // below still succeeds.
  EXPECT_FALSE(m_logger.collectTraceStatistics(qRuntimeLogger::frameTrace, wrongKind));
  EXPECT_TRUE(wrongKind.str().empty());

  kalvo::test::LogCapture capture;
  std::ostringstream out;
  EXPECT_TRUE(m_logger.collectTraceStatistics(qRuntimeLogger::renderTrace, out));
  EXPECT_FALSE(m_logger.isTracing());
  EXPECT_NE(out.str().find(R"("name":"frame 2")"), std::string::npos) << out.str();
  EXPECT_TRUE(capture.contains(Level::Debug, "qRuntimeLogger [Stats Logged]"));
}

TEST_F(qRuntimeLoggerTest, StreamCollectionWritesTheExactTrace) {
  m_logger.requestTrace(qRuntimeLogger::renderTrace);
  m_logger.startFrame(true);
  {
    auto scope = m_logger.beginTrace("Render", "GPU", "");
    // Times go in as nanoseconds and come out as microseconds: 5000000000 becomes ts 5000000, and
    // the difference of 2500000 becomes dur 2500. The ms argument shows those 2.5 ms as the whole
    // number 2. Ending the scope afterwards does not overwrite the end time set here.
    scope->setTimes(5000000000, 5002500000);
    // The empty first argument keeps the logger's process name, which appears as pid in the
    // expected text.
    scope->setThread(std::nullopt, "render-thread");
  }
  std::ostringstream out;
  ASSERT_TRUE(m_logger.collectTraceStatistics(qRuntimeLogger::renderTrace, out));
  EXPECT_EQ(out.str(),
            R"({"traceEvents":[{"args":{"ms":2},"cat":"GPU","dur":2500,"name":"Render","ph":"X","pid":"Kalvo Standalone","tid":"render-thread","ts":5000000}]})");
}

TEST_F(qRuntimeLoggerTest, FrameStartClearsLeftoversOnlyWhenAsked) {
  auto& perfTrace = m_profiler.getTimelineLogger("PERF-TRACE");
  auto leftover = perfTrace.beginEntry("leftover");
  m_logger.requestTrace(qRuntimeLogger::renderTrace);
  m_logger.startFrame(false);
  // With false the frame start keeps entries that were in the timeline before the recording began.
  EXPECT_EQ(recordedNames(), std::vector<std::string>{"leftover"});
  EXPECT_TRUE(m_logger.cancelTrace(qRuntimeLogger::renderTrace));
  // A cancel of a running recording is carried out at a frame start. Until then the logger is
  // still tracing, and a request made while it records is ignored.
  m_logger.startFrame(false);

  static_cast<void>(perfTrace.beginEntry("leftover"));
  m_logger.requestTrace(qRuntimeLogger::renderTrace);
  m_logger.startFrame(true);
  EXPECT_TRUE(recordedNames().empty());
}

TEST_F(qRuntimeLoggerTest, UncollectedRenderTraceIsDroppedAfterTheFrameLimit) {
  kalvo::test::LogCapture capture;
  m_logger.setMaxTraceFrames(3);
  m_logger.requestTrace(qRuntimeLogger::renderTrace);
  // runFrame collects frame traces only, so this render trace stays uncollected and uses up its
  // three frames.
  for (int frame = 1; frame <= 3; ++frame) {
    runFrame("frame " + std::to_string(frame));
    EXPECT_TRUE(m_logger.isTracing()) << frame;
  }
  EXPECT_EQ(recordedNames().size(), 6u);

  // The fourth frame start exceeds the limit of 3: it drops the six entries, two from each frame,
  // and returns the logger to idle instead of recording on.
  m_logger.startFrame(true);
  EXPECT_FALSE(m_logger.isTracing());
  EXPECT_TRUE(recordedNames().empty());
  EXPECT_TRUE(capture.contains(Level::Warning,
                               "[qRuntimeLogger] Dropped a trace of kind 1 that was not collected within 3 frames"))
      << capture.text();
  std::ostringstream out;
  EXPECT_FALSE(m_logger.collectTraceStatistics(qRuntimeLogger::renderTrace, out));

  // Requests are heard again.
  m_logger.requestTrace(qRuntimeLogger::frameTrace);
  runFrame("after");
  EXPECT_EQ(traceFiles().size(), 1u);
}

TEST_F(qRuntimeLoggerTest, SharedTraceEventEndsWithItsLastHolder) {
  m_logger.requestTrace(qRuntimeLogger::renderTrace);
  m_logger.startFrame(true);
  auto first = m_logger.createScopedTraceEvent("upload", "GPU", "texture");
  auto second = first;
  // Taken before the holders go, so that the entry can still be examined after the scope is gone.
  const auto entry = first->scope()->entry();
  first.reset();
  // One copy is still held, so the event goes on; it ends only with the reset of the second.
  EXPECT_FALSE(entry->hasEnded());
  second.reset();
  EXPECT_TRUE(entry->hasEnded());
  EXPECT_EQ(entry->remark, "texture");
}

TEST_F(qRuntimeLoggerTest, TraceIsDroppedWhenItsFolderCannotBeMade) {
  kalvo::test::LogCapture capture;
  // A file where the program's data folder should be.
  std::ofstream(m_folder / "Kalvo") << "in the way";
  m_logger.requestTrace(qRuntimeLogger::frameTrace);
  m_logger.startFrame(true);
  static_cast<void>(m_logger.beginTrace("Update"));
  // The failed collection still ends the recording and discards its entries, so a bad folder
  // cannot keep the logger tracing.
  EXPECT_FALSE(m_logger.collectTraceStatistics(engineFile, qRuntimeLogger::frameTrace));
  EXPECT_FALSE(m_logger.isTracing());
  EXPECT_TRUE(recordedNames().empty());
  EXPECT_TRUE(capture.contains(Level::Warning, "[qRuntimeLogger] Could not create the trace folder: ")) << capture.text();
  EXPECT_TRUE(capture.contains(Level::Warning, "[qRuntimeLogger] Dropped the trace")) << capture.text();
  // An empty path is how this call reports that the folder could not be made.
  EXPECT_EQ(m_logger.makeTraceFilePath(engineFile), "");
}

TEST_F(qRuntimeLoggerTest, MissingTemporaryFolderIsMadeWithItsParents) {
  const auto temporary = m_folder / "not" / "yet";
  // The logger already exists at this point, so the test passes only if the variable is read when
  // a path is made. The last argument replaces the value already set.
  setenv("TMPDIR", temporary.c_str(), 1);
  const auto path = m_logger.makeTraceFilePath("frame");
  EXPECT_EQ(std::filesystem::path(path).parent_path(), temporary / "Kalvo" / "perf-trace");
  EXPECT_TRUE(std::filesystem::is_directory(temporary / "Kalvo" / "perf-trace"));
}

TEST_F(qRuntimeLoggerTest, TraceFolderWithWideAccessIsNarrowed) {
  std::filesystem::create_directories(traceFolder());
  // Unlike the mode given at creation, chmod is not reduced by the umask, so the folder really
  // starts with access for everyone.
  chmod(traceFolder().c_str(), 0777);
  // Asking for a path is enough to narrow an existing folder; no trace has to be recorded.
  const auto path = m_logger.makeTraceFilePath("frame");
  EXPECT_EQ(std::filesystem::path(path).parent_path(), traceFolder());
  struct stat info {};
  ASSERT_EQ(stat(traceFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(qRuntimeLoggerTest, InstanceIsOneObject) {
  EXPECT_EQ(&qRuntimeLogger::getInstance(), &qRuntimeLogger::getInstance());
}

}  // namespace
}  // namespace pryden::shared
