/*
 * Serves loopback HTTP clients with one accepting thread and one worker thread for each admitted
 * connection. The accepting thread polls the listening sockets, the refused clients and the stop
 * signal together; a new descriptor goes through admit to either serve or refuse. The worker list,
 * the active count and the idle and evicted flags are shared under m_workersMutex, while the
 * refusals and the drain buffer belong to the accepting thread and need no lock. On stopping, the
 * accepting thread is joined before the workers, because until then it may still add some.
 */
#include "rest/detail/HttpTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

#include "logging/Log.h"
#include "rest/detail/HttpConnection.h"

namespace pryden::shared::detail {

namespace {

constexpr int listenBacklog = 128;

// Reads errno, so it has to run before another call can change it. A port in use gives "bind: "
// followed by the system's text.
std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A listening socket on one loopback address, or -1 with the reason.
int listenOn(int family, std::uint16_t port, std::string& error) {
  // Non-blocking, because the accept loop keeps accepting until the queue is empty and must then
  // get EAGAIN instead of sleeping.
  const int descriptor = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) {
    error = systemError("socket");
    return -1;
  }
  // Lets a restarted process bind the port while connections of the previous run are still in
  // TIME_WAIT.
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
    // The text is built before close, which may overwrite errno.
    error = systemError(bound != 0 ? "bind" : "listen");
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// The answer to a client past the connection limit.
constexpr std::string_view busyAnswer =
    "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nConnection: close\r\nContent-Type: application/json\r\n"
    "Content-Length: 37\r\n\r\n{\"Error\": \"too many connections open\"}";
// How long a refused client is given to read its answer while what it still sends is drained.
constexpr std::chrono::milliseconds refusalLinger{1000};
// Refused clients lingered on at once; past this the oldest is closed (each holds a descriptor).
constexpr std::size_t maxLingeringRefusals = 32;
// Bytes drained from one refused client per wake, so one fast sender cannot hold the thread.
constexpr std::size_t drainPerWake = std::size_t{1} << 20;
// Out of descriptors, accepting pauses this long: the listening socket stays readable meanwhile,
// and polling it again at once would spin.
constexpr std::chrono::milliseconds acceptPause{100};
// Descriptors the process keeps for everything but connections (files, images, the log, the GL
// driver, refused clients), at most half its limit.
constexpr rlim_t descriptorReserve = 128;

// FIONREAD counts the waiting bytes without consuming them, so the worker still reads them itself.
// A failed query counts as no input.
bool hasUnreadInput(int descriptor) {
  int pending = 0;
  return ::ioctl(descriptor, FIONREAD, &pending) == 0 && pending > 0;
}

// Shortages that an immediate retry would most likely meet again, so they pause accepting instead
// of only being logged.
bool isOutOfResources(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

// With 0.4 ms left the cast gives 0 and the result is 1; a time 5 ms past gives -4, clamped to 0,
// so poll returns at once. The upper bound keeps the value within int.
int millisecondsUntil(std::chrono::steady_clock::time_point when, std::chrono::steady_clock::time_point now) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count();
  // Rounded up, so a wait never ends just before its time and loops without sleeping.
  return static_cast<int>(std::clamp<long long>(left + 1, 0, 1 << 30));
}

}  // namespace

HttpTransport::HttpTransport(HttpLimits limits, RequestHandler handler, std::string listenerPath)
    : m_limits(limits),
      m_maxConnections(std::max<std::size_t>(limits.maxConnections, 1)),
      m_handler(std::move(handler)),
      m_listenerPath(std::move(listenerPath)),
      m_scrap(std::size_t{64} << 10) {}

// Connections are given references to the limits, the stop signal, the handler and the path, so
// their threads must be joined before these members are destroyed.
HttpTransport::~HttpTransport() { stop(); }

bool HttpTransport::start(std::uint16_t port, std::string& error) {
  rlimit descriptors{};
  if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY) {
    // A limit of 1024 keeps 128 and leaves 896 for connections; a limit of 100 keeps 50 and leaves
    // 50.
    const rlim_t reserve = std::min(descriptorReserve, descriptors.rlim_cur / 2);
    const auto available = static_cast<std::size_t>(std::max<rlim_t>(descriptors.rlim_cur - reserve, 1));
    if (m_maxConnections > available) {
      LOG(WARNING) << "[REST] at most " << available << " connections at once, not " << m_maxConnections
                   << ": the process may open " << descriptors.rlim_cur << " descriptors and keeps " << reserve
                   << " of them for everything else";
      m_maxConnections = available;
    }
  }
  const int ipv4 = listenOn(AF_INET, port, error);
  if (ipv4 < 0) {
    return false;
  }
  m_listeningSockets.push_back(ipv4);
  // Kept apart from the caller's error, since start still succeeds without IPv6.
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
    // No thread uses the sockets yet, so they can be closed here, and a later stop finds nothing
    // to close or join.
    for (const int descriptor : m_listeningSockets) {
      ::close(descriptor);
    }
    m_listeningSockets.clear();
    return false;
  }
  return true;
}

