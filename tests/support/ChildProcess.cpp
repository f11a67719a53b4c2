/*
 * Runs a program to its end with posix_spawn and reports how it ended and what it wrote. Output
 * goes to files instead of pipes, so the child cannot block on a full pipe while the parent sits
 * in waitpid, and the files are read only after that wait. Their names are fixed, so runs that
 * overlap need separate scratch folders.
 */
#include "support/ChildProcess.h"

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "support/ProgramProcess.h"

extern char** environ;

namespace kalvo::test {

namespace {

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& scratch) {
  ChildResult result;
  const auto outFile = scratch / "child.out";
  const auto errFile = scratch / "child.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = argumentArray(words);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return result;
  }
  result.started = true;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // EINTR means a signal cut the wait short while the child may still be running, so the wait is
    // repeated. Any other error returns with `started` true and `exited` false.
    if (errno != EINTR) {
      return result;
    }
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  result.out = readAll(outFile);
  result.err = readAll(errFile);
  return result;
}

}  // namespace kalvo::test
