#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "scenemodel/serialization/StreambufferInterface.h"

namespace pryden::shared::detail {

// The receiving side every binary stream shares. A receive fills the stream's header region, has
// the complete header checked once, then fills the body regions the stream opens one at a time;
// completeReceive() refuses a body that is empty, ends inside the header, or (by the stream's own
// count) is not exactly what the header announced, and otherwise hands the content over. A refused
// body is dropped whole and every later byte is refused. The stream supplies the regions and the
// checks through the hooks below; each hook that refuses logs its own reason.
class ReceivingStreambuffer : public StreambufferInterface {
public:
  [[nodiscard]] bool completeReceive() final;
  // Why the last receive was refused, as its warning said it; empty when it was not refused, or
  // not by the stream (a body that stopped arriving, for example).
  const std::string& refusalReason() const { return m_refusalReason; }

protected:
  // `name` opens every logged line as "[name] " and names the class in contract errors.
  explicit ReceivingStreambuffer(std::string_view name) : m_name(name) {}

  int_type overflow(int_type c) final;
  // Copies what fits into the current region in one pass, opening the next region through
  // overflow() when it is full.
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;

  std::string_view streamName() const { return m_name; }
  // For a header's check: false (logged) when the body's length is known and is not
  // `announcedBytes`, the header and all it announces.
  bool holdsAnnouncedBody(std::uint64_t announcedBytes);
  // Logs "[name] <reason>" as a warning and keeps it as the refusal reason; false, so a hook can
  // end with `return refuse(...)`.
  bool refuse(const std::string& reason);
  // Where a HeaderCheck of the stream keeps its failure.
  std::string* refusalSink() { return &m_refusalReason; }

private:
  enum class Phase { Idle, Header, Body, Finished };

  // A sending stream refuses every byte written to it; completeReceive() on it is a contract error.
  virtual bool isSending() const = 0;
  // Starts a receive at its first byte: the header's memory, or empty to refuse the body.
  virtual std::span<std::uint8_t> beginReceive() = 0;
  // Checks the complete header.
  virtual bool acceptHeader() = 0;
  // The next region once the current one is full (after the header, the first body region); empty
  // when the body may hold no more bytes or no memory could be had.
  virtual std::span<std::uint8_t> nextBodyRegion() = 0;
  // After the last byte, with `unfilled` bytes of the current region never written (0 when the
  // body ended with the header or a region): true when exactly the announced body arrived.
  virtual bool endBody(std::size_t unfilled) = 0;
  // Gives the received content to its owner; called once, after endBody accepted the body.
  virtual void handOver() = 0;
  // Drops whatever a refused receive holds.
  virtual void discardReceived() = 0;
  // What is logged for a body without a single byte.
  virtual std::string_view emptyBodyReason() const { return "body is empty"; }

  int_type reject();
  void openRegion(std::span<std::uint8_t> region);

  std::string_view m_name;
  Phase m_phase = Phase::Idle;
  bool m_isHeaderAccepted = false;
  bool m_hasFailed = false;
  std::string m_refusalReason;
};

}  // namespace pryden::shared::detail
