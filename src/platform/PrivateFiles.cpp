/*
 * Makes folders and opens files that belong to the user alone, and checks what is really on disk
 * after the create or open call instead of relying on its success. The recursive function makes
 * missing parents first and hands each level to the single-folder one. Failures come back as false
 * or -1 with a message in `error`.
 */
#include "platform/PrivateFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillo::platform {

namespace {

std::string describe(const std::filesystem::path& path, const char* what, int error) {
  return path.string() + ": " + what + " (" + std::strerror(error) + ")";
}

}  // namespace

bool ensurePrivateFolder(const std::filesystem::path& folder, std::string& error) {
  if (folder.empty()) {
    error = "no folder given";
    return false;
  }
  // EEXIST is no failure: whatever already has the name must pass the same checks below as a new
  // folder.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = describe(folder, "cannot create folder", errno);
    return false;
  }
  struct stat info {};
  // lstat does not follow a link, so a link to a folder fails the directory check.
  if (lstat(folder.c_str(), &info) != 0) {
    error = describe(folder, "cannot inspect folder", errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    error = folder.string() + ": not a directory";
    return false;
  }
  if (info.st_uid != getuid()) {
    error = folder.string() + ": owned by another user";
    return false;
  }
  // An existing 0755 folder gives 0055 here and is narrowed; 0700 gives 0 and needs no chmod.
  if ((info.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0) {
    error = describe(folder, "cannot restrict folder to its owner", errno);
    return false;
  }
  return true;
}

bool ensurePrivateFolders(const std::filesystem::path& folder, std::string& error) {
  const auto parent = folder.parent_path();
  std::error_code ignored;
  if (!parent.empty() && parent != folder && !std::filesystem::exists(parent, ignored) &&
      !ensurePrivateFolders(parent, error)) {
    return false;
  }
  return ensurePrivateFolder(folder, error);
}

int openPrivateFileForWriting(const std::filesystem::path& file, std::string& error) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = describe(file, "cannot open file for writing", errno);
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
    close(fd);
    error = file.string() + ": not a regular file of this user";
    return -1;
  }
  return fd;
}

}  // namespace quillo::platform
