#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kalvo::test {

// A plain-HTTP server on 127.0.0.1 at a port of the system's choosing, one request per
// connection, for testing clients over loopback.
class LoopbackHttpServer {
public:
  struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };
  struct Response {
    int status = 200;
    std::string body;
    // Waits this long before answering (cut short when the server stops), to make clients time out.
    int delayMs = 0;
  };
  using Handler = std::function<Response(const Request&)>;

  explicit LoopbackHttpServer(Handler handler);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return m_port; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  std::vector<Request> requests() const;

private:
  void serve();
  void handle(int connection);

  Handler m_handler;
  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  mutable std::mutex m_mutex;
  std::condition_variable m_stopped;
  std::vector<Request> m_requests;
  std::thread m_thread;
};

}  // namespace kalvo::test
