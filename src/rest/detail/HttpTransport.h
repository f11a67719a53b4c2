#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rest/RestListenerOptions.h"
#include "rest/detail/HttpExchange.h"
#include "rest/detail/StopSignal.h"

namespace pryden::shared::detail {

// The HTTP/1.1 server under the REST listener: listens on the loopback addresses, gives every
// connection a thread of its own (so a client that stalls holds up only itself) up to the
// connection limit, and hands each request to the handler. Used once: start, then stop (the
// destructor stops too). start and stop belong to one thread; the handler runs on the connection
// threads, several at once.
class HttpTransport {
public:
  HttpTransport(HttpLimits limits, RequestHandler handler, std::string listenerPath);
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Listens on 127.0.0.1 and, where the system has it, ::1 at `port`. False with the reason in
  // `error` when 127.0.0.1 cannot be bound (the port is taken, for example).
  [[nodiscard]] bool start(std::uint16_t port, std::string& error);
  // Stops accepting, ends every wait of every connection (a body being read fails, so open
  // uploads keep nothing of the piece in flight), and returns once every connection thread ended.
  void stop();

  std::size_t connectionCount() const { return m_connectionCount.load(); }

private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> isDone{false};
  };

  void acceptConnections();
  void serve(int descriptor);
  // Joins the workers whose connections ended (all of them when `all`).
  void reap(bool all);

  HttpLimits m_limits;
  RequestHandler m_handler;
  std::string m_listenerPath;
  StopSignal m_stop;
  std::vector<int> m_listeningSockets;
  std::thread m_acceptThread;
  std::mutex m_workersMutex;
  std::list<Worker> m_workers;
  std::atomic<std::size_t> m_connectionCount{0};
  bool m_isStopped = false;
};

}  // namespace pryden::shared::detail
