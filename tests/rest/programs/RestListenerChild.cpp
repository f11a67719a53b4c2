// A REST listener in a process of its own, for tests that change what the whole process may hold:
//   restListenerChild <port> <descriptor limit> <control folder>
// lowers its descriptor limit, serves "GET /pryden/v1/ping" on the port, and follows the files the
// test creates in the control folder, reporting on standard output:
//   "fill"    holds every descriptor left ("filled <n>"), so accepting fails as out of descriptors;
//   "measure" reports the processor time and warnings of the next 2 s ("measured <s> <lines>");
//   "free"    lets the descriptors go again ("freed");
//   "quit"    stops the listener and exits 0.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <cpprest/http_msg.h>

#include "logging/Log.h"
#include "rest/PrydenRestListener.h"
#include "rest/RestEndpointInterface.h"
#include "rest/RestRouter.h"
#include "support/LogCapture.h"

namespace {

using namespace pryden::shared;
using namespace std::chrono_literals;

class PingEndpoint final : public RestEndpointInterface {
public:
  std::shared_ptr<AsyncRequestData> createRequestData(AsyncRequestData::Type) override { return nullptr; }
  web::http::http_response handleRequest(const AsyncRequestData::Type&, web::http::http_request&,
                                         const RestRouteResult&, UploadManager&,
                                         const std::shared_ptr<AsyncRequestData>&) override {
    web::http::http_response response(200);
    response.set_body(std::string("pong"));
    return response;
  }
};

double processorSeconds() {
  rusage usage{};
  (void)::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::size_t restWarnings(const kalvo::test::LogCapture& log) {
  std::size_t count = 0;
  for (const auto& message : log.messages()) {
    count += message.level == quillo::logging::Level::Warning && message.text.rfind("[REST]", 0) == 0 ? 1 : 0;
  }
  return count;
}

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: restListenerChild <port> <descriptor limit> <control folder>\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  rlimit limit{};
  (void)::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(std::atol(argv[2]));
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    report("cannot lower the descriptor limit");
    return 3;
  }
  const std::filesystem::path control(argv[3]);
  const auto awaitFile = [&control](const char* name) {
    while (!std::filesystem::exists(control / name)) {
      std::this_thread::sleep_for(20ms);
    }
  };

  kalvo::test::LogCapture log;
  PrydenRestListener listener("http://localhost:" + std::to_string(port) + "/pryden/v1/");
  auto router = std::make_unique<RestRouter>();
  router->addRoute(RestRoute(u"/pryden/v1/ping"), std::make_unique<PingEndpoint>());
  listener.setRouter(std::move(router));
  if (!listener.startListen()) {
    report("cannot listen");
    return 4;
  }
  report("listening");

  awaitFile("fill");
  std::vector<int> held;
  for (int descriptor; (descriptor = ::dup(STDERR_FILENO)) >= 0;) {
    held.push_back(descriptor);
  }
  report("filled " + std::to_string(held.size()));

  awaitFile("measure");
  const double cpuBefore = processorSeconds();
  const std::size_t linesBefore = restWarnings(log);
  std::this_thread::sleep_for(2s);
  const double cpu = processorSeconds() - cpuBefore;
  report("measured " + std::to_string(cpu) + " " + std::to_string(restWarnings(log) - linesBefore));

  awaitFile("free");
  for (const int descriptor : held) {
    ::close(descriptor);
  }
  report("freed");

  awaitFile("quit");
  (void)listener.tearDown();
  for (const auto& message : log.messages()) {
    if (message.level == quillo::logging::Level::Warning) {
      report("log: " + message.text);
    }
  }
  report("done");
  return 0;
}
