#include "platform/NamedLock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/INamedLockProbe.h"
#include "platform/PrivateFiles.h"

namespace quillo::platform {

namespace {

constexpr std::size_t maxEscapedLength = 160;  // well below NAME_MAX with prefix, hash and suffix
// A probe holds its shared lock for a few system calls; an acquirer that meets only probes retries
// for this long before it reports the name as held.
constexpr auto probeWaitLimit = std::chrono::milliseconds(500);
constexpr auto probeRetryInterval = std::chrono::milliseconds(1);

bool isPlain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string errorText(const char* what, int error) {
  return std::string(what) + " (" + std::strerror(error) + ")";
}

// Nobody else may create or replace files in the folder of the locks.
bool isOwnFolder(const std::filesystem::path& folder) {
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 0022) == 0;
}

// The runtime folder when it is the user's own; otherwise (a shared $TMPDIR) a private folder in
// it, made when `create` is set and otherwise empty unless it is there already.
std::filesystem::path lockFolder(bool create) {
  const auto folder = runtimeFolder();
  if (folder.empty() || isOwnFolder(folder)) {
    return folder;
  }
  const auto own = folder / ("kalvo-" + std::to_string(getuid()));
  if (!create) {
    return isOwnFolder(own) ? own : std::filesystem::path{};
  }
  std::string error;
  return ensurePrivateFolder(own, error) ? own : std::filesystem::path{};
}

std::atomic<INamedLockProbe*>& installedProbe() {
  static std::atomic<INamedLockProbe*> probe{nullptr};
  return probe;
}

// LOCK_EX without waiting; when only probes (shared locks) are in the way, tries again for a while.
// The error of the last attempt, 0 when the lock was taken.
int lockExclusively(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + probeWaitLimit;
  while (true) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      return 0;
    }
    const int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) {
      return error;
    }
    if (error == EWOULDBLOCK) {
      // A shared lock is granted only when no holder locks exclusively: then probes were in the way.
      if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        return EWOULDBLOCK;
      }
      flock(fd, LOCK_UN);
      if (std::chrono::steady_clock::now() >= deadline) {
        return EWOULDBLOCK;
      }
      std::this_thread::sleep_for(probeRetryInterval);
    }
  }
}

}  // namespace

NamedLock::~NamedLock() {
  release();
}

NamedLock::NamedLock(NamedLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(std::move(other.m_error)) {}

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept {
  if (this != &other) {
    release();
    m_fd = std::exchange(other.m_fd, -1);
    m_error = std::move(other.m_error);
  }
  return *this;
}

std::string NamedLock::lockFileName(std::string_view name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : name) {
    if (isPlain(c)) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += hex[c >> 4];
      escaped += hex[c & 0xF];
    }
  }
  if (escaped.size() > maxEscapedLength) {
    escaped.resize(maxEscapedLength);
    // Do not end inside an escape.
    if (const auto percent = escaped.find_last_of('%'); percent != std::string::npos && percent + 3 > escaped.size()) {
      escaped.resize(percent);
    }
    const std::uint64_t hash = fnv1a(name);
    escaped += '~';
    for (int shift = 60; shift >= 0; shift -= 4) {
      escaped += hex[(hash >> shift) & 0xF];
    }
  }
  return "kalvo-mutex-" + escaped + ".lock";
}

std::filesystem::path NamedLock::lockFilePath(std::string_view name) {
  const auto folder = lockFolder(true);
  if (folder.empty()) {
    return {};
  }
  return folder / lockFileName(name);
}

std::filesystem::path NamedLock::existingLockFilePath(std::string_view name) {
  const auto folder = lockFolder(false);
  if (folder.empty()) {
    return {};
  }
  return folder / lockFileName(name);
}

LockProbe NamedLock::probe(std::string_view name) {
  INamedLockProbe* installed = installedProbe().load();
  return installed != nullptr ? installed->probe(name) : probeLockFile(name);
}

INamedLockProbe* NamedLock::installProbe(INamedLockProbe* probe) {
  return installedProbe().exchange(probe);
}

LockProbe NamedLock::probeLockFile(std::string_view name) {
  const auto path = existingLockFilePath(name);
  if (path.empty()) {
    // Without the folder of the locks nobody can hold one.
    return {LockProbeState::NotFound, 0};
  }
  // No O_CREAT: asking must not make the file. Read access is enough for flock.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) {
      return {LockProbeState::NotFound, 0};
    }
    if (error == EACCES || error == EPERM) {
      return {LockProbeState::AccessDenied, error};
    }
    return {LockProbeState::Failed, error};
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    return {LockProbeState::Failed, error};
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return {LockProbeState::Failed, EINVAL};
  }
  int result = 0;
  do {
    result = flock(fd, LOCK_SH | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  const int error = result == 0 ? 0 : errno;
  close(fd);  // drops the shared lock
  if (result == 0) {
    return {LockProbeState::NotFound, 0};
  }
  if (error == EWOULDBLOCK) {
    return {LockProbeState::Held, 0};
  }
  return {LockProbeState::Failed, error};
}

LockResult NamedLock::tryAcquire(std::string_view name) {
  if (isHeld()) {
    m_error = "this object already holds a lock";
    return LockResult::Failed;
  }
  const auto path = lockFilePath(name);
  if (path.empty()) {
    m_error = "no private runtime folder";
    return LockResult::Failed;
  }
  // O_CLOEXEC: a child started with exec must not inherit the lock and keep it alive.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    m_error = path.string() + ": " + errorText("cannot open lock file", errno);
    return LockResult::Failed;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
    close(fd);
    m_error = path.string() + ": not a regular file of this user";
    return LockResult::Failed;
  }
  if (const int error = lockExclusively(fd); error != 0) {
    close(fd);
    if (error == EWOULDBLOCK) {
      m_error.clear();
      return LockResult::HeldElsewhere;
    }
    m_error = path.string() + ": " + errorText("cannot lock", error);
    return LockResult::Failed;
  }
  // The file stays in place after release: removing it would let a newcomer lock a fresh file
  // while a waiter still locks the removed one, and both would think they hold the name.
  m_fd = fd;
  m_error.clear();
  return LockResult::Acquired;
}

bool NamedLock::release() {
  if (!isHeld()) {
    return true;
  }
  bool ok = true;
  if (flock(m_fd, LOCK_UN) != 0) {
    m_error = errorText("cannot unlock", errno);
    ok = false;
  }
  if (close(m_fd) != 0) {
    m_error = errorText("cannot close lock file", errno);
    ok = false;
  }
  m_fd = -1;
  return ok;
}

}  // namespace quillo::platform
