#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "host/values/String.h"

namespace kvhost {

// The logger type that shows a logger's lines in the host's console (the host's id text).
inline constexpr const char* kLoggerTypeApplicationConsole = "net.maxon.core.loggertype.applicationconsole";

// Write flags of HostLogger::Write (the host's numbers, names ours).
inline constexpr Int32 kLoggerWriteInfo = 1;
inline constexpr Int32 kLoggerWriteWarning = 2;
inline constexpr Int32 kLoggerWriteCritical = 4;

// A logger of the host's logging service. It holds logger types, each for a target-audience mask,
// and a name; a write goes to every type whose audience shares a bit with the write's mask. This
// host knows the application-console type only: such a write becomes a console line (Console).
// Every write is also recorded, with the logger's name, mask, text and flags (LoggerRegistry::
// writes). Loggers are shared: whoever holds a reference keeps the logger. Safe from any thread.
class HostLogger {
public:
  explicit HostLogger(String name = {}) : m_name(std::move(name)) {}

  // False (nothing added) for a type id this host does not know.
  Bool AddLoggerType(Int32 targetAudience, const String& typeId);
  void SetName(const String& name);
  String GetName() const;
  void Write(Int32 targetAudience, const String& text, Int32 flags);

  // Ours.
  struct TypeEntry {
    String type;
    Int32 audience = 0;
  };
  std::vector<TypeEntry> types() const;

private:
  mutable std::mutex m_mutex;
  String m_name;
  std::vector<TypeEntry> m_types;
};

using HostLoggerRef = std::shared_ptr<HostLogger>;

}  // namespace kvhost
