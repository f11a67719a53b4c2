#include "logging/LogWorker.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <thread>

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
  const int line = __LINE__ + 1;
  LOG(WARNING) << "[Test] value " << 42;
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].level, Level::Warning);
  EXPECT_EQ(messages[0].text, "[Test] value 42");
  EXPECT_EQ(messages[0].file, "LogWorkerTest.cpp");
  EXPECT_EQ(messages[0].line, line);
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

TEST(LogWorkerTest, KeepsOrderOfRecordsFromOneThreadAndLosesNoneFromMany) {
  LogCapture capture;
  constexpr int threads = 4;
  constexpr int perThread = 500;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t] {
      for (int i = 0; i < perThread; ++i) {
        LOG(INFO) << t << ":" << i;
      }
    });
  }
  for (auto& w : workers) {
    w.join();
  }
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), static_cast<std::size_t>(threads * perThread));
  std::vector<int> next(threads, 0);
  for (const auto& m : messages) {
    const auto colon = m.text.find(':');
    const int t = std::stoi(m.text.substr(0, colon));
    const int i = std::stoi(m.text.substr(colon + 1));
    EXPECT_EQ(i, next[t]) << "thread " << t;
    next[t] = i + 1;
  }
}

TEST(LogWorkerTest, FileSinkWritesFormattedLines) {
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
  setFatalHandler([&](const LogMessage& message) { seen = message.text; });
  LOG(FATAL) << "[Test] broken";
  setFatalHandler({});
  EXPECT_EQ(seen, "[Test] broken");
  EXPECT_TRUE(capture.contains(Level::Fatal, "[Test] broken"));
}

TEST(LogWorkerDeathTest, FatalEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH({ LOG(FATAL) << "[Test] fatal record"; }, "\\[Test\\] fatal record");
}

TEST(LogWorkerDeathTest, FailedCheckEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int value = 3;
  EXPECT_DEATH({ CHECK(value == 4) << "value was " << value; }, "CHECK failed: value == 4 value was 3");
}

TEST(LogWorkerDeathTest, FatalSignalIsLoggedBeforeTheProcessDies) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        LogWorker::start();
        installFatalSignalHandlers();
        std::raise(SIGSEGV);
      },
      "Received fatal signal SIGSEGV\\(11\\)");
}

}  // namespace
}  // namespace quillo::logging
