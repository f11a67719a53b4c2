/*
 * Presents a blocking, length-bounded read from a connection as a cpprest stream whose operations
 * finish on the calling thread and return completed tasks. Bytes travel from receive either into
 * the reader's memory or into the body's own buffer, from which consume takes them. m_received
 * counts what came from the connection and m_consumed what the reader took, so remaining() still
 * includes bytes waiting in the buffer. While it waits, receive also judges the client's pace
 * against checkpoints of m_received and records the reason for a failure in the state.
 */
#include "rest/detail/RequestBody.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "rest/detail/ConnectionSocket.h"
#include "scenemodel/serialization/ReadOnlyByteBuffer.h"

namespace pryden::shared::detail {

namespace {

// Reads at least this large go straight into the reader's memory; smaller ones through the buffer.
constexpr std::size_t directReadBytes = std::size_t{64} << 10;
constexpr std::size_t bufferBytes = std::size_t{256} << 10;

// Runs a read of the body as a task already done, its failure as the task's exception.
template <typename Result, typename Read>
pplx::task<Result> readTask(Read read) {
  // The read runs before any task exists, so its throw is caught and packed into the task, where
  // stream callers look for errors.
  try {
    return pplx::task_from_result<Result>(read());
  } catch (const std::exception&) {
    return pplx::task_from_exception<Result>(std::current_exception());
  }
}

// The cpprest face of a request body: what an endpoint reads through `request.body()`.
class RequestBodyBuffer final : public pryden::shared::ReadOnlyByteBuffer {
public:
  explicit RequestBodyBuffer(std::shared_ptr<RequestBody> body) : m_body(std::move(body)) {}
  ~RequestBodyBuffer() override { this->_close_read(); }

  bool has_size() const override { return true; }
  utility::size64_t size() const override { return m_body->length(); }
  // Counts what can be had without waiting, so 0 does not mean the body has ended.
  size_t in_avail() const override { return m_body->buffered().size(); }
  // The bytes already received, in place; true with none at the end of the body.
  bool acquire(std::uint8_t*& ptr, size_t& count) override {
    const auto held = m_body->buffered();
    if (!held.empty()) {
      ptr = const_cast<std::uint8_t*>(held.data());
      count = held.size();
      return true;
    }
    ptr = nullptr;
    count = 0;
    return m_body->remaining() == 0;
  }
  void release(std::uint8_t*, size_t count) override { m_body->consume(count); }

private:
  pplx::task<size_t> _getn(std::uint8_t* ptr, size_t count) override {
    return readTask<size_t>([&] { return m_body->read(ptr, count); });
  }
  // One byte, read through the buffer (so a stream that steps byte by byte does not cost a
  // receive per byte).
  pplx::task<int_type> _bumpc() override { return readTask<int_type>([this] { return bump(); }); }
  int_type _sbumpc() override {
    const auto held = m_body->buffered();
    if (held.empty()) {
      // An empty buffer with bytes still due is not the end: requires_async sends the caller to
      // _bumpc, which may wait on the socket.
      return m_body->remaining() == 0 ? traits::eof() : traits::requires_async();
    }
    // consume moves an index and leaves the bytes in place, so `held` can still be read after it.
    m_body->consume(1);
    return static_cast<int_type>(held[0]);
  }
  pplx::task<int_type> _getc() override { return readTask<int_type>([this] { return peek(); }); }
  int_type _sgetc() override {
    const auto held = m_body->buffered();
    if (held.empty()) {
      return m_body->remaining() == 0 ? traits::eof() : traits::requires_async();
    }
    return static_cast<int_type>(held[0]);
  }
  pplx::task<int_type> _nextc() override {
    // Drops the current byte and peeks at the one after: with "ab" held, it returns 'b' and leaves
    // it unread.
    return readTask<int_type>([this] {
      (void)bump();
      return peek();
    });
  }
  pplx::task<int_type> _ungetc() override { return pplx::task_from_result<int_type>(traits::eof()); }
  size_t _scopy(std::uint8_t*, size_t) override { return 0; }

  int_type bump() {
    if (!m_body->fill()) {
      return traits::eof();
    }
    const std::uint8_t byte = m_body->buffered()[0];
    m_body->consume(1);
    return static_cast<int_type>(byte);
  }
  int_type peek() { return m_body->fill() ? static_cast<int_type>(m_body->buffered()[0]) : traits::eof(); }

