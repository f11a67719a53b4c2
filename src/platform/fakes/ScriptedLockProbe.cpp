/*
 * Stands in for NamedLock's probe and answers from a table keyed by name, under one mutex shared
 * with the setter and the reader. Each instance reinstalls the probe it displaced, so they must
 * end in reverse order.
 */
#include "platform/fakes/ScriptedLockProbe.h"

namespace quillo::platform {

ScriptedLockProbe::ScriptedLockProbe() : m_previous(NamedLock::installProbe(this)) {}

ScriptedLockProbe::~ScriptedLockProbe() {
  NamedLock::installProbe(m_previous);
}

LockProbe ScriptedLockProbe::probe(std::string_view name) {
  const std::lock_guard lock(m_mutex);
  m_asked.emplace_back(name);
  // The map's transparent comparator finds a string_view without building a string.
  const auto found = m_answers.find(name);
  return found != m_answers.end() ? found->second : LockProbe{LockProbeState::NotFound, 0};
}

void ScriptedLockProbe::setAnswer(std::string_view name, LockProbe answer) {
  const std::lock_guard lock(m_mutex);
  m_answers.insert_or_assign(std::string(name), answer);
}

std::vector<std::string> ScriptedLockProbe::askedNames() const {
  const std::lock_guard lock(m_mutex);
  return m_asked;
}

}  // namespace quillo::platform
