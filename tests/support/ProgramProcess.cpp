/*
 * Starts a program with posix_spawn, follows it through its exit status and output file, and
 * speaks just enough HTTP to question a server on loopback. Signals go to the process id only
 * while no exit status has been collected, because the system may give the id to another process
 * after that. The waiting functions poll with short sleeps until a deadline.
 */
#include "support/ProgramProcess.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kalvo::test {

// The array holds no copies, so `words` must stay alive and unchanged for as long as it is used.
std::vector<char*> argumentArray(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (auto& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  return argv;
}

ProgramProcess::ProgramProcess(const std::string& program, const std::vector<std::string>& arguments,
                               const Environment& environment, std::filesystem::path outputFile)
    : m_outputFile(std::move(outputFile)) {
  // Keyed by name, so the child gets one entry per variable; with two of the same name it would
  // depend on the child which one counts.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) {
      variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  for (const auto& [name, value] : environment) {
    variables[name] = value;
  }
  std::vector<std::string> envTexts;
  for (const auto& [name, value] : variables) {
    envTexts.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  // Pointers are taken only once envTexts is complete, since growing the vector could move its
  // strings and leave them dangling.
  for (auto& text : envTexts) {
    envp.push_back(text.data());
  }
  envp.push_back(nullptr);
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = argumentArray(words);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The order matters: descriptor 1 is opened on the emptied file first, then descriptor 2 becomes
  // its duplicate. Both share one file offset, so output and errors do not overwrite each other.
  posix_spawn_file_actions_addopen(&actions, 1, m_outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  // The program is taken as a path; PATH is not searched. When spawning fails, m_pid stays -1 and
  // isStarted() is false.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    m_pid = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ProgramProcess::~ProgramProcess() {
  if (m_pid > 0 && !m_result) {
    kill(m_pid, SIGKILL);
    int status = 0;
    // Waiting collects the killed child so that it does not remain a zombie; a wait interrupted by
    // a signal is repeated.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

bool ProgramProcess::sendSignal(int number) const {
  return m_pid > 0 && !m_result.has_value() && ::kill(m_pid, number) == 0;
}

std::optional<int> ProgramProcess::waitForExit(std::chrono::milliseconds timeout) {
  // The system hands out an exit status only once, so later calls answer from the stored result.
  if (m_result || m_pid <= 0) {
    return m_result;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The check comes before the deadline test, so a timeout of zero still looks once.
  do {
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      // Exit code 3 gives 3, while an end by SIGKILL (9) gives -1009, which no exit code from 0 to
      // 255 can equal.
      m_result = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
      return m_result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::string ProgramProcess::output() const {
  std::ifstream in(m_outputFile, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ProgramProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    // The whole file is read again each round, so text that arrived in several writes is still
    // found.
    if (output().find(text) != std::string::npos) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

HttpAnswer httpGet(int port, const std::string& path, std::chrono::milliseconds timeout) {
  HttpAnswer answer;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return answer;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return answer;
  }
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n";
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    close(fd);
    return answer;
  }
  std::string reply;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    // Waiting in steps of 50 ms brings the loop back to its deadline while the server is silent.
    if (poll(&ready, 1, 50) <= 0) {
      continue;
    }
    char piece[4096];
    const ssize_t got = recv(fd, piece, sizeof piece, 0);
    // The request asks the server to close the connection, so the end of the stream marks the end
    // of the reply.
    if (got <= 0) {
      break;
    }
    reply.append(piece, static_cast<std::size_t>(got));
  }
  close(fd);
  // What arrived by the deadline is parsed even if the stream has not ended. The prefix is 9
  // characters long, so "HTTP/1.1 404 Not Found" has its status at 9 to 11.
  if (reply.rfind("HTTP/1.1 ", 0) == 0 && reply.size() >= 12) {
    answer.status = std::atoi(reply.substr(9, 3).c_str());
    const auto bodyStart = reply.find("\r\n\r\n");
    if (bodyStart != std::string::npos) {
      // The body is kept as sent: a chunked one still contains its size lines.
      answer.body = reply.substr(bodyStart + 4);
    }
  }
  return answer;
}

HttpAnswer waitForHttp(int port, const std::string& path, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    // Each try has up to 2 seconds of its own, so the call may return later than `timeout`.
    const HttpAnswer answer = httpGet(port, path, std::chrono::milliseconds(2000));
    if (answer.status != 0) {
      return answer;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return {};
}

int unusedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes bind choose a free port, which getsockname then reports. If a step fails, the
  // result stays 0.
  address.sin_port = 0;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
  }
  if (fd >= 0) {
    close(fd);
  }
  return port;
}

}  // namespace kalvo::test
