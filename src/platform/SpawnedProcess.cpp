#include "platform/SpawnedProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "logging/Log.h"
#include "platform/ProgramFiles.h"

extern char** environ;

namespace quillo::platform {

namespace {

constexpr std::chrono::milliseconds exitPollInterval{5};

bool holdsNul(const std::string& text) {
  return text.find('\0') != std::string::npos;
}

// Why the launch must not start; empty when it may.
std::string refusal(const ProcessLaunch& launch) {
  if (std::string problem = programFileProblem(launch.program); !problem.empty()) {
    return problem;
  }
  for (const auto& argument : launch.arguments) {
    if (holdsNul(argument)) {
      return "an argument holds a NUL byte, which would cut it short";
    }
  }
  if (!launch.workingFolder.empty()) {
    const std::string folder = launch.workingFolder.string();
    struct stat info {};
    if (holdsNul(folder) || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return "the working folder " + folder + " is not a folder";
    }
  }
  return {};
}

// Children given up by their owners, reaped here once they end so that none stays a zombie.
struct ReleasedChildren {
  std::mutex mutex;
  std::vector<pid_t> pids;
};

ReleasedChildren& releasedChildren() {
  static ReleasedChildren children;
  return children;
}

void reapReleasedChildren() {
  auto& released = releasedChildren();
  const std::lock_guard lock(released.mutex);
  std::erase_if(released.pids, [](pid_t pid) {
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    // Ended and reaped now, or reaped by somebody else (ECHILD): either way gone.
    return result == pid ? (WIFEXITED(status) || WIFSIGNALED(status)) : result != 0;
  });
}

void addReleasedChild(pid_t pid) {
  auto& released = releasedChildren();
  const std::lock_guard lock(released.mutex);
  released.pids.push_back(pid);
}

// Spawn attributes that give the child a clean start: no blocked signals and the default action
// for every signal this process may have set to be ignored (ignoring survives exec).
class SpawnAttributes {
public:
  SpawnAttributes() {
    m_ok = posix_spawnattr_init(&m_attributes) == 0;
    if (!m_ok) {
      return;
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    m_ok = posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
           posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
           posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  bool isValid() const { return m_ok; }
  const posix_spawnattr_t* get() const { return &m_attributes; }

private:
  posix_spawnattr_t m_attributes{};
  bool m_ok = false;
};

class SpawnFileActions {
public:
  SpawnFileActions() { m_ok = posix_spawn_file_actions_init(&m_actions) == 0; }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&m_actions); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;

  bool changeFolder(const std::string& folder) {
    m_ok = m_ok && posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str()) == 0;
    return m_ok;
  }
  bool isValid() const { return m_ok; }
  const posix_spawn_file_actions_t* get() const { return &m_actions; }

private:
  posix_spawn_file_actions_t m_actions{};
  bool m_ok = false;
};

}  // namespace

std::unique_ptr<SpawnedProcess> SpawnedProcess::start(const ProcessLaunch& launch, std::string& error) {
  reapReleasedChildren();
  error = refusal(launch);
  if (!error.empty()) {
    LOG(WARNING) << "[Process] not started: " << error;
    return nullptr;
  }
  SpawnFileActions actions;
  if (!launch.workingFolder.empty()) {
    actions.changeFolder(launch.workingFolder.string());
  }
  const SpawnAttributes attributes;
  if (!actions.isValid() || !attributes.isValid()) {
    error = "cannot prepare the start of " + launch.program.string();
    LOG(WARNING) << "[Process] not started: " << error;
    return nullptr;
  }
  std::string program = launch.program.string();
  std::vector<std::string> arguments = launch.arguments;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(program.data());
  for (auto& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: the path is used as it is. It reports a failed folder change or
  // exec (a file the system cannot run) as its result.
  const int result = posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  if (result != 0) {
    error = "cannot start " + program + ": " + std::strerror(result);
    LOG(WARNING) << "[Process] " << error;
    return nullptr;
  }
  error.clear();
  return std::unique_ptr<SpawnedProcess>(new SpawnedProcess(pid));
}

SpawnedProcess::~SpawnedProcess() {
  release();
}

bool SpawnedProcess::reapIfEnded() {
  if (m_state != State::Running) {
    return true;
  }
  int status = 0;
  pid_t result = 0;
  do {
    result = waitpid(m_pid, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) {
    return false;
  }
  if (result == m_pid) {
    if (WIFEXITED(status)) {
      m_exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      m_exitCode = 128 + WTERMSIG(status);
    } else {
      return false;  // stopped or continued (a traced child): still there
    }
  }
  // ECHILD: somebody else reaped it (a wait for any child, or SIGCHLD ignored); its end is
  // unknown, and its id may belong to another process already.
  m_state = State::Ended;
  return true;
}

bool SpawnedProcess::isRunning() {
  const std::lock_guard lock(m_mutex);
  return !reapIfEnded();
}

std::optional<int> SpawnedProcess::exitCode() {
  const std::lock_guard lock(m_mutex);
  reapIfEnded();
  return m_state == State::Ended ? m_exitCode : std::nullopt;
}

bool SpawnedProcess::terminate() {
  const std::lock_guard lock(m_mutex);
  if (reapIfEnded()) {
    return false;
  }
  // Not reaped, so the id is still this child's (at worst a zombie, which ignores the signal).
  if (kill(m_pid, SIGTERM) != 0) {
    LOG(WARNING) << "[Process] cannot stop process " << m_pid << ": " << std::strerror(errno);
    return false;
  }
  return true;
}

void SpawnedProcess::release() {
  {
    const std::lock_guard lock(m_mutex);
    if (m_state == State::Released) {
      return;
    }
    if (!reapIfEnded()) {
      addReleasedChild(m_pid);
    }
    m_state = State::Released;
    m_exitCode.reset();
  }
  reapReleasedChildren();
}

bool SpawnedProcess::waitForExit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (isRunning()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(exitPollInterval);
  }
  return true;
}

}  // namespace quillo::platform
