#pragma once

#include <chrono>
#include <cstddef>

namespace pryden::shared::detail {

class StopSignal;

// One accepted TCP connection with waits bounded in time and ended by the transport's stop signal.
// Owns the descriptor. Used by one thread at a time.
class ConnectionSocket {
public:
  using Clock = std::chrono::steady_clock;

  enum class Status {
    Done,
    // Nothing arrived (or nothing could be sent) in time.
    TimedOut,
    // The transport is stopping.
    Stopped,
    // The peer ended its side of the connection.
    Closed,
    Failed,
  };
  struct Result {
    std::size_t bytes = 0;
    Status status = Status::Done;
  };

  ConnectionSocket(int descriptor, const StopSignal& stop);
  ~ConnectionSocket();
  ConnectionSocket(const ConnectionSocket&) = delete;
  ConnectionSocket& operator=(const ConnectionSocket&) = delete;

  // What has arrived, up to `size` bytes, waiting for the first of them until the deadline: some
  // bytes with Done, or none with the reason.
  Result readSome(void* to, std::size_t size, Clock::time_point deadline);
  // Every byte, each pause no longer than `stall`. `more`: further bytes follow at once, so small
  // pieces may wait to go out together.
  Result writeAll(const void* from, std::size_t size, std::chrono::milliseconds stall, bool more = false);
  // Whether the peer has sent bytes that nobody read yet.
  bool hasUnreadInput() const;
  // Ends the sending side, then throws away what still arrives until the peer ends its side, for at
  // most `linger`: closing with unread input makes the system reset the connection, and the peer
  // could lose the last answer with it. The descriptor is closed by the destructor.
  void finish(std::chrono::milliseconds linger);

private:
  // Waits until the descriptor is ready for `events` (POLLIN or POLLOUT).
  Status wait(short events, Clock::time_point deadline) const;

  int m_descriptor;
  const StopSignal& m_stop;
};

}  // namespace pryden::shared::detail
