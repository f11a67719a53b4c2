/*
 * Turns log records into text lines and sends them to the host's console. The constructor picks
 * the route once: a plain print for older releases, otherwise a shared host logger, with standard
 * output added under the command-line program. Each record is then formatted once and written
 * along that route.
 */
#include "plugin/core/G3ConsoleSink.h"

#include <iostream>

#include <fmt/format.h>

#include "host/services/Console.h"
#include "host/services/HostFacts.h"
#include "host/services/LoggerRegistry.h"
#include "host/threads/HostEvents.h"
#include "plugin/core/StringHelper.h"

namespace pryden {

using quillo::logging::Level;
using quillo::logging::LogMessage;

namespace {

constexpr kvhost::Int32 kFirstMaxonRelease = 20;

// Looks for a registered logger before making one, so a second sink shares the first one's. A new
// logger gets its type and name before it is registered, and the event follows once it can be
// found.
kvhost::HostLoggerRef registerHostLogger() {
  using kvhost::LoggerRegistry;
  if (kvhost::HostLoggerRef registered = LoggerRegistry::Find(G3ConsoleSink::kLoggerId)) {
    return registered;
  }
  kvhost::HostLoggerRef logger = LoggerRegistry::Create();
  if (!logger) {
    return LoggerRegistry::GetDefaultLogger();
  }
  logger->AddLoggerType(G3ConsoleSink::kTargetAudience, kvhost::kLoggerTypeApplicationConsole);
  logger->SetName(G3ConsoleSink::kLoggerName);
  LoggerRegistry::Register(G3ConsoleSink::kLoggerId, logger);
  kvhost::SpecialEventAdd(G3ConsoleSink::kLoggersChangedEvent);
  return logger;
}

}  // namespace

G3ConsoleSink::G3ConsoleSink(kvhost::Int32 release) : m_classic(release < kFirstMaxonRelease) {
  if (m_classic) {
    return;
  }
  m_logger = registerHostLogger();
  const kvhost::Filename program = kvhost::GetHostExecutablePath().GetFile();
  if (StringHelper::toStdString(program) == kCommandLineProgram) {
    m_commandLine = true;
    std::cout << "Kalvo: Enabling Commandline logging" << std::endl;
  }
}

std::string G3ConsoleSink::lastTwoComponents(const std::string& function) {
  const auto last = function.rfind("::");
  // A separator at position 0 has nothing before it, and `last - 1` would wrap around to a search
  // of the whole string.
  if (last == std::string::npos || last == 0) {
    return function;
  }
  // For "a::b::c::f" the last separator is at 7 and the one before at 4, so the text from 6 on,
  // "c::f", is returned.
  const auto secondToLast = function.rfind("::", last - 1);
  return secondToLast == std::string::npos ? function : function.substr(secondToLast + 2);
}

std::string G3ConsoleSink::recordLine(const LogMessage& message) {
  return fmt::format("{:<8} {}:{:<4} {}", quillo::logging::levelName(message.level),
                     lastTwoComponents(message.function), message.line, message.text);
}

kvhost::Int32 G3ConsoleSink::writeFlags(Level level) {
  switch (level) {
    case Level::Fatal: return kvhost::kLoggerWriteCritical;
    case Level::Warning: return kvhost::kLoggerWriteWarning;
    default: return kvhost::kLoggerWriteInfo;
  }
}

void G3ConsoleSink::receiveLogMessage(const LogMessage& message) {
  const std::string line = recordLine(message);
  if (m_classic) {
    kvhost::GePrint(line);
    return;
  }
  if (m_logger) {
    m_logger->Write(kTargetAudience, line, writeFlags(message.level));
  }
  // Independent of the logger, so standard output gets the line even when no logger was obtained.
  if (m_commandLine) {
    std::cout << line << std::endl;
  }
}

void G3ConsoleSink::flush() {
  if (m_commandLine) {
    std::cout.flush();
  }
}

}  // namespace pryden
