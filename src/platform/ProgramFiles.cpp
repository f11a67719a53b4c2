/*
 * Picks the folder of installed programs from the environment or a build-time default, and tests
 * whether a path can be started. The tests go from the text to the file system, and the first that
 * fails gives the message.
 */
#include "platform/ProgramFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quillo::platform {

std::filesystem::path programFolder() {
  if (const char* value = std::getenv("KALVO_PROGRAM_FOLDER"); value != nullptr && *value != '\0') {
    std::filesystem::path folder(value);
    // A relative value gives an empty path and does not fall back to the built-in folder.
    return folder.is_absolute() ? folder : std::filesystem::path{};
  }
  return std::filesystem::path(KALVO_PROGRAM_FOLDER);
}

std::string programFileProblem(const std::filesystem::path& program) {
  const std::string text = program.string();
  if (text.empty()) {
    return "no program given";
  }
  // stat and access stop at the first NUL, so they would check a shorter path.
  if (text.find('\0') != std::string::npos) {
    return "the program path holds a NUL byte";
  }
  if (!program.is_absolute()) {
    return text + " is not an absolute path";
  }
  struct stat info {};
  if (stat(text.c_str(), &info) != 0) {
    return text + ": " + std::strerror(errno);
  }
  if (!S_ISREG(info.st_mode)) {
    return text + " is not a regular file";
  }
  if (access(text.c_str(), X_OK) != 0) {
    return text + " is not executable (" + std::strerror(errno) + ")";
  }
  return {};
}

}  // namespace quillo::platform
