#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "scenemodel/serialization/IChunkHandler.h"
#include "scenemodel/serialization/detail/ReceivingStreambuffer.h"

namespace pryden::shared {

// A list of fixed-size entries of one kind behind a 22-byte header:
//   0 "CHNK", 4 u32 header size 22, 8 u16 version 1, 10 u32 entry magic, 14 u32 entry size,
//   18 u32 entry count; then exactly entry count entries of entry size bytes.
// Little-endian and packed. The handler gives meaning to the entries.
//
// Sending (the stream is read from): the header, then each entry the handler's takeEntry yields,
// at most as many as the header announces. Receiving (the stream is written to): the header is
// checked against the handler once it is complete; entries are kept in the stream until
// completeReceive() has seen the whole body, and only then handed to the handler in order. A body
// that is rejected, truncated or longer than announced reaches the handler not at all.
class ChunkStream final : public detail::ReceivingStreambuffer {
public:
  static constexpr std::uint32_t headerSize = 22;
  static constexpr std::uint16_t version = 1;
  // Received bodies announcing more entry bytes than this are refused before anything is
  // allocated (about 1.4 million instance entries or 67 thousand mesh settings entries).
  static constexpr std::uint64_t defaultMaxPayloadSize = std::uint64_t{256} << 20;

  // The header is filled from the handler now (its entry magic, size and count at this moment).
  // Without a handler the stream carries nothing and refuses every byte.
  explicit ChunkStream(std::shared_ptr<IChunkHandler> handler,
                       std::uint64_t maxPayloadSize = defaultMaxPayloadSize);
  ChunkStream(const ChunkStream&) = delete;
  ChunkStream& operator=(const ChunkStream&) = delete;

  // Entry count times entry size of the header (the 22 header bytes are not counted); 0 without
  // a handler.
  std::uint64_t getPayloadSize() const override;
  // Chunk with a handler, Undefined without one.
  SerializationDataType getDataType() const override;
  // The header and the announced entries (a handler that then gives fewer ends the stream early).
  std::optional<std::uint64_t> getSendSize() const override;

  // Entries taken from the handler while sending, or handed to it by a completed receive.
  std::uint32_t getEntryCounter() const { return m_entryCounter; }

protected:
  int_type underflow() override;

private:
  enum class State { Idle, Transfer, Finished };
  enum class Direction { None, Sending, Receiving };

  std::uint32_t headerEntryCount() const;
  std::uint32_t headerEntrySize() const;
  [[nodiscard]] bool verifyHeader();

  bool isSending() const override { return m_direction == Direction::Sending; }
  std::span<std::uint8_t> beginReceive() override;
  bool acceptHeader() override { return verifyHeader(); }
  std::span<std::uint8_t> nextBodyRegion() override;
  bool endBody(std::size_t unfilled) override;
  void handOver() override;
  void discardReceived() override { m_received.clear(); }
  std::string_view emptyBodyReason() const override;

  std::shared_ptr<IChunkHandler> m_handler;
  std::uint64_t m_maxPayloadSize;
  State m_state = State::Idle;
  Direction m_direction = Direction::None;
  std::array<std::uint8_t, headerSize> m_header{};
  std::uint32_t m_entryCounter = 0;
  ChunkEntry m_current;                 // the entry being sent
  std::vector<ChunkEntry> m_received;   // the entries of a receive, the last one possibly partial
};

}  // namespace pryden::shared
