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
// connection and one connection at a time, for testing clients over loopback.
class LoopbackHttpServer {
public:
  struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;  // the body's bytes, a chunked body decoded
  };
  struct Response {
    int status = 200;
    std::string body;
    // Waits this long before answering (cut short when the server stops), to make clients time out.
    int delayMs = 0;
    // Sent as "Content-Type" unless empty.
    std::string contentType = "application/json";
    // Further reply headers, in this order.
    std::vector<std::pair<std::string, std::string>> headers = {};
    // When both are set, the body follows the head in pieces of this many bytes, each after this
    // pause (cut short when the server stops), to show a client that reads a body still arriving.
    std::size_t pieceBytes = 0;
    int pieceDelayMs = 0;
  };
  using Handler = std::function<Response(const Request&)>;

  explicit LoopbackHttpServer(Handler handler);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return m_port; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  std::vector<Request> requests() const;
  // Replies whose last bytes have been handed to the connection (counted just before they go out).
  int repliesSent() const;

private:
  void serve();
  void handle(int connection);
  void reply(int connection, const Response& response);
  // Pauses; false when the server stops meanwhile.
  bool pause(int milliseconds);

  Handler m_handler;
  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  mutable std::mutex m_mutex;
  std::condition_variable m_stopped;
  std::vector<Request> m_requests;
  int m_repliesSent = 0;
  std::thread m_thread;
};

}  // namespace kalvo::test
