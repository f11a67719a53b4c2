#include "platform/NamedLock.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/PrivateFiles.h"

namespace quillo::platform {

namespace {

constexpr std::size_t maxEscapedLength = 160;  // well below NAME_MAX with prefix, hash and suffix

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

// The runtime folder when it is the user's own; otherwise (a shared $TMPDIR) a private folder in it.
std::filesystem::path lockFolder() {
  const auto folder = runtimeFolder();
  if (folder.empty() || isOwnFolder(folder)) {
    return folder;
  }
  const auto own = folder / ("kalvo-" + std::to_string(getuid()));
  std::string error;
  return ensurePrivateFolder(own, error) ? own : std::filesystem::path{};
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
  const auto folder = lockFolder();
  if (folder.empty()) {
    return {};
  }
  return folder / lockFileName(name);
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
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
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
