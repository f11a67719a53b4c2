/*
 * Reads, writes and appends the small analytics files through raw descriptors. Reading and
 * appending open the path first and then check the open descriptor for a regular file owned by the
 * user, so the check and the later access concern the same file. Plain writing and the private
 * folders get their opening step from the platform helpers.
 */
#include "analytics/detail/AnalyticsFiles.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logging/Log.h"
#include "platform/PrivateFiles.h"

namespace kalvo::analytics::detail {

namespace {

// 65536 bytes; a file of exactly that size is still read, one byte more makes readTextFile return
// nothing.
constexpr off_t maxFileSize = 64 * 1024;

std::string describe(const std::filesystem::path& path, const char* what, int error) {
  return path.string() + ": " + what + " (" + std::strerror(error) + ")";
}

bool writeAll(int fd, const std::string& text) {
  // write may take fewer bytes than offered: with 100 bytes of text and 60 taken, the next round
  // offers the 40 from offset 60. An interrupted call is repeated; another failure ends the loop,
  // possibly with part of the text written.
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// A file created earlier by someone else's umask may be wider than 0600.
bool restrictToOwner(int fd) {
  struct stat info {};
  // Mode 0644 masked with 0077 leaves 0044, so the file is set to 0600; 0600 leaves 0 and skips
  // the fchmod.
  return fstat(fd, &info) == 0 && ((info.st_mode & 0077) == 0 || fchmod(fd, 0600) == 0);
}

int openForAppending(const std::filesystem::path& file, std::string& error) {
  if (file.empty()) {
    error = "no events file";
    return -1;
  }
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = describe(file, "cannot open file for appending", errno);
    return -1;
  }
  struct stat info {};
  // The order matters: the mode is narrowed after type and owner have passed, so another user's
  // file is left as it is.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid() || !restrictToOwner(fd)) {
    close(fd);
    error = file.string() + ": not a regular file of this user";
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<std::string> readTextFile(const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid() || info.st_size > maxFileSize) {
    close(fd);
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // The file got shorter after fstat, or the read failed; the resize below cuts the text to
      // the bytes really read.
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  text.resize(done);
  return text;
}

bool writeTextFile(const std::filesystem::path& file, const std::string& text) {
  std::string error;
  const int fd = quillo::platform::openPrivateFileForWriting(file, error);
  if (fd < 0) {
    LOG(WARNING) << "[Analytics] cannot write " << error;
    return false;
  }
  const bool ok = restrictToOwner(fd) && writeAll(fd, text);
  // close stands first so that the descriptor is released even after a failed write, and its own
  // error counts as a failure too.
  if (close(fd) != 0 || !ok) {
    LOG(WARNING) << "[Analytics] cannot write " << file.string();
    return false;
  }
  return true;
}

std::string readOrCreateFile(const std::filesystem::path& file, const std::function<std::string()>& producer,
                             const std::function<bool(const std::string&)>& accept) {
  if (auto text = readTextFile(file); text && accept(*text)) {
    return *text;
  }
  std::string text = producer();
  (void)writeTextFile(file, text);
  return text;
}

bool ensurePrivateFolders(const std::filesystem::path& existingBase, const std::filesystem::path& below) {
  std::error_code code;
  std::filesystem::create_directories(existingBase, code);
  if (code) {
    LOG(WARNING) << "[Analytics] cannot create folder " << existingBase.string() << ": " << code.message();
    return false;
  }
  auto folder = existingBase;
  // Walks down one component at a time, so a/b checks base/a and then base/a/b, and stops at the
  // first level that fails.
  for (const auto& part : below) {
    folder /= part;
    std::string error;
    if (!quillo::platform::ensurePrivateFolder(folder, error)) {
      LOG(WARNING) << "[Analytics] " << error;
      return false;
    }
  }
  return true;
}

bool appendLine(const std::filesystem::path& file, const std::string& line, std::string& error) {
  const int fd = openForAppending(file, error);
  if (fd < 0) {
    return false;
  }
  // The whole line in one appending write, so lines of concurrent writers stay whole.
  const bool ok = writeAll(fd, line + "\n");
  if (close(fd) != 0 || !ok) {
    error = describe(file, "cannot append to file", errno);
    return false;
  }
  return true;
}

bool canAppend(const std::filesystem::path& file, std::string& error) {
  const int fd = openForAppending(file, error);
  if (fd < 0) {
    return false;
  }
  close(fd);
  return true;
}

}  // namespace kalvo::analytics::detail
