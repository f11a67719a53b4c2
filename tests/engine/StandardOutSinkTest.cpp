/*
 * Checks how a log message becomes console text: its layout, its colours, its filtering by level,
 * and its delivery through the log worker. Tests build messages with a helper and mostly hand them
 * straight to the sink, which writes to an in-memory console that they then read back. The level
 * threshold is static and so shared between sinks, which is why the fixture puts it back after a
 * test.
 */
#include "engine/StandardOutSink.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "logging/Log.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::logging::Level;
using quillo::logging::LogMessage;

// Text accumulates over calls, so a test that compares several messages has to clear it between
// them.
class RecordingConsole : public IConsole {
public:
  explicit RecordingConsole(bool terminal) : m_terminal(terminal) {}
  bool isTerminal() const override { return m_terminal; }
  void write(std::string_view text) override { written += text; }
  void flush() override { ++flushes; }

  std::string written;
  int flushes = 0;

private:
  bool m_terminal;
};

LogMessage record(Level level, std::string function, int line, std::string text) {
  LogMessage message;
  message.level = level;
  message.function = std::move(function);
  message.line = line;
  message.text = std::move(text);
  return message;
}

class StandardOutSinkTest : public testing::Test {
protected:
  // Runs even when an ASSERT ends a test early, so a raised threshold can't hide the Debug
  // messages of a later test.
  void TearDown() override { StandardOutSink::setLogLevel("debug"); }

  // Must stay declared above the sink: members are initialised in declaration order, and the sink
  // takes this pointer.
  std::shared_ptr<RecordingConsole> m_console = std::make_shared<RecordingConsole>(false);
  StandardOutSink m_sink{m_console};
};

TEST_F(StandardOutSinkTest, PlainLineLayout) {
  // The level fills nine columns. The line number is padded to four and followed by a space, so 42
  // is followed by three spaces.
  m_sink.receive(record(Level::Info, "pryden::SceneApi::update", 42, "scene updated"));
  EXPECT_EQ(m_console->written, "INFO     SceneApi::update:42   scene updated\n");
  EXPECT_EQ(m_console->flushes, 1);
}

TEST_F(StandardOutSinkTest, FunctionNamesAndLineNumbers) {
  // At most the last two parts of a qualified name are kept, so a::b::c::d becomes c::d. A number
  // wider than its column, such as 123456, is not cut and still gets one space.
  const struct {
    const char* function;
    int line;
    const char* expected;
  } cases[] = {
      {"main", 7, "DEBUG    main:7    x\n"},
      {"pryden::run", 7, "DEBUG    pryden::run:7    x\n"},
      {"a::b::c::d", 7, "DEBUG    c::d:7    x\n"},
      {"pryden::SceneApi::update", 123456, "DEBUG    SceneApi::update:123456 x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    m_console->written.clear();
    m_sink.receive(record(Level::Debug, c.function, c.line, "x"));
    EXPECT_EQ(m_console->written, c.expected);
  }
}

TEST_F(StandardOutSinkTest, ColoursOnlyOnATerminal) {
  auto terminal = std::make_shared<RecordingConsole>(true);
  StandardOutSink sink(terminal);
  const struct {
    Level level;
    const char* levelColour;
  } cases[] = {
      {Level::Debug, "\x1b[94m"},
      {Level::Info, "\x1b[97m"},
      {Level::Warning, "\x1b[91m"},
      {Level::Fatal, "\x1b[97m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    terminal->written.clear();
    sink.receive(record(c.level, "ns::Type::call", 1, "text"));
    const std::string expected = std::string(c.levelColour) + quillo::logging::levelName(c.level);
    // Searching backwards from position 0 can match only there, so this tests that the text starts
    // with the colour and level name.
    EXPECT_EQ(terminal->written.rfind(expected, 0), 0u) << terminal->written;
    EXPECT_NE(terminal->written.find("\x1b[37mType::call:1    \x1b[97mtext\x1b[0m\n"), std::string::npos);
  }
}

TEST_F(StandardOutSinkTest, LevelFilter) {
  // A name is not simply the lowest level shown: "error" still passes Fatal, while "fatal" passes
  // nothing.
  const struct {
    const char* name;
    std::vector<Level> shown;
  } cases[] = {
      {"debug", {Level::Debug, Level::Info, Level::Warning, Level::Fatal}},
      {"info", {Level::Info, Level::Warning, Level::Fatal}},
      {"warn", {Level::Warning, Level::Fatal}},
      {"error", {Level::Fatal}},
      {"fatal", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StandardOutSink::setLogLevel(c.name));
    for (const Level level : {Level::Debug, Level::Info, Level::Warning, Level::Fatal}) {
      m_console->written.clear();
      m_sink.receive(record(level, "f", 1, "m"));
      const bool isShown = std::find(c.shown.begin(), c.shown.end(), level) != c.shown.end();
      EXPECT_EQ(!m_console->written.empty(), isShown) << static_cast<int>(level);
    }
  }
}

TEST_F(StandardOutSinkTest, UnknownLevelNameKeepsTheThreshold) {
  kalvo::test::LogCapture capture;
  ASSERT_TRUE(StandardOutSink::setLogLevel("warn"));
  // Names are case-sensitive, and the level's own name "warning" is refused too. The threshold
  // stays at 500, the value "warn" had set.
  EXPECT_FALSE(StandardOutSink::setLogLevel("Debug"));
  EXPECT_FALSE(StandardOutSink::setLogLevel("warning"));
  EXPECT_EQ(StandardOutSink::logLevel(), 500);
  EXPECT_TRUE(capture.contains("Unknown LogLevel requested: Debug"));
}

TEST_F(StandardOutSinkTest, WorksAsASinkOfTheLogWorker) {
  kalvo::test::LogCapture capture;  // starts the worker
  auto sink = std::make_shared<StandardOutSink>(m_console);
  quillo::logging::LogWorker::instance()->addSink(sink);
  LOG(WARNING) << "through the worker";
  // Waits for the queued message to reach the sink before the sink is removed and the text is
  // read.
  quillo::logging::LogWorker::instance()->flush();
  quillo::logging::LogWorker::instance()->removeSink(sink);
  EXPECT_NE(m_console->written.find("WARNING  "), std::string::npos);
  EXPECT_NE(m_console->written.find("through the worker\n"), std::string::npos);
}

}  // namespace
}  // namespace pryden
