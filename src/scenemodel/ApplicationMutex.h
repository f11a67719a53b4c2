#pragma once

// Keeps a second standalone renderer from starting: the process that acquires the name first holds
// it until it releases it, destroys the object or dies. The name is per user (no other user can
// take it first or see it). Use from one thread.

#include <memory>
#include <string>
#include <string_view>

namespace quillo::platform {
class NamedLock;
}

namespace pryden::shared {

class ApplicationMutex {
public:
  static constexpr std::u16string_view defaultName = u"Global\\KalvoStandalone";

  ApplicationMutex();
  ~ApplicationMutex();  // releases a held mutex
  ApplicationMutex(const ApplicationMutex&) = delete;
  ApplicationMutex& operator=(const ApplicationMutex&) = delete;

  // True when this process now holds the mutex. False when this object already holds one (nothing
  // changes), when another holder has the name, or when the mutex cannot be created at all (logged).
  [[nodiscard]] bool acquire(std::u16string_view name);
  // Releases the held mutex; without one nothing happens.
  void releaseMutex();

  bool isHeld() const;
  // Whether the last acquire failed because another holder has the name (rather than because the
  // mutex could not be created at all).
  bool isHeldElsewhere() const { return m_isHeldElsewhere; }
  // The name under which the mutex was acquired; empty when none is held.
  const std::u16string& getName() const { return m_name; }

private:
  std::u16string m_name;
  bool m_isHeldElsewhere = false;
  std::unique_ptr<quillo::platform::NamedLock> m_lock;
};

}  // namespace pryden::shared
