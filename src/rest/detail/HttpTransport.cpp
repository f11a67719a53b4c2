#include "rest/detail/HttpTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "logging/Log.h"
#include "rest/detail/HttpConnection.h"

namespace pryden::shared::detail {

namespace {

constexpr int listenBacklog = 128;

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A listening socket on one loopback address, or -1 with the reason.
int listenOn(int family, std::uint16_t port, std::string& error) {
  const int descriptor = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) {
    error = systemError("socket");
    return -1;
  }
  const int one = 1;
  (void)::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  int bound = -1;
  if (family == AF_INET) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } else {
    (void)::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  if (bound != 0 || ::listen(descriptor, listenBacklog) != 0) {
    error = systemError(bound != 0 ? "bind" : "listen");
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// The connection limit's answer, written without waiting: the client is not worth a thread.
void refuseBusy(int descriptor) {
  static constexpr char busy[] =
      "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  (void)::send(descriptor, busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)::shutdown(descriptor, SHUT_WR);
  ::close(descriptor);
}

}  // namespace

HttpTransport::HttpTransport(HttpLimits limits, RequestHandler handler, std::string listenerPath)
    : m_limits(limits), m_handler(std::move(handler)), m_listenerPath(std::move(listenerPath)) {}

HttpTransport::~HttpTransport() { stop(); }

bool HttpTransport::start(std::uint16_t port, std::string& error) {
  const int ipv4 = listenOn(AF_INET, port, error);
  if (ipv4 < 0) {
    return false;
  }
  m_listeningSockets.push_back(ipv4);
  std::string ipv6Error;
  const int ipv6 = listenOn(AF_INET6, port, ipv6Error);
  if (ipv6 >= 0) {
    m_listeningSockets.push_back(ipv6);
  } else {
    LOG(INFO) << "[REST] listening on 127.0.0.1 only, not on [::1]: " << ipv6Error;
  }
  try {
    m_acceptThread = std::thread([this] { acceptConnections(); });
  } catch (const std::system_error& failure) {
    error = failure.what();
    for (const int descriptor : m_listeningSockets) {
      ::close(descriptor);
    }
    m_listeningSockets.clear();
    return false;
  }
  return true;
}

void HttpTransport::stop() {
  if (m_isStopped) {
    return;
  }
  m_isStopped = true;
  m_stop.raise();
  if (m_acceptThread.joinable()) {
    m_acceptThread.join();
  }
  for (const int descriptor : m_listeningSockets) {
    ::close(descriptor);
  }
  m_listeningSockets.clear();
  reap(true);
}

void HttpTransport::acceptConnections() {
  std::vector<pollfd> waits;
  for (const int descriptor : m_listeningSockets) {
    waits.push_back({descriptor, POLLIN, 0});
  }
  if (m_stop.descriptor() >= 0) {
    waits.push_back({m_stop.descriptor(), POLLIN, 0});
  }
  while (!m_stop.isRaised()) {
    const int ready = ::poll(waits.data(), static_cast<nfds_t>(waits.size()), m_stop.descriptor() >= 0 ? -1 : 200);
    if (ready < 0 && errno != EINTR) {
      LOG(WARNING) << "[REST] " << systemError("waiting for connections failed");
      return;
    }
    reap(false);
    for (std::size_t i = 0; i < m_listeningSockets.size() && ready > 0; ++i) {
      if (waits[i].revents == 0) {
        continue;
      }
      for (;;) {
        const int client = ::accept4(m_listeningSockets[i], nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
          // EAGAIN: nobody else waits; anything else (out of descriptors) is retried at the next wake.
          LOG_IF(WARNING, errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
              << "[REST] " << systemError("accepting a connection failed");
          break;
        }
        if (m_connectionCount.load() >= m_limits.maxConnections) {
          LOG(WARNING) << "[REST] refused a connection: " << m_limits.maxConnections << " are open already";
          refuseBusy(client);
          continue;
        }
        const int one = 1;
        (void)::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        serve(client);
      }
    }
  }
}

void HttpTransport::serve(int descriptor) {
  std::lock_guard lock(m_workersMutex);
  Worker& worker = m_workers.emplace_back();
  ++m_connectionCount;
  try {
    worker.thread = std::thread([this, descriptor, &worker] {
      {
        HttpConnection connection(descriptor, m_limits, m_stop, m_handler, m_listenerPath);
        connection.run();
      }
      --m_connectionCount;
      worker.isDone = true;
    });
  } catch (const std::system_error& failure) {
    LOG(WARNING) << "[REST] refused a connection: no thread for it (" << failure.what() << ")";
    --m_connectionCount;
    m_workers.pop_back();
    refuseBusy(descriptor);
  }
}

void HttpTransport::reap(bool all) {
  std::list<Worker> ended;
  {
    std::lock_guard lock(m_workersMutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
      const auto next = std::next(it);
      if (all || it->isDone) {
        ended.splice(ended.end(), m_workers, it);
      }
      it = next;
    }
  }
  for (Worker& worker : ended) {
    if (worker.thread.joinable()) {
      worker.thread.join();
    }
  }
}

}  // namespace pryden::shared::detail
