#pragma once

#include <string>

#include "host/plugins/kit/PluginKit.h"
#include "host/services/HostLogger.h"
#include "logging/ILogSink.h"

namespace pryden {

// The plug-in's console sink: every log record, as one text line, into the host's console and, when
// the host runs as its command-line program, to standard output as well.
//
// Builds for release 20 and later write through the host logger registered as "kalvo.logger" (for
// target audience 14): the sink registers it when nothing is registered under that id yet (a new
// logger of the application-console type named "Kalvo", then the host's core event 334295845),
// adopts the one registered when there is one (a second set-up keeps its console output), and takes
// the host's default logger when the host cannot make one. Classic builds (releases 16 to 19) print
// the line with the host's console print and never write to standard output.
//
// Made on the host's main thread (the logging set-up); `receive` runs on the log worker's thread,
// one record at a time. Releasing the sink releases its logger reference.
class G3ConsoleSink final : public quillo::logging::ILogSink {
public:
  static constexpr const char* kLoggerId = "kalvo.logger";
  static constexpr const char* kLoggerName = "Kalvo";
  static constexpr kvhost::Int32 kTargetAudience = 14;
  static constexpr kvhost::Int32 kLoggersChangedEvent = 334295845;
  // The host's command-line program, compared with the running program's file name as it is.
  static constexpr const char* kCommandLineProgram = "Commandline.exe";

  explicit G3ConsoleSink(kvhost::Int32 release = kvhost::kit::kRelease);

  // The line of one record: the level name left-aligned in 8 characters and a blank, the function
  // cut to its last two components and ":", the line number left-aligned in at least 4 characters
  // and a blank, then the message.
  static std::string recordLine(const quillo::logging::LogMessage& message);
  // The host logger's write flags of a level: 4 FATAL, 2 WARNING, 1 any other.
  static kvhost::Int32 writeFlags(quillo::logging::Level level);
  // "a::b::c::f" gives "c::f"; a name with fewer than two "::" comes back whole.
  static std::string lastTwoComponents(const std::string& function);

  void receiveLogMessage(const quillo::logging::LogMessage& message);
  void receive(const quillo::logging::LogMessage& message) override { receiveLogMessage(message); }
  void flush() override;

  bool isClassic() const { return m_classic; }
  const kvhost::HostLoggerRef& hostLogger() const { return m_logger; }
  bool isCommandLine() const { return m_commandLine; }

private:
  bool m_classic = false;
  kvhost::HostLoggerRef m_logger;
  bool m_commandLine = false;
};

}  // namespace pryden
