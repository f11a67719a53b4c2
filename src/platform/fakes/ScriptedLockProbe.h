#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/INamedLockProbe.h"

namespace quillo::platform {

// Installed as NamedLock's probe while it lives: answers what a name was given (not found for
// any other name) and records the names asked, in order. Any thread.
class ScriptedLockProbe final : public INamedLockProbe {
public:
  ScriptedLockProbe();
  ~ScriptedLockProbe() override;
  ScriptedLockProbe(const ScriptedLockProbe&) = delete;
  ScriptedLockProbe& operator=(const ScriptedLockProbe&) = delete;

  LockProbe probe(std::string_view name) override;

  void setAnswer(std::string_view name, LockProbe answer);
  std::vector<std::string> askedNames() const;

private:
  mutable std::mutex m_mutex;
  std::map<std::string, LockProbe, std::less<>> m_answers;
  std::vector<std::string> m_asked;
  INamedLockProbe* m_previous = nullptr;
};

}  // namespace quillo::platform