  std::shared_ptr<RequestBody> m_body;
};

}  // namespace

RequestBody::RequestBody(ConnectionSocket& socket, std::span<const char> early, std::uint64_t length, BodyPace pace,
                         std::function<bool()> beforeFirstWait)
    : m_socket(&socket), m_length(length), m_pace(pace), m_beforeFirstWait(std::move(beforeFirstWait)) {
  // Bytes beyond the declared length do not belong to this body: with a length of 10 and 14 early
  // bytes, 10 are kept.
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(early.size(), length));
  // Counted before the first checkpoint is taken, so early bytes cancel out of a window's
  // difference and do not improve the measured rate.
  m_received = count;
  if (count > 0) {
    m_buffer.assign(early.begin(), early.begin() + static_cast<std::ptrdiff_t>(count));
    m_bufferEnd = count;
  }
  if (m_length == 0) {
    m_state = State::Complete;
  }
}

std::span<const std::uint8_t> RequestBody::buffered() const {
  return {m_buffer.data() + m_bufferBegin, m_bufferEnd - m_bufferBegin};
}

void RequestBody::consume(std::size_t count) {
  // The clamp keeps m_bufferBegin from passing m_bufferEnd, whatever count a stream reader
  // releases.
  count = std::min(count, m_bufferEnd - m_bufferBegin);
  m_bufferBegin += count;
  m_consumed += count;
  if (m_consumed == m_length) {
    m_state = State::Complete;
  }
}

// Waits for one successful socket read and adds it to m_received. Advancing m_consumed is left to
// the callers, since bytes put into the buffer have not reached the reader yet.
std::size_t RequestBody::receive(std::uint8_t* to, std::size_t count) {
  if (m_socket == nullptr) {
    throw std::runtime_error("the request is over");
  }
  switch (m_state) {
    case State::TimedOut: throw std::runtime_error("the body stalled");
    case State::TooSlow: throw std::runtime_error("the body arrived too slowly");
    case State::Broken: throw std::runtime_error("the connection ended inside the body");
    case State::Stopped: throw std::runtime_error("the server is stopping");
    default: break;
  }
  if (m_beforeFirstWait) {
    // Moved out and cleared before the call, so it cannot run a second time even if it throws; a
    // moved-from std::function is not guaranteed to be empty.
    const auto before = std::move(m_beforeFirstWait);
    m_beforeFirstWait = nullptr;
    if (!before()) {
      m_state = State::Broken;
      throw std::runtime_error("the connection ended inside the body");
    }
  }
  using Clock = ConnectionSocket::Clock;
  // Set anew for each receive, so it limits one pause and not the time of the whole body.
  const Clock::time_point stallDeadline = Clock::now() + m_pace.stallTimeout;
  if (m_pace.minBytesPerSecond > 0 && !m_nextCheckpoint) {
    // The pace counts from the first wait: an endpoint may take its time before it reads.
    m_checkpoints.push_back(m_received);
    m_nextCheckpoint = Clock::now() + m_pace.window / 4;
  }
  for (;;) {
    if (!passCheckpoints(Clock::now())) {
      m_state = State::TooSlow;
      throw std::runtime_error("the body arrived at " + std::to_string(m_lastRate) + " bytes a second, less than " +
                               std::to_string(m_pace.minBytesPerSecond));
    }
    // Waking at the next checkpoint lets the rate be judged while nothing arrives. With a rate set
    // and the default times, the first wait is interrupted after 7.5 s and goes on towards the
    // same 30 s stall deadline.
    const Clock::time_point deadline = m_nextCheckpoint ? std::min(stallDeadline, *m_nextCheckpoint) : stallDeadline;
    const auto got = m_socket->readSome(to, count, deadline);
    if (got.status == ConnectionSocket::Status::TimedOut && Clock::now() < stallDeadline) {
      // A checkpoint, not the end of the pause.
      continue;
    }
    switch (got.status) {
      case ConnectionSocket::Status::Done:
        // Bytes that arrived after a checkpoint count towards the next window.
        if (!passCheckpoints(Clock::now())) {
          m_state = State::TooSlow;
          throw std::runtime_error("the body arrived at " + std::to_string(m_lastRate) +
                                   " bytes a second, less than " + std::to_string(m_pace.minBytesPerSecond));
        }
        m_received += got.bytes;
        return got.bytes;
      case ConnectionSocket::Status::TimedOut:
        m_state = State::TimedOut;
        throw std::runtime_error("the body stalled for more than " + std::to_string(m_pace.stallTimeout.count()) +
                                 " ms");
      case ConnectionSocket::Status::Stopped:
        m_state = State::Stopped;
        throw std::runtime_error("the server is stopping");
      case ConnectionSocket::Status::Closed:
      case ConnectionSocket::Status::Failed:
        m_state = State::Broken;
        throw std::runtime_error("the connection ended after " + std::to_string(m_consumed) + " of " +
                                 std::to_string(m_length) + " body bytes");
    }
  }
}

