#pragma once

// The stand-in for a named system mutex: an exclusive flock on a file of the user's runtime
// folder. The system drops the lock when its holder closes the file or dies, so a crashed holder
// never leaves the name taken. Held per open file, so two locks in one process exclude each
// other just as two processes do. Not thread-safe; one object per holder. The files are per user:
// "Global\" in a name reaches nothing wider than the user here.

#include <filesystem>
#include <string>
#include <string_view>

namespace quillo::platform {

class INamedLockProbe;

enum class LockResult {
  Acquired,
  HeldElsewhere,  // another holder (this process or another) has the name
  Failed,         // no runtime folder, or the lock file cannot be opened or locked
};

// What a probe found out about a name.
enum class LockProbeState {
  Held,          // a holder (this process or another) has the name
  NotFound,      // nobody holds it (there may be a lock file left by an earlier holder)
  AccessDenied,  // a lock file is there that this user cannot open
  Failed,        // anything else; the probe's error says why
};

struct LockProbe {
  LockProbeState state = LockProbeState::NotFound;
  int error = 0;  // the errno of a failed probe (EINVAL: the lock file is not a regular file)
};

class NamedLock {
public:
  NamedLock() = default;
  ~NamedLock();
  NamedLock(NamedLock&& other) noexcept;
  NamedLock& operator=(NamedLock&& other) noexcept;
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // Does not wait for a holder (a probe in progress is waited out, briefly). Refused (Failed)
  // while this object already holds a lock. On Failed, lastError() says why.
  [[nodiscard]] LockResult tryAcquire(std::string_view name);
  // Unlocks and closes; false when either step failed (the lock is forgotten in any case).
  // Nothing happens, and true is returned, when nothing is held.
  bool release();

  bool isHeld() const { return m_fd >= 0; }

  // Whether a holder has the name, without taking it and without creating a lock file or folder.
  // Through the installed probe when a test installed one, else probeLockFile. Any thread.
  [[nodiscard]] static LockProbe probe(std::string_view name);
  // The real probe: a shared lock taken and dropped at once on the name's lock file. Holders lock
  // exclusively, so it finds them, two probes never see each other, and an acquirer that meets a
  // probe tries again instead of counting it as a holder.
  [[nodiscard]] static LockProbe probeLockFile(std::string_view name);
  // Installs a probe for this copy of the library (nullptr: the real one again) and returns the one
  // installed before. The caller keeps it alive while installed. For tests.
  static INamedLockProbe* installProbe(INamedLockProbe* probe);
  const std::string& lastError() const { return m_error; }

  // The lock file of a name: a file of the runtime folder whose name keeps ASCII letters, digits,
  // '-' and '_' and writes every other byte as %XX, so no name can reach another folder. Very long
  // names are shortened and end with a hash of the whole name. Empty when there is no runtime folder.
  static std::filesystem::path lockFilePath(std::string_view name);
  // The same path without creating anything; empty when the folder of the locks is not there.
  static std::filesystem::path existingLockFilePath(std::string_view name);
  static std::string lockFileName(std::string_view name);

private:
  int m_fd = -1;
  std::string m_error;
};

}  // namespace quillo::platform
