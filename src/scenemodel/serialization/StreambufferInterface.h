#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <streambuf>

#include "scenemodel/serialization/SerializationDataType.h"

namespace pryden::shared {

// A byte stream buffer that produces one binary transfer format when read from (sending) and
// consumes it when written to (receiving). It never copies its payload through a buffer of its
// own: its get or put area is, region by region, its header and then the record's memory.
//
// A stream buffer serves one transfer in one direction on one thread and is then released.
// Receiving is two-phase: the bytes are written in, then completeReceive() decides whether the
// body was complete and well formed and only then hands the received record over. A body that is
// abandoned (read error, destruction) changes nothing outside the stream buffer.
class StreambufferInterface : public std::streambuf {
public:
  ~StreambufferInterface() override = default;

  // Size in bytes of what the stream carries, as each format defines it; 0 means nothing to send.
  virtual std::uint64_t getPayloadSize() const = 0;
  // The format's data type, or Undefined when the stream has nothing it could carry.
  virtual SerializationDataType getDataType() const = 0;
  // Sending: every byte the stream will give, header included, so its body can say how long it
  // is (the REST listener takes no body without a length). Nothing when it cannot tell.
  virtual std::optional<std::uint64_t> getSendSize() const { return std::nullopt; }
  // Ends a receive after the last byte of the body. True when the header was accepted and exactly
  // the announced bytes arrived; the received content is handed over then. False (logged) for an
  // empty, truncated or rejected body; nothing is handed over. Only the first call can succeed.
  [[nodiscard]] virtual bool completeReceive() = 0;

  // The free room of the current put area, for a body reader that writes straight into the
  // record's memory; empty when the next byte must go through sputc (to move to the next region).
  std::span<char> receiveArea() { return {pptr(), static_cast<std::size_t>(epptr() - pptr())}; }
  // Marks `count` bytes of receiveArea() as written; count must not exceed its size.
  void commitReceived(std::size_t count);
  // Before a receive: the body is exactly this long (the message's Content-Length). A header that
  // announces another size is then refused as soon as it is complete, before anything it announces
  // is allocated; without it only the stream's own cap bounds what a header may announce.
  void expectBodySize(std::uint64_t bytes) { m_expectedBodySize = bytes; }
  std::optional<std::uint64_t> expectedBodySize() const { return m_expectedBodySize; }

protected:
  // After commitReceived: more of the current put area holds body bytes (a stream that follows its
  // body as it arrives, hashing it, looks at pptr()).
  virtual void onReceived() {}

  // One sending step over two regions: the header, then the payload (skipped when empty), then the
  // end of the stream. `state` is the derived stream's own state (Idle, Header, Finished and
  // `payloadState`). The get area points into the regions' memory, which must stay put until read.
  template <typename State>
  int_type sendHeaderThenPayload(State& state, State payloadState, std::span<const std::uint8_t> header,
                                 std::span<const std::uint8_t> payload) {
    if (state == State::Idle && !header.empty()) {
      state = State::Header;
      return exposeForReading(header);
    }
    if (state == State::Header && !payload.empty()) {
      state = payloadState;
      return exposeForReading(payload);
    }
    state = State::Finished;
    setg(nullptr, nullptr, nullptr);
    return traits_type::eof();
  }

private:
  std::optional<std::uint64_t> m_expectedBodySize;

  int_type exposeForReading(std::span<const std::uint8_t> bytes) {
    // The get area is only read from; streambuf merely lacks a const form of it.
    auto* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    setg(begin, begin, begin + bytes.size());
    return traits_type::to_int_type(*gptr());
  }
};

}  // namespace pryden::shared
