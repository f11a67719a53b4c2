/*
 * Checks the path of a log record from the LOG macros through the worker to its sinks, and how
 * fatal records, failed checks and fatal signals end the process. Ordinary tests collect records
 * with a capture object or a file sink. The ending paths run in child processes, judged by what
 * they write to standard error and how they die. Worker level, sinks and fatal handler outlive a
 * single statement, so tests that change them set them back.
 */
#include "logging/LogWorker.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "logging/FileSink.h"
#include "logging/Log.h"
#include "support/LogCapture.h"

namespace quillo::logging {
namespace {

using kalvo::test::LogCapture;

TEST(LogWorkerTest, RecordsCarryLevelSourceAndFunction) {
  LogCapture capture;
  // The LOG statement has to stay on the line directly below this one, or the expected number is
  // wrong.
  const int line = __LINE__ + 1;
  LOG(WARNING) << "[Test] value " << 42;
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].level, Level::Warning);
  EXPECT_EQ(messages[0].text, "[Test] value 42");
  EXPECT_EQ(messages[0].file, "LogWorkerTest.cpp");
  EXPECT_EQ(messages[0].line, line);
  // The expected name contains the class that GoogleTest builds from the suite and test names, so
  // renaming this test means changing this string. {anonymous} is how GCC spells an unnamed
  // namespace.
  EXPECT_EQ(messages[0].function, "quillo::logging::{anonymous}::LogWorkerTest_RecordsCarryLevelSourceAndFunction_Test::TestBody");
}

TEST(LogWorkerTest, QualifiedFunctionNames) {
  const struct {
    const char* signature;
    const char* name;
  } cases[] = {
      {"static void quillo::cg::MeshGeometryUtils::calculateTangents(const std::vector<glm::vec<3, float> >&, int)",
       "quillo::cg::MeshGeometryUtils::calculateTangents"},
      {"bool quillo::imageio::OpenImageLoader::loadImage(const std::string&, quillo::cg::Image&, int, bool)",
       "quillo::imageio::OpenImageLoader::loadImage"},
      {"std::map<int, std::basic_string<char> > a::b::make(int) const", "a::b::make"},
      {"void a::Box<T>::resize(std::size_t) [with T = int; std::size_t = long unsigned int]", "a::Box<T>::resize"},
      {"bool a::Less::operator()(int, int) const", "a::Less::operator()"},
      {"a::Text::operator bool() const", "a::Text::operator bool"},
      {"a::f()::<lambda(int)>", "a::f"},
      {"main", "main"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signature);
    EXPECT_EQ(qualifiedFunctionName(c.signature), c.name);
  }
}

