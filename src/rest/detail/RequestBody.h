#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <cpprest/streams.h>

namespace pryden::shared::detail {

class ConnectionSocket;

// How slowly a body may arrive.
struct BodyPace {
  // The longest pause.
  std::chrono::milliseconds stallTimeout{30000};
  // Once `window` has passed since the body was first waited for, the bytes of each window must
  // average this rate; 0 checks nothing.
  std::uint64_t minBytesPerSecond = 0;
  std::chrono::milliseconds window{30000};
};

// The body of one request of a known length, read from its connection only when an endpoint asks
// for it: never held whole, and a body nobody reads costs nothing. The bytes that arrived with the
// header come first. A large read goes straight from the socket into the reader's memory; small
// ones are served from a buffer of the body's own, refilled by one receive at a time.
// Connection thread only.
class RequestBody {
public:
  enum class State {
    Reading,
    // Every byte of the body was read.
    Complete,
    // The client paused longer than the body time-out.
    TimedOut,
    // The client sent slower than the minimum rate.
    TooSlow,
    // The client closed the connection (or it failed) inside the body.
    Broken,
    // The transport is stopping.
    Stopped,
  };

  // `early`: body bytes already received with the header (at most `length`). `beforeFirstWait`
  // runs once, before the body is first waited for on the socket (it answers "Expect:
  // 100-continue"); false from it ends the body as Broken.
  RequestBody(ConnectionSocket& socket, std::span<const char> early, std::uint64_t length, BodyPace pace,
              std::function<bool()> beforeFirstWait);

  // Up to `count` bytes; 0 at the end of the body. Throws std::runtime_error (the reason) when the
  // body cannot be read: a time-out, a closed connection, a stopping transport, or after detach().
  std::size_t read(std::uint8_t* to, std::size_t count);
  // The bytes received and not read yet, in place; consume() takes them.
  std::span<const std::uint8_t> buffered() const;
  void consume(std::size_t count);
  // Makes buffered() hold at least one byte, receiving when it is empty; false at the end of the
  // body. Throws as read() does.
  bool fill();

  std::uint64_t length() const { return m_length; }
  // Bytes of the body not read yet.
  std::uint64_t remaining() const { return m_length - m_consumed; }
  State state() const { return m_state; }
  // The rate of the last window when the body was refused as TooSlow, in bytes a second.
  std::uint64_t lastRate() const { return m_lastRate; }
  const BodyPace& pace() const { return m_pace; }
  // Reads and drops what is left, for at most `maxBytes`; true when the body ended so.
  bool discardRest(std::uint64_t maxBytes);
  // Ends the exchange: every later read throws, so a stream kept by an endpoint never touches the
  // connection again.
  void detach() { m_socket = nullptr; }

  // A read-only cpprest stream buffer over the body, for the request an endpoint receives.
  static concurrency::streams::istream openStream(std::shared_ptr<RequestBody> body);

private:
  // Receives into the body's buffer; false when nothing could be had (state set).
  bool refill();
  std::size_t receive(std::uint8_t* to, std::size_t count);
  // Records the rate checkpoints passed by `now`; false when the last window was too slow.
  bool passCheckpoints(std::chrono::steady_clock::time_point now);

  ConnectionSocket* m_socket;
  std::uint64_t m_length;
  std::uint64_t m_consumed = 0;
  BodyPace m_pace;
  // Bytes taken from the socket (with the early ones), and the count at each checkpoint a quarter
  // window apart from the first wait on; the last five are kept, one window's worth.
  std::uint64_t m_received = 0;
  std::optional<std::chrono::steady_clock::time_point> m_nextCheckpoint;
  std::deque<std::uint64_t> m_checkpoints;
  std::uint64_t m_lastRate = 0;
  std::function<bool()> m_beforeFirstWait;
  std::vector<std::uint8_t> m_buffer;
  std::size_t m_bufferBegin = 0;
  std::size_t m_bufferEnd = 0;
  State m_state = State::Reading;
};

}  // namespace pryden::shared::detail
