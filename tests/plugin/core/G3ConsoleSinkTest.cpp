/*
 * Follows log records from G3ConsoleSink to wherever they come out: a host logger, the host
 * console or standard output. Constructing a sink sets up the route, by registering a logger,
 * adopting one already registered or falling back to the default logger; receive then writes the
 * record as the line that recordLine gives. The executable's name decides whether standard output
 * gets a copy, and the classic constructor argument bypasses the host logger. Host settings are
 * therefore made before a sink is constructed.
 */
#include "plugin/core/G3ConsoleSink.h"

#include <gtest/gtest.h>

#include "host/scenario/HostScenario.h"
#include "host/services/Console.h"
#include "host/services/LoggerRegistry.h"
#include "host/threads/HostEvents.h"

namespace pryden {
namespace {

using kvhost::LoggerRegistry;
using quillo::logging::Level;
using quillo::logging::LogMessage;

LogMessage record(Level level, const std::string& function, int line, const std::string& text) {
  LogMessage message;
  message.level = level;
  message.function = function;
  message.line = line;
  message.text = text;
  return message;
}

class G3ConsoleSinkTest : public ::testing::Test {
protected:
  kvhost::HostScenario host;
};

TEST_F(G3ConsoleSinkTest, RecordLinesReachTheHostLoggerWithTheFlagsOfTheirLevel) {
  struct Case {
    const char* name;
    LogMessage message;
    const char* line;
    kvhost::Int32 flags;
  };
  // The level is padded so that the function begins at column ten, and the line number takes four
  // columns plus a space: 207 gets two spaces after it, 3 gets four, and 12345 overruns but keeps
  // one. Only the last two components of the function name stay, so a::b::c::f becomes c::f. The
  // flags are 1 for info and debug, 2 for warning and 4 for fatal.
  const Case cases[] = {
      {"info of one component", record(Level::Info, "PluginEnd", 207, "KALVO plugin stopped."),
       "INFO     PluginEnd:207  KALVO plugin stopped.", 1},
      {"debug of two components", record(Level::Debug, "x::f", 12, "two"), "DEBUG    x::f:12   two", 1},
      {"warning of four components", record(Level::Warning, "a::b::c::f", 3, "four"), "WARNING  c::f:3    four", 2},
      {"fatal with a five-digit line", record(Level::Fatal, "pryden::BitmapResource::get", 12345, "gone"),
       "FATAL    BitmapResource::get:12345 gone", 4},
      {"an empty message", record(Level::Info, "pryden::f", 1, ""), "INFO     pryden::f:1    ", 1},
  };
  G3ConsoleSink sink;
  ASSERT_TRUE(sink.hostLogger());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(G3ConsoleSink::recordLine(c.message), c.line);
    sink.receive(c.message);
    const auto writes = LoggerRegistry::writes();
    // Fatal, because calling back on an empty vector is undefined.
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().text.utf8(), c.line);
    EXPECT_EQ(writes.back().flags, c.flags);
    EXPECT_EQ(writes.back().audience, 14);
    EXPECT_EQ(writes.back().logger.utf8(), "Kalvo");
  }
  // The logger's console type shows every line in the host console.
  EXPECT_EQ(kvhost::Console::lines().size(), std::size(cases));
}

TEST_F(G3ConsoleSinkTest, TheFirstSetUpRegistersTheLoggerOnceAndALaterOneAdoptsIt) {
  // Both sinks live at the same time, so the second meets a registration whose maker still exists.
  G3ConsoleSink first;
  const auto registered = LoggerRegistry::registered();
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].first.utf8(), "kalvo.logger");
  const kvhost::HostLoggerRef logger = registered[0].second;
  EXPECT_EQ(logger->GetName().utf8(), "Kalvo");
  ASSERT_EQ(logger->types().size(), 1u);
  EXPECT_EQ(logger->types()[0].type.utf8(), kvhost::kLoggerTypeApplicationConsole);
  EXPECT_EQ(logger->types()[0].audience, 14);
  const auto events = kvhost::HostEvents::events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].value, 334295845);

  // A second set-up finds the registration and writes through it: nothing registered or posted again.
  G3ConsoleSink second;
  EXPECT_EQ(second.hostLogger(), logger);
  EXPECT_EQ(LoggerRegistry::registered().size(), 1u);
  EXPECT_EQ(kvhost::HostEvents::events().size(), 1u);
  second.receive(record(Level::Info, "f", 1, "after the second set-up"));
  EXPECT_EQ(kvhost::Console::lines().back().utf8(), "INFO     f:1    after the second set-up");
}

TEST_F(G3ConsoleSinkTest, WhenTheHostCannotMakeALoggerTheDefaultLoggerTakesTheLines) {
  // Set before the sink is made, since the logger is requested during construction.
  host.setLoggerCreationFails(true);
  G3ConsoleSink sink;
  EXPECT_EQ(sink.hostLogger(), LoggerRegistry::GetDefaultLogger());
  EXPECT_TRUE(LoggerRegistry::registered().empty());
  sink.receive(record(Level::Warning, "f", 9, "to the default logger"));
  const auto writes = LoggerRegistry::writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].logger, LoggerRegistry::GetDefaultLogger()->GetName());
  EXPECT_EQ(writes[0].flags, 2);
  EXPECT_EQ(kvhost::Console::lines().back().utf8(), "WARNING  f:9    to the default logger");
}

TEST_F(G3ConsoleSinkTest, StandardOutputOnlyForTheCommandLineProgramByItsExactName) {
  struct Case {
    const char* program;
    bool isCommandLine;
  };
  // The last path component must equal Commandline.exe in full and in case, so another spelling, a
  // prefix or a suffix turns the output off.
  const Case cases[] = {
      {"/opt/maxon/Commandline.exe", true},  {"Commandline.exe", true},
      {"/opt/maxon/commandline.exe", false}, {"/opt/maxon/COMMANDLINE.EXE", false},
      {"/opt/maxon/Commandline.exe2", false}, {"/opt/maxon/MyCommandline.exe", false},
      {"/opt/maxon/Cinema 4D", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    host.setExecutablePath(kvhost::Filename(c.program));
    ::testing::internal::CaptureStdout();
    {
      // The inner scope ends the sink's life before the captured text is collected, so all it
      // printed is in there.
      G3ConsoleSink sink;
      EXPECT_EQ(sink.isCommandLine(), c.isCommandLine);
      sink.receive(record(Level::Info, "f", 1, "a line"));
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.isCommandLine ? "Kalvo: Enabling Commandline logging\nINFO     f:1    a line\n" : "");
  }
}

TEST_F(G3ConsoleSinkTest, ClassicBuildsPrintTheLineToTheConsoleWithoutAHostLogger) {
  // This path turns standard output on for an ordinary sink; the classic one stays silent there
  // all the same.
  host.setExecutablePath(kvhost::Filename("/opt/maxon/Commandline.exe"));
  ::testing::internal::CaptureStdout();
  G3ConsoleSink sink(19);
  sink.receive(record(Level::Warning, "pryden::a::b", 42, "classic"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(sink.isClassic());
  EXPECT_FALSE(sink.hostLogger());
  EXPECT_TRUE(LoggerRegistry::registered().empty());
  EXPECT_TRUE(LoggerRegistry::writes().empty());
  EXPECT_TRUE(kvhost::HostEvents::events().empty());
  EXPECT_EQ(kvhost::Console::lines(), std::vector<kvhost::String>{"WARNING  a::b:42   classic"});
}

}  // namespace
}  // namespace pryden