TEST(LogWorkerTest, LevelNames) {
  const struct {
    Level level;
    const char* name;
  } cases[] = {{Level::Debug, "DEBUG"}, {Level::Info, "INFO"}, {Level::Warning, "WARNING"}, {Level::Fatal, "FATAL"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(levelName(c.level), c.name);
  }
}

TEST(LogWorkerTest, LevelFilterDropsLowerLevels) {
  LogCapture capture;
  auto& worker = LogWorker::start();
  worker.setLevel(Level::Warning);
  LOG(DEBUG) << "hidden debug";
  LOG(INFO) << "hidden info";
  LOG(WARNING) << "shown warning";
  // Lowering the level again lets the next record through, but must not bring back those already
  // filtered out.
  worker.setLevel(Level::Debug);
  LOG(DEBUG) << "shown debug";
  EXPECT_FALSE(capture.contains("hidden"));
  EXPECT_TRUE(capture.contains(Level::Warning, "shown warning"));
  EXPECT_TRUE(capture.contains(Level::Debug, "shown debug"));
}

TEST(LogWorkerTest, LogIfLogsOnlyWhenTrue) {
  LogCapture capture;
  LOG_IF(INFO, 1 + 1 == 3) << "never";
  LOG_IF(INFO, 1 + 1 == 2) << "always";
  EXPECT_FALSE(capture.contains("never"));
  EXPECT_TRUE(capture.contains("always"));
}

TEST(LogWorkerTest, FileSinkWritesFormattedLines) {
  // The process id keeps test programs running at the same time out of each other's folders.
  const auto folder = std::filesystem::temp_directory_path() / ("kalvo-log-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  auto sink = std::make_shared<FileSink>("KalvoTest", folder);
  ASSERT_TRUE(sink->isOpen());
  EXPECT_EQ(sink->path().parent_path(), folder);
  EXPECT_TRUE(sink->path().filename().string().starts_with("KalvoTest."));
  EXPECT_EQ(sink->path().extension(), ".log");

  auto& worker = LogWorker::start();
  worker.addSink(sink);
  LOG(INFO) << "[File] first";
  LOG(WARNING) << "[File] second";
  // The file is read right after this without a flush, so removing the sink has to leave the
  // queued records written.
  worker.removeSink(sink);

  std::ifstream file(sink->path());
  std::stringstream content;
  content << file.rdbuf();
  const std::string text = content.str();
  EXPECT_NE(text.find(" INFO [LogWorkerTest.cpp:"), std::string::npos) << text;
  EXPECT_NE(text.find("TestBody] [File] first\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" WARNING [LogWorkerTest.cpp:"), std::string::npos) << text;
  std::filesystem::remove_all(folder);
}

TEST(LogWorkerTest, FatalRunsTheFatalHandlerAfterFlushing) {
  LogCapture capture;
  std::string seen;
  // With a handler set, a FATAL record calls it instead of ending the program, so the test carries
  // on after LOG.
  setFatalHandler([&](const LogMessage& message) { seen = message.text; });
  LOG(FATAL) << "[Test] broken";
  // The handler refers to a local variable, so it has to go before the test returns. The death
  // tests also need the default ending back.
  setFatalHandler({});
  EXPECT_EQ(seen, "[Test] broken");
  EXPECT_TRUE(capture.contains(Level::Fatal, "[Test] broken"));
}

TEST(LogWorkerDeathTest, FatalEndsTheProgram) {
  // The threadsafe style runs the test program afresh for the child. A plain fork would copy only
  // the calling thread, leaving the child without a running log worker.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH({ LOG(FATAL) << "[Test] fatal record"; }, "\\[Test\\] fatal record");
}

TEST(LogWorkerDeathTest, FailedCheckEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int value = 3;
  EXPECT_DEATH({ CHECK(value == 4) << "value was " << value; }, "CHECK failed: value == 4 value was 3");
}

// A sink that echoes FATAL records to standard error, where the death tests see them, and that can
// fault or block on the worker thread (inside the worker's sink lock) on a record "[Test] trap".
class TrapSink : public ILogSink {
public:
  enum class Trap { None, Fault, Block };
  explicit TrapSink(Trap trap) : m_trap(trap) {}

  void receive(const LogMessage& message) override {
    if (message.level == Level::Fatal) {
      // The prefix tells the sink's copy of a record apart from the report that the signal
      // handling writes itself.
      std::fprintf(stderr, "sink got: %s\n", message.text.c_str());
    }
    if (message.text != "[Test] trap") {
      return;
    }
    if (m_trap == Trap::Fault) {
      std::raise(SIGSEGV);
    } else if (m_trap == Trap::Block) {
      // Announces that the worker is inside the sink before it blocks. A promise can be set only
      // once, so this sink takes a single trap record in Block mode.
      m_entered.set_value();
      // The temporary promise lives until the end of this statement and is never fulfilled, so the
      // wait never ends.
      std::promise<void>().get_future().wait();
    }
  }
  void flush() override {}

  // May be called once per sink, since a promise hands out its future only once.
  std::future<void> entered() { return m_entered.get_future(); }

private:
  Trap m_trap;
  std::promise<void> m_entered;
};

// A fatal signal ends the process with its report on standard error, wherever it is raised: when
// the log can still be flushed the record reaches the sinks as well; when the fault is on the
// worker or the worker is stuck, the bounded wait for the flush still lets the process end.
TEST(LogWorkerDeathTest, FatalSignalEndsTheProcessWithItsReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    TrapSink::Trap trap;
    const char* expected;
  } cases[] = {
      {"on a thread outside the log", TrapSink::Trap::None,
       "FATAL Received fatal signal SIGSEGV\\(11\\).*sink got: Received fatal signal SIGSEGV\\(11\\)"},
      {"on the worker, inside a sink", TrapSink::Trap::Fault, "FATAL Received fatal signal SIGSEGV\\(11\\)"},
      {"while the worker is stuck inside a sink", TrapSink::Trap::Block, "FATAL Received fatal signal SIGSEGV\\(11\\)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    // The child has to die of SIGSEGV itself; a normal exit with an error code would not pass. In
    // the Fault case the signal is raised on the worker, and the flush at the end keeps the main
    // thread there meanwhile.
    EXPECT_EXIT(
        {
          // A hang ends in SIGALRM, which fails the test instead of stalling it.
          ::alarm(30);
          auto& worker = LogWorker::start();
          installFatalSignalHandlers();
          auto sink = std::make_shared<TrapSink>(c.trap);
          auto entered = sink->entered();
          worker.addSink(sink);
          if (c.trap == TrapSink::Trap::None) {
            // Raised on the main thread while the worker is free, so the record can still reach
            // the sink and both reports are expected.
            std::raise(SIGSEGV);
          }
          LOG(INFO) << "[Test] trap";
          if (c.trap == TrapSink::Trap::Block) {
            // Waits until the worker is really stuck; raised earlier, the signal could still find
            // it able to flush.
            entered.wait();
            std::raise(SIGSEGV);
          }
          worker.flush();
        },
        testing::KilledBySignal(SIGSEGV), c.expected);
    // Well below the 30 seconds of the alarm, so the process has to end through its own bounded
    // wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

}  // namespace
}  // namespace quillo::logging
