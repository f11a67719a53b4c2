#pragma once

// Where installed programs live, the counterpart of the Windows program-files folder, and the
// check a program file must pass before anything starts it. Any thread.

#include <filesystem>
#include <string>

namespace quillo::platform {

// The folder programs are installed in: $KALVO_PROGRAM_FOLDER when it is set to an absolute path,
// otherwise the folder the build was configured with (KALVO_PROGRAM_FOLDER in CMake, "/opt" by
// default). Empty when the variable is set to a relative path: the folder cannot be determined.
std::filesystem::path programFolder();

// Why `program` must not be started; empty when it may. It must be given, hold no NUL byte, be an
// absolute path and name a regular file (a link to one counts) that this user may execute.
std::string programFileProblem(const std::filesystem::path& program);

}  // namespace quillo::platform
