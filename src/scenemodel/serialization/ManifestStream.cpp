/*
 * Streams a list of manifest entries as a header followed by the raw entry array, in either
 * direction. The header bytes are the one place the entry count is kept: the constructor writes
 * them for sending, a received header replaces them, and the size calculations read them back.
 * When receiving, the header is checked first, then regions of a separate list are filled, the
 * total is compared with the announced count, and only then does that list replace the current
 * one.
 */
#include "scenemodel/serialization/ManifestStream.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <stdexcept>
#include <type_traits>

#include "logging/Log.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "scenemodel/serialization/detail/HeaderCheck.h"

namespace pryden::shared {
namespace {

// Entries go between the wire and the list byte for byte.
static_assert(std::endian::native == std::endian::little);
static_assert(std::is_trivially_copyable_v<ManifestEntry> && std::is_standard_layout_v<ManifestEntry>);
// Without padding the in-memory list is already the wire format, which lets underflow and
// nextBodyRegion use it in place.
static_assert(sizeof(ManifestEntry) == ManifestStream::entrySize);
static_assert(offsetof(ManifestEntry, parentId) == 8 && offsetof(ManifestEntry, hash) == 16);

constexpr std::uint32_t manifestMagic = detail::fourCc("TSFM");

constexpr std::size_t entrySizeOffset = 10;
constexpr std::size_t entryCountOffset = 14;

// The first region of received entries; each further one doubles the list, so the memory held
// stays within this or twice the bytes that arrived.
constexpr std::size_t firstRegionEntries = 4096;

}  // namespace

ManifestStream::ManifestStream(std::vector<ManifestEntry> entries, std::uint64_t maxPayloadSize)
    : ReceivingStreambuffer("ManifestStream"), m_entries(std::move(entries)), m_maxPayloadSize(maxPayloadSize) {
  // Checked before the cast below, which would otherwise cut the count to its low 32 bits.
  if (m_entries.size() > 0xffffffffu) {
    throw std::length_error("ManifestStream: more entries than a u32 count holds");
  }
  detail::storeHeaderLead(m_header.data(), manifestMagic, headerSize, version);
  detail::storeU32(&m_header[entrySizeOffset], entrySize);
  detail::storeU32(&m_header[entryCountOffset], static_cast<std::uint32_t>(m_entries.size()));
}

std::shared_ptr<ManifestStream> ManifestStream::fromManifest(const Manifest& manifest) {
  return std::make_shared<ManifestStream>(manifest.entryList());
}

std::uint32_t ManifestStream::headerEntryCount() const { return detail::loadU32(&m_header[entryCountOffset]); }

std::uint64_t ManifestStream::getPayloadSize() const {
  // The count is widened before multiplying: 200,000,000 entries take 4,800,000,000 bytes, more
  // than a u32 holds.
  return headerSize + std::uint64_t{headerEntryCount()} * entrySize;
}

ManifestStream::int_type ManifestStream::underflow() {
  if (m_direction == Direction::Receiving) {
    return traits_type::eof();
  }
  // The first read fixes the direction, which isSending() then reports to the base class.
  if (m_state == State::Idle) {
    m_direction = Direction::Sending;
  }
  const std::span<const std::uint8_t> entries(reinterpret_cast<const std::uint8_t*>(m_entries.data()),
                                              m_entries.size() * entrySize);
  return sendHeaderThenPayload(m_state, State::Entries, std::span<const std::uint8_t>(m_header), entries);
}

void ManifestStream::discardReceived() {
  // clear() keeps the capacity, so the memory of an abandoned list is given back by a separate
  // request.
  m_received.clear();
  m_received.shrink_to_fit();
}

bool ManifestStream::verifyHeader() {
  const detail::HeaderCheck check("[ManifestStream] Could not verify manifest header: ", refusalSink());
  if (!check.checkLead(m_header.data(), manifestMagic, headerSize, version)) {
    return false;
  }
  // Entries of another size would be read misaligned, every field garbage.
  const auto receivedEntrySize = detail::loadU32(&m_header[entrySizeOffset]);
  if (receivedEntrySize != entrySize) {
    return check.fail("entry size ", receivedEntrySize, " is not ", entrySize);
  }
  const auto payloadSize = std::uint64_t{headerEntryCount()} * entrySize;
  // Tested before an entry is allocated, so the announced count alone cannot claim memory beyond
  // the limit.
  if (payloadSize > m_maxPayloadSize) {
    return check.fail(headerEntryCount(), " entries exceed the limit of ", m_maxPayloadSize, " bytes");
  }
  return holdsAnnouncedBody(headerSize + payloadSize);
}

std::span<std::uint8_t> ManifestStream::beginReceive() {
  m_direction = Direction::Receiving;
  // Clears the count of the previous list too; until new header bytes arrive, headerEntryCount()
  // is 0.
  m_header.fill(0);
  return m_header;
}

std::span<std::uint8_t> ManifestStream::nextBodyRegion() {
  const std::size_t count = headerEntryCount();
  const std::size_t filled = m_received.size();
  if (filled >= count) {
    LOG(WARNING) << "[ManifestStream] body holds more than the " << count << " entries its header announced";
    return {};
  }
  // For 10,000 announced entries the list grows to 4096, then 8192, then 10,000; the cap keeps the
  // last region from reaching past the announced end.
  const std::size_t grown = std::min(count, filled == 0 ? firstRegionEntries : 2 * filled);
  m_received.resize(grown);
  // Fetched after the resize, which may move the list and invalidate the regions returned earlier.
  auto* base = reinterpret_cast<std::uint8_t*>(m_received.data());
  return {base + filled * entrySize, base + grown * entrySize};
}

bool ManifestStream::endBody(std::size_t unfilled) {
  // The list is sized ahead of the data, so the unfilled tail is subtracted: 8192 entries with
  // 4608 bytes unfilled make 192,000 bytes received, short of the 240,000 that 10,000 entries
  // need. An empty list passes as 0 of 0.
  const std::uint64_t received = m_received.size() * std::uint64_t{entrySize} - unfilled;
  const std::uint64_t announced = std::uint64_t{headerEntryCount()} * entrySize;
  if (received != announced) {
    LOG(WARNING) << "[ManifestStream] body ends after " << received << " of " << announced << " entry bytes";
    return false;
  }
  return true;
}

void ManifestStream::handOver() {
  m_entries = std::move(m_received);
  m_received = {};
}

}  // namespace pryden::shared
