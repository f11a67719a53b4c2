#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace kalvo::test {

// The program name and its arguments as an argv array (pointing into `words`, null-terminated).
std::vector<char*> argumentArray(std::vector<std::string>& words);

// A program started in the background with its standard output and error in one file. The
// destructor kills it (by its own process id) when it still runs.
class ProgramProcess {
public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  // `environment` is added to this process's environment, replacing variables of the same name.
  ProgramProcess(const std::string& program, const std::vector<std::string>& arguments, const Environment& environment,
                 std::filesystem::path outputFile);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool isStarted() const { return m_pid > 0; }
  // Sends the signal to the program (by its own process id); false once it has ended.
  bool sendSignal(int number) const;
  // The exit code once the program ended by exit within the time; -1000 - signal for a signal;
  // empty while it still runs.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  std::string output() const;
  // Polls the output until it contains the text.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout) const;

private:
  pid_t m_pid = -1;
  std::optional<int> m_result;
  std::filesystem::path m_outputFile;
};

struct HttpAnswer {
  int status = 0;  // 0: no answer
  std::string body;
};

// One GET to 127.0.0.1 at the port with "Host: localhost:<port>"; status 0 when nothing answered
// within the time.
HttpAnswer httpGet(int port, const std::string& path, std::chrono::milliseconds timeout);
// Polls until the path is answered with any status.
HttpAnswer waitForHttp(int port, const std::string& path, std::chrono::milliseconds timeout);
// A port nothing listens on at this moment.
int unusedLoopbackPort();

}  // namespace kalvo::test