bool RequestBody::passCheckpoints(std::chrono::steady_clock::time_point now) {
  if (!m_nextCheckpoint) {
    return true;
  }
  constexpr std::size_t quartersPerWindow = 4;
  // A window under 4 ms divides to zero, and a zero step would keep the loop below from ending.
  const auto step = std::max<std::chrono::steady_clock::duration>(m_pace.window / quartersPerWindow,
                                                                 std::chrono::milliseconds(1));
  while (now >= *m_nextCheckpoint) {
    m_checkpoints.push_back(m_received);
    *m_nextCheckpoint += step;
    if (m_checkpoints.size() > quartersPerWindow + 1) {
      m_checkpoints.pop_front();
    }
    // The starting mark and four passed quarters make five marks, so nothing is judged before a
    // full window. With a 30 s window, a minimum of 1000 and marks 0, 10000, 15000, 20000, 24000,
    // the 24000 bytes fall short of 30000 and m_lastRate becomes 800.
    if (m_checkpoints.size() == quartersPerWindow + 1) {
      const std::uint64_t bytes = m_checkpoints.back() - m_checkpoints.front();
      const double seconds = std::chrono::duration<double>(step * quartersPerWindow).count();
      if (static_cast<double>(bytes) < static_cast<double>(m_pace.minBytesPerSecond) * seconds) {
        m_lastRate = static_cast<std::uint64_t>(static_cast<double>(bytes) / seconds);
        return false;
      }
    }
  }
  return true;
}

bool RequestBody::fill() {
  // Held bytes must be used up first, because refill writes from the buffer's start and would
  // overwrite them.
  if (m_bufferBegin != m_bufferEnd) {
    return true;
  }
  return remaining() > 0 && refill();
}

bool RequestBody::refill() {
  // Allocated at the first refill, so a body served by early bytes or large reads does not pay for
  // it.
  if (m_buffer.size() < bufferBytes) {
    m_buffer.resize(bufferBytes);
  }
  m_bufferBegin = 0;
  // Capped at the body's end, so bytes of a following request are left on the connection.
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remaining(), m_buffer.size()));
  m_bufferEnd = receive(m_buffer.data(), wanted);
  return m_bufferEnd > 0;
}

// Can return less than asked, so callers repeat it until they have enough or get 0. With 300 bytes
// held, a read of 100000 returns those 300; the next such read finds the buffer empty and, if at
// least 65536 bytes remain, receives directly.
std::size_t RequestBody::read(std::uint8_t* to, std::size_t count) {
  // Checked here as well as in receive, which a read served from the buffer does not reach.
  if (m_socket == nullptr) {
    throw std::runtime_error("the request is over");
  }
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, remaining()));
  if (count == 0) {
    return 0;
  }
  if (m_bufferBegin == m_bufferEnd) {
    if (count >= directReadBytes) {
      const std::size_t got = receive(to, count);
      // consume is no help here, as it counts buffered bytes only; the total and the Complete
      // state are updated by hand.
      m_consumed += got;
      if (m_consumed == m_length) {
        m_state = State::Complete;
      }
      return got;
    }
    if (!refill()) {
      return 0;
    }
  }
  const auto held = buffered();
  const std::size_t step = std::min(count, held.size());
  std::memcpy(to, held.data(), step);
  consume(step);
  return step;
}

bool RequestBody::discardRest(std::uint64_t maxBytes) {
  // Gives up before reading anything when too much is left, instead of dropping a part first.
  if (remaining() > maxBytes) {
    return false;
  }
  try {
    std::uint8_t scrap[16 * 1024];
    while (remaining() > 0) {
      (void)read(scrap, sizeof scrap);
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// The stream shares ownership of the body, so the body outlives the exchange if an endpoint keeps
// the stream.
concurrency::streams::istream RequestBody::openStream(std::shared_ptr<RequestBody> body) {
  const concurrency::streams::streambuf<std::uint8_t> buffer(std::make_shared<RequestBodyBuffer>(std::move(body)));
  return concurrency::streams::istream(buffer);
}

}  // namespace pryden::shared::detail
