#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "scenemodel/Manifest.h"
#include "scenemodel/serialization/detail/ReceivingStreambuffer.h"

namespace pryden::shared {

// The entries of one change list behind an 18-byte header:
//   0 "TSFM", 4 u32 header size 18, 8 u16 version 1, 10 u32 entry size 24, 14 u32 entry count;
// then exactly entry count entries of 24 bytes (u64 id, u64 parentId, u64 hash), little-endian
// and packed.
//
// Sending reads the entry list in place. Receiving collects the entries in a list of the
// stream's own, grown with the bytes that actually arrive; the list replaces getEntries() only
// once completeReceive() has accepted the whole body.
class ManifestStream final : public detail::ReceivingStreambuffer {
public:
  static constexpr std::uint32_t headerSize = 18;
  static constexpr std::uint16_t version = 1;
  static constexpr std::uint32_t entrySize = 24;
  // Received lists announcing more entry bytes than this are refused (about 11 million entries).
  static constexpr std::uint64_t defaultMaxPayloadSize = std::uint64_t{256} << 20;

  // A stream of a copy of `entries`; an empty list is what a receiving stream starts from.
  explicit ManifestStream(std::vector<ManifestEntry> entries = {},
                          std::uint64_t maxPayloadSize = defaultMaxPayloadSize);
  ManifestStream(const ManifestStream&) = delete;
  ManifestStream& operator=(const ManifestStream&) = delete;

  // A stream of the manifest's entries in ascending id order; the manifest may change afterwards.
  static std::shared_ptr<ManifestStream> fromManifest(const Manifest& manifest);

  // The entries sent, or after a successful receive the entries received.
  const std::vector<ManifestEntry>& getEntries() const { return m_entries; }

  // Entry count times 24 plus the 18 header bytes (the header is counted).
  std::uint64_t getPayloadSize() const override;
  SerializationDataType getDataType() const override { return SerializationDataType::Manifest; }

protected:
  int_type underflow() override;

private:
  enum class State { Idle, Header, Entries, Finished };
  enum class Direction { None, Sending, Receiving };

  std::uint32_t headerEntryCount() const;
  [[nodiscard]] bool verifyHeader();

  bool isSending() const override { return m_direction == Direction::Sending; }
  std::span<std::uint8_t> beginReceive() override;
  bool acceptHeader() override { return verifyHeader(); }
  std::span<std::uint8_t> nextBodyRegion() override;
  bool endBody(std::size_t unfilled) override;
  void handOver() override;
  void discardReceived() override;

  std::vector<ManifestEntry> m_entries;
  std::uint64_t m_maxPayloadSize;
  State m_state = State::Idle;
  Direction m_direction = Direction::None;
  std::array<std::uint8_t, headerSize> m_header{};
  std::vector<ManifestEntry> m_received;  // the received entries, the last region possibly partial
};

}  // namespace pryden::shared