void HttpTransport::stop() {
  // Makes the destructor's call harmless after an explicit stop.
  if (m_isStopped) {
    return;
  }
  m_isStopped = true;
  m_stop.raise();
  if (m_acceptThread.joinable()) {
    m_acceptThread.join();
  }
  // Closed only after the join: the accepting thread polls these numbers, and a closed number
  // could be reused for another file.
  for (const int descriptor : m_listeningSockets) {
    ::close(descriptor);
  }
  m_listeningSockets.clear();
  reap(true);
}

// An evicted connection is left out at once, even while its thread is still ending.
std::size_t HttpTransport::connectionCount() const {
  std::lock_guard lock(m_workersMutex);
  return m_activeCount;
}

void HttpTransport::acceptConnections() {
  Clock::time_point listenAgainAt{};
  std::vector<pollfd> waits;
  while (!m_stop.isRaised()) {
    Clock::time_point now = Clock::now();
    const bool isListening = now >= listenAgainAt;
    waits.clear();
    if (isListening) {
      for (const int descriptor : m_listeningSockets) {
        waits.push_back({descriptor, POLLIN, 0});
      }
    }
    // Refusal i is polled at waits[refusalsAt + i]. During a pause the listening sockets are left
    // out and this offset is 0.
    const std::size_t refusalsAt = waits.size();
    for (const Refusal& refusal : m_refusals) {
      waits.push_back({refusal.descriptor, POLLIN, 0});
    }
    if (m_stop.descriptor() >= 0) {
      waits.push_back({m_stop.descriptor(), POLLIN, 0});
    }
    // Wake for whatever is due first: a refused client's time, the end of a pause, a log line.
    std::optional<Clock::time_point> wake;
    const auto earlier = [&wake](std::optional<Clock::time_point> when) {
      if (when && (!wake || *when < *wake)) {
        wake = when;
      }
    };
    for (const Refusal& refusal : m_refusals) {
      earlier(refusal.deadline);
    }
    if (!isListening) {
      earlier(listenAgainAt);
    }
    earlier(m_refusalWarning.dueAt());
    earlier(m_acceptWarning.dueAt());
    // With nothing due, -1 lets poll sleep until a descriptor wakes it.
    int timeout = wake ? millisecondsUntil(*wake, now) : -1;
    // Without a descriptor to poll, a raised stop is noticed only by the loop condition, so no
    // wait may exceed 200 ms.
    if (m_stop.descriptor() < 0) {
      timeout = timeout < 0 ? 200 : std::min(timeout, 200);
    }
    const int ready = ::poll(waits.data(), static_cast<nfds_t>(waits.size()), timeout);
    if (ready < 0 && errno != EINTR) {
      LOG(WARNING) << "[REST] " << systemError("waiting for connections failed");
      break;
    }
    // A worker that ends is not among the polled descriptors; its thread is joined after whichever
    // wake comes next.
    reap(false);
    now = Clock::now();
    m_refusalWarning.flush(now);
    m_acceptWarning.flush(now);
    // A time-out or an interrupted poll leaves no events to act on, only deadlines.
    if (ready <= 0) {
      closeRefusals(false, now);
      continue;
    }
    // Refused clients first: the vector may grow while new ones are accepted below.
    for (std::size_t i = m_refusals.size(); i-- > 0;) {
      // Going backwards, erasing entry i leaves the lower entries matched with their poll results.
      // Deadlines are checked only after this loop, as closing by deadline would shift the indexes
      // too.
      if (waits[refusalsAt + i].revents != 0 && !drainRefused(m_refusals[i].descriptor)) {
        ::close(m_refusals[i].descriptor);
        m_refusals.erase(m_refusals.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    closeRefusals(false, now);
    for (std::size_t i = 0; isListening && i < m_listeningSockets.size(); ++i) {
      if (waits[i].revents == 0) {
        continue;
      }
      for (;;) {
        const int client = ::accept4(m_listeningSockets[i], nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client >= 0) {
          admit(client);
          continue;
        }
        // Saved first, because building the warning may change errno.
        const int error = errno;
        if (isOutOfResources(error)) {
          m_acceptWarning.note(std::string(std::strerror(error)) + "; accepting again in " +
                               std::to_string(acceptPause.count()) + " ms");
          listenAgainAt = Clock::now() + acceptPause;
        } else if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR && error != ECONNABORTED) {
          m_acceptWarning.note(std::strerror(error));
        }
        break;
      }
      // The shortage concerns the whole process, so the other listening socket is not tried
      // either.
      if (Clock::now() < listenAgainAt) {
        break;
      }
    }
  }
  closeRefusals(true, Clock::now());
}

void HttpTransport::admit(int descriptor) {
  bool hasSlot = false;
  {
    std::lock_guard lock(m_workersMutex);
    if (m_activeCount >= m_maxConnections) {
      // The lock is held from this search through shutdown. A worker needs the same lock to
      // release its descriptor before closing it, so the number still names the chosen connection.
      Worker* longestIdle = nullptr;
      for (Worker& worker : m_workers) {
        // One whose request has arrived but not been read yet is no longer idle.
        if (worker.isIdle && !worker.isEvicted && worker.descriptor >= 0 &&
            (longestIdle == nullptr || worker.idleSince < longestIdle->idleSince) && !hasUnreadInput(worker.descriptor)) {
          longestIdle = &worker;
        }
      }
      if (longestIdle != nullptr) {
        // Wakes its thread, which finds the connection closed and ends; the client sees an orderly
        // close between requests, as at its idle time-out.
        longestIdle->isEvicted = true;
        // Counted down here, not when the old thread ends, so the new client gets the slot at
        // once: with a limit of 4, the count goes from 4 to 3 and serve brings it back to 4.
        // Threads may briefly outnumber the limit.
        --m_activeCount;
        (void)::shutdown(longestIdle->descriptor, SHUT_RDWR);
      }
    }
    // Stays true after the lock is dropped, since only the accepting thread raises the count.
    hasSlot = m_activeCount < m_maxConnections;
  }
  if (!hasSlot) {
    refuse(descriptor, std::to_string(m_maxConnections) + " are open already, each inside a request");
    return;
  }
  const int one = 1;
  (void)::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  serve(descriptor);
}

void HttpTransport::serve(int descriptor) {
  std::unique_lock lock(m_workersMutex);
  // A list node keeps its address while others come and go, and when reap splices it away, so the
  // thread can hold a reference to its own worker.
  Worker& worker = m_workers.emplace_back(*this, descriptor);
  ++m_activeCount;
  try {
    worker.thread = std::thread([this, descriptor, &worker] {
      const StopSignal::ThreadScope scope(m_stop);
      // Whatever goes wrong in one connection ends that connection only.
      try {
        HttpConnection connection(descriptor, m_limits, m_stop, m_handler, m_listenerPath, &worker);
        connection.run();
      } catch (const std::exception& failure) {
        LOG(WARNING) << "[REST] a connection ended on an error: " << failure.what();
      } catch (...) {
        LOG(WARNING) << "[REST] a connection ended on an unknown error";
      }
      // Also covers a connection whose constructor threw; releasing twice just sets the same
      // values again.
      worker.release();
      {
        std::lock_guard done(m_workersMutex);
        // An evicted worker's slot was already given back in admit, and counting it down again
        // would admit one client too many.
        if (!worker.isEvicted) {
          --m_activeCount;
        }
        worker.isEvicted = true;
      }
      // Set last, so that when reap joins this thread there is almost nothing left to wait for.
      worker.isDone = true;
    });
  } catch (const std::system_error& failure) {
    --m_activeCount;
    // The lock has been held since the worker was added, so the last element is still this one. No
    // connection took the descriptor, so refuse takes it over.
    m_workers.pop_back();
    lock.unlock();
    refuse(descriptor, std::string("no thread for it (") + failure.what() + ")");
  }
}

void HttpTransport::Worker::becomeIdle() {
  std::lock_guard lock(owner.m_workersMutex);
  isIdle = true;
  // Restarted at each wait, so admit compares the time since the last request, not the age of the
  // connection.
  idleSince = Clock::now();
}

// Shares the lock with the eviction in admit, so one of them comes first: either admit sees a busy
// worker and passes it over, or this returns false.
bool HttpTransport::Worker::beginRequest() {
  std::lock_guard lock(owner.m_workersMutex);
  isIdle = false;
  return !isEvicted;
}

void HttpTransport::Worker::release() {
  std::lock_guard lock(owner.m_workersMutex);
  // From here admit skips this worker; the number may soon belong to another file.
  descriptor = -1;
  isIdle = false;
}

void HttpTransport::refuse(int descriptor, const std::string& reason) {
  m_refusalWarning.note(reason);
  // A fresh socket's buffer takes the short answer whole.
  (void)::send(descriptor, busyAnswer.data(), busyAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)::shutdown(descriptor, SHUT_WR);
  if (m_refusals.size() >= maxLingeringRefusals) {
    ::close(m_refusals.front().descriptor);
    // Entries are appended with the same linger time and erasing keeps their order, so the front
    // is the oldest.
    m_refusals.erase(m_refusals.begin());
  }
  m_refusals.push_back({descriptor, Clock::now() + refusalLinger});
}

// True means keep lingering: nothing more to read for now, or the budget of this wake is used up
// (16 full reads of 64 KiB). An orderly close reads 0 and gives false, as do other errors.
bool HttpTransport::drainRefused(int descriptor) {
  std::size_t drained = 0;
  while (drained < drainPerWake) {
    const ssize_t got = ::recv(descriptor, m_scrap.data(), m_scrap.size(), MSG_DONTWAIT);
    if (got > 0) {
      drained += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

void HttpTransport::closeRefusals(bool all, Clock::time_point now) {
  for (std::size_t i = m_refusals.size(); i-- > 0;) {
    if (all || now >= m_refusals[i].deadline) {
      ::close(m_refusals[i].descriptor);
      m_refusals.erase(m_refusals.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void HttpTransport::reap(bool all) {
  std::list<Worker> ended;
  {
    std::lock_guard lock(m_workersMutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
      // Taken before the splice, after which the iterator would walk the other list.
      const auto next = std::next(it);
      if (all || it->isDone) {
        ended.splice(ended.end(), m_workers, it);
      }
      it = next;
    }
  }
  // Joined without the lock, because a worker takes that mutex on its way out and joining under it
  // would deadlock. The workers are destroyed on return, after their joins.
  for (Worker& worker : ended) {
    if (worker.thread.joinable()) {
      worker.thread.join();
    }
  }
}

}  // namespace pryden::shared::detail
