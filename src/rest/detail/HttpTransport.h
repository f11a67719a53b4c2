#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rest/RestListenerOptions.h"
#include "rest/detail/HttpExchange.h"
#include "rest/detail/IConnectionSlot.h"
#include "rest/detail/StopSignal.h"
#include "rest/detail/ThrottledWarning.h"

namespace pryden::shared::detail {

// The HTTP/1.1 server under the REST listener: listens on the loopback addresses, gives every
// connection a thread of its own (so a client that stalls holds up only itself) up to the
// connection limit, and hands each request to the handler. Used once: start, then stop (the
// destructor stops too). start and stop belong to one thread; the handler runs on the connection
// threads, several at once.
//
// Slots go by need: with every slot taken, the connection that has waited idle longest (kept alive
// between requests, or never sent a byte) is closed to admit the new client. Only when every
// connection is inside a request is the new one refused: 503 with "Retry-After", written and then
// lingered on by the accepting thread for about a second, draining what the client still sends, so
// it reads the answer instead of a reset. Refusals and failed accepts are logged at most once a
// second with their count. Out of descriptors, accepting pauses for about 100 ms; the connection
// limit is clamped below the process's descriptor limit when it starts.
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

  // Connections being served now.
  std::size_t connectionCount() const;
  // The connection limit in force: the one asked for, or less when the descriptor limit is lower.
  std::size_t maxConnections() const { return m_maxConnections; }

private:
  using Clock = std::chrono::steady_clock;

  struct Worker final : IConnectionSlot {
    Worker(HttpTransport& owner, int descriptor) : owner(owner), descriptor(descriptor) {}
    void becomeIdle() override;
    bool beginRequest() override;
    void release() override;

    HttpTransport& owner;
    std::thread thread;
    std::atomic<bool> isDone{false};
    // The rest under the owner's m_workersMutex.
    int descriptor;
    bool isIdle = true;
    bool isEvicted = false;
    Clock::time_point idleSince = Clock::now();
  };

  // A refused client the accepting thread lingers on until it closes or its time is up.
  struct Refusal {
    int descriptor;
    Clock::time_point deadline;
  };

  void acceptConnections();
  // Gives the client a slot (closing the longest idle connection when none is free) or refuses it.
  void admit(int descriptor);
  void serve(int descriptor);
  void refuse(int descriptor, const std::string& reason);
  // Reads and drops what a refused client sends; false once it closed (or failed).
  bool drainRefused(int descriptor);
  void closeRefusals(bool all, Clock::time_point now);
  // Joins the workers whose connections ended (all of them when `all`).
  void reap(bool all);

  HttpLimits m_limits;
  std::size_t m_maxConnections;
  RequestHandler m_handler;
  std::string m_listenerPath;
  StopSignal m_stop;
  std::vector<int> m_listeningSockets;
  std::thread m_acceptThread;
  mutable std::mutex m_workersMutex;
  std::list<Worker> m_workers;
  // Connections that hold a slot: served and not closed to make room. Under m_workersMutex.
  std::size_t m_activeCount = 0;
  // The accepting thread's own.
  std::vector<Refusal> m_refusals;
  std::vector<char> m_scrap;
  ThrottledWarning m_refusalWarning{"refused a connection"};
  ThrottledWarning m_acceptWarning{"accepting a connection failed"};
  bool m_isStopped = false;
};

}  // namespace pryden::shared::detail
