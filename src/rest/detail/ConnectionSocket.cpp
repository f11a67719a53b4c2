/*
 * Reads and writes a non-blocking socket so that a pause can end by deadline or by the stop
 * signal. readSome and writeAll try the system call first and enter wait() only when the kernel
 * reports that it would block, then try again. wait() polls the socket together with the stop
 * descriptor where there is one. finish() ends the sending side and then drains input through
 * readSome.
 */
#include "rest/detail/ConnectionSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "rest/detail/StopSignal.h"

namespace pryden::shared::detail {

namespace {

// Without a stop descriptor, waits are cut into slices this long to look at the stop flag.
constexpr std::chrono::milliseconds stopCheckSlice{200};

int millisecondsUntil(ConnectionSocket::Clock::time_point deadline) {
  // With 0.4 ms left the cast gives 0 and the result is 1; 0 comes back only once the deadline is
  // at least a full millisecond past. The upper clamp keeps the value within an int.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ConnectionSocket::Clock::now());
  // Rounded up, so a wait never ends just before its deadline and loops without sleeping.
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count() + 1, 0, 1 << 30));
}

}  // namespace

ConnectionSocket::ConnectionSocket(int descriptor, const StopSignal& stop) : m_descriptor(descriptor), m_stop(stop) {
  // Non-blocking mode makes recv and send return at once with EAGAIN, which leaves all sleeping to
  // wait(), where the deadline and the stop signal are watched.
  const int flags = ::fcntl(m_descriptor, F_GETFL, 0);
  if (flags >= 0) {
    (void)::fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK);
  }
}

ConnectionSocket::~ConnectionSocket() {
  if (m_descriptor >= 0) {
    ::close(m_descriptor);
  }
}

ConnectionSocket::Status ConnectionSocket::wait(short events, Clock::time_point deadline) const {
  for (;;) {
    if (m_stop.isRaised()) {
      return Status::Stopped;
    }
    int timeout = millisecondsUntil(deadline);
    if (timeout == 0) {
      return Status::TimedOut;
    }
    pollfd waits[2] = {{m_descriptor, events, 0}, {m_stop.descriptor(), POLLIN, 0}};
    const nfds_t count = m_stop.descriptor() >= 0 ? 2 : 1;
    // With a second left and no stop descriptor, poll sleeps 200 ms at most, returns 0, and the
    // loop looks at the flag and recomputes the time left.
    if (count == 1) {
      timeout = std::min<int>(timeout, static_cast<int>(stopCheckSlice.count()));
    }
    const int ready = ::poll(waits, count, timeout);
    if (ready < 0) {
      // The next round computes the timeout afresh, so signals do not prolong the wait.
      if (errno == EINTR) {
        continue;
      }
      return Status::Failed;
    }
    // Checked before the socket, so a stop wins even when data is ready too.
    if (count == 2 && waits[1].revents != 0) {
      return Status::Stopped;
    }
    if (waits[0].revents != 0) {
      // An error or hang-up is reported by the read or write that follows.
      return Status::Done;
    }
  }
}

ConnectionSocket::Result ConnectionSocket::readSome(void* to, std::size_t size, Clock::time_point deadline) {
  for (;;) {
    if (m_stop.isRaised()) {
      return {0, Status::Stopped};
    }
    const ssize_t got = ::recv(m_descriptor, to, size, 0);
    if (got > 0) {
      return {static_cast<std::size_t>(got), Status::Done};
    }
    // Zero means the peer ended its side, so size must be above zero: a receive of no bytes also
    // returns 0 and would pass for Closed.
    if (got == 0) {
      return {0, Status::Closed};
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      return {0, errno == ECONNRESET ? Status::Closed : Status::Failed};
    }
    const Status waited = wait(POLLIN, deadline);
    if (waited != Status::Done) {
      return {0, waited};
    }
  }
}

ConnectionSocket::Result ConnectionSocket::writeAll(const void* from, std::size_t size,
                                                    std::chrono::milliseconds stall, bool more) {
  const auto* bytes = static_cast<const char*>(from);
  std::size_t done = 0;
  while (done < size) {
    if (m_stop.isRaised()) {
      return {done, Status::Stopped};
    }
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which by default
    // ends the process; this way it shows up as EPIPE below.
    const ssize_t sent = ::send(m_descriptor, bytes + done, size - done, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
    if (sent > 0) {
      done += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      return {done, errno == EPIPE || errno == ECONNRESET ? Status::Closed : Status::Failed};
    }
    // The deadline is renewed for each pause, so a long transfer may take far longer than stall as
    // long as it keeps moving.
    const Status waited = wait(POLLOUT, Clock::now() + stall);
    if (waited != Status::Done) {
      return {done, waited};
    }
  }
  return {done, Status::Done};
}

// Sees only what still waits in the kernel, not bytes a caller has already read into its own
// buffer. A failed query counts as no input.
bool ConnectionSocket::hasUnreadInput() const {
  int pending = 0;
  return ::ioctl(m_descriptor, FIONREAD, &pending) == 0 && pending > 0;
}

void ConnectionSocket::finish(std::chrono::milliseconds linger) {
  (void)::shutdown(m_descriptor, SHUT_WR);
  const auto deadline = Clock::now() + linger;
  char discarded[64 * 1024];
  for (;;) {
    const Result got = readSome(discarded, sizeof discarded, deadline);
    if (got.status != Status::Done) {
      return;
    }
  }
}

}  // namespace pryden::shared::detail
