/*
 * Keeps a logger's types and name under one mutex and turns a write into a registry record plus,
 * when a type's audience matches, a console line.
 */
#include "host/services/HostLogger.h"

#include "host/services/Console.h"
#include "host/services/LoggerRegistry.h"

namespace kvhost {

Bool HostLogger::AddLoggerType(Int32 targetAudience, const String& typeId) {
  if (typeId != String(kLoggerTypeApplicationConsole)) {
    return false;
  }
  std::lock_guard lock(m_mutex);
  m_types.push_back({typeId, targetAudience});
  return true;
}

void HostLogger::SetName(const String& name) {
  std::lock_guard lock(m_mutex);
  m_name = name;
}

String HostLogger::GetName() const {
  std::lock_guard lock(m_mutex);
  return m_name;
}

void HostLogger::Write(Int32 targetAudience, const String& text, Int32 flags) {
  bool reachesConsole = false;
  String name;
  {
    std::lock_guard lock(m_mutex);
    name = m_name;
    for (const TypeEntry& entry : m_types) {
      // Masks meet on a shared bit: audience 6 matches 4 but not 1, and a mask of 0 matches none;
      // several matching entries still give one console line.
      reachesConsole = reachesConsole || (entry.audience & targetAudience) != 0;
    }
  }
  LoggerRegistry::recordWrite({name, targetAudience, text, flags});
  if (reachesConsole) {
    Console::append(text);
  }
}

std::vector<HostLogger::TypeEntry> HostLogger::types() const {
  std::lock_guard lock(m_mutex);
  return m_types;
}

}  // namespace kvhost
