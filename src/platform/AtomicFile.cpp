/*
 * Replaces a file by way of a temporary sibling that is written, synced, closed and then renamed
 * over the target. The order matters: the data has to be on the disk before the rename makes it
 * visible under the target's name. The target is not touched before the rename, so a failure up to
 * then only has to discard the temporary file.
 */
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillo::platform {

namespace {

std::string describe(const std::filesystem::path& path, const char* what, int error) {
  return path.string() + ": " + what + " (" + std::strerror(error) + ")";
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // A short write is no error: when 4096 of 10000 bytes were taken, the next round offers the
    // other 5904.
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The rename is durable only once the folder's entry is on the disk as well.
void syncFolder(const std::filesystem::path& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& file, std::string_view data, std::string& error,
                         const FileWriteStep& write) {
  if (file.empty() || !file.has_filename()) {
    error = "no file name given";
    return false;
  }
  const std::filesystem::path folder = file.parent_path();
  // Staying in the target's folder keeps both names on one file system, which rename needs.
  std::string pattern = (folder / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = describe(file, "cannot create a temporary file beside it", errno);
    return false;
  }
  const std::filesystem::path temporary(name.data());
  const auto fail = [&](const char* what) {
    // Saved first, because close and unlink can overwrite errno.
    const int code = errno;
    close(fd);
    unlink(temporary.c_str());
    error = describe(file, what, code);
    return false;
  };

  struct stat existing {};
  if (stat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    if (fchmod(fd, existing.st_mode & 07777) != 0) {
      return fail("cannot copy the permissions of the existing file");
    }
  }
  const bool written = write ? write(fd, data) : writeAll(fd, data);
  if (!written) {
    return fail("cannot write the temporary file");
  }
  if (fsync(fd) != 0) {
    return fail("cannot flush the temporary file");
  }
  // A failure here must not go through `fail`, which would close the descriptor again; another
  // thread may have been given that number by then.
  if (close(fd) != 0) {
    const int code = errno;
    unlink(temporary.c_str());
    error = describe(file, "cannot close the temporary file", code);
    return false;
  }
  if (rename(temporary.c_str(), file.c_str()) != 0) {
    const int code = errno;
    unlink(temporary.c_str());
    error = describe(file, "cannot replace the file", code);
    return false;
  }
  syncFolder(folder);
  return true;
}

}  // namespace quillo::platform
