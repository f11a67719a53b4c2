#pragma once

#include <utility>
#include <vector>

#include "host/services/HostLogger.h"

namespace kvhost {

// One write to a host logger, as recorded (ours).
struct LoggerWrite {
  String logger;  // the logger's name at the time
  Int32 audience = 0;
  String text;
  Int32 flags = 0;
};

// The host's registry of loggers by id text, and its default logger. The default logger is named
// "Default" (ours) and shows its lines in the console for every audience. Safe from any thread.
class LoggerRegistry {
public:
  // The logger registered under `id`; none when nothing is.
  static HostLoggerRef Find(const String& id);
  // A new logger without types or name; none when the host cannot make one (setCreationFails).
  static HostLoggerRef Create();
  static HostLoggerRef GetDefaultLogger();
  // False for a null logger or an id that is taken.
  static Bool Register(const String& id, const HostLoggerRef& logger);

  // Ours.
  static void setCreationFails(bool fails);
  static std::vector<std::pair<String, HostLoggerRef>> registered();
  static std::vector<LoggerWrite> writes();
  static void recordWrite(LoggerWrite write);
  // Forgets the registrations and the writes, makes creation work and gives a new default logger.
  static void reset();
};

}  // namespace kvhost
