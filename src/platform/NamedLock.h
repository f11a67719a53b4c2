#pragma once

// The stand-in for a named system mutex: an exclusive flock on a file of the user's runtime
// folder. The system drops the lock when its holder closes the file or dies, so a crashed holder
// never leaves the name taken. Held per open file, so two locks in one process exclude each
// other just as two processes do. Not thread-safe; one object per holder.

#include <filesystem>
#include <string>
#include <string_view>

namespace quillo::platform {

enum class LockResult {
  Acquired,
  HeldElsewhere,  // another holder (this process or another) has the name
  Failed,         // no runtime folder, or the lock file cannot be opened or locked
};

class NamedLock {
public:
  NamedLock() = default;
  ~NamedLock();
  NamedLock(NamedLock&& other) noexcept;
  NamedLock& operator=(NamedLock&& other) noexcept;
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // Tries once, without waiting. Refused (Failed) while this object already holds a lock. On
  // Failed, lastError() says why.
  [[nodiscard]] LockResult tryAcquire(std::string_view name);
  // Unlocks and closes; false when either step failed (the lock is forgotten in any case).
  // Nothing happens, and true is returned, when nothing is held.
  bool release();

  bool isHeld() const { return m_fd >= 0; }
  const std::string& lastError() const { return m_error; }

  // The lock file of a name: a file of the runtime folder whose name keeps ASCII letters, digits,
  // '-' and '_' and writes every other byte as %XX, so no name can reach another folder. Very long
  // names are shortened and end with a hash of the whole name. Empty when there is no runtime folder.
  static std::filesystem::path lockFilePath(std::string_view name);
  static std::string lockFileName(std::string_view name);

private:
  int m_fd = -1;
  std::string m_error;
};

}  // namespace quillo::platform
