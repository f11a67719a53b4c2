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
    : m_entries(std::move(entries)), m_maxPayloadSize(maxPayloadSize) {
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
  return headerSize + std::uint64_t{headerEntryCount()} * entrySize;
}

ManifestStream::int_type ManifestStream::underflow() {
  if (m_direction == Direction::Receiving) {
    return traits_type::eof();
  }
  if (m_state == State::Idle) {
    m_direction = Direction::Sending;
  }
  const std::span<const std::uint8_t> entries(reinterpret_cast<const std::uint8_t*>(m_entries.data()),
                                              m_entries.size() * entrySize);
  return sendHeaderThenPayload(m_state, State::Entries, std::span<const std::uint8_t>(m_header), entries);
}

ManifestStream::int_type ManifestStream::reject() {
  m_hasFailed = true;
  m_state = State::Finished;
  m_received.clear();
  m_received.shrink_to_fit();
  setp(nullptr, nullptr);
  return traits_type::eof();
}

bool ManifestStream::verifyHeader() {
  const detail::HeaderCheck check("[ManifestStream] Could not verify manifest header: ");
  if (!check.checkLead(m_header.data(), manifestMagic, headerSize, version)) {
    return false;
  }
  // Entries of another size would be read misaligned, every field garbage.
  const auto receivedEntrySize = detail::loadU32(&m_header[entrySizeOffset]);
  if (receivedEntrySize != entrySize) {
    return check.fail("entry size ", receivedEntrySize, " is not ", entrySize);
  }
  const auto payloadSize = std::uint64_t{headerEntryCount()} * entrySize;
  if (payloadSize > m_maxPayloadSize) {
    return check.fail(headerEntryCount(), " entries exceed the limit of ", m_maxPayloadSize, " bytes");
  }
  m_isHeaderVerified = true;
  return true;
}

ManifestStream::int_type ManifestStream::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  if (m_direction == Direction::Sending || m_state == State::Finished) {
    return traits_type::eof();
  }
  if (m_state == State::Idle) {
    m_direction = Direction::Receiving;
    m_state = State::Header;
    m_header.fill(0);
    auto* begin = reinterpret_cast<char*>(m_header.data());
    setp(begin, begin + m_header.size());
  } else {
    if (!m_isHeaderVerified && !verifyHeader()) {
      return reject();
    }
    const std::size_t count = headerEntryCount();
    const std::size_t filled = m_received.size();
    if (filled >= count) {
      LOG(WARNING) << "[ManifestStream] body holds more than the " << count << " entries its header announced";
      return reject();
    }
    const std::size_t grown = std::min(count, filled == 0 ? firstRegionEntries : 2 * filled);
    m_received.resize(grown);
    auto* base = reinterpret_cast<char*>(m_received.data());
    setp(base + filled * entrySize, base + grown * entrySize);
    m_state = State::Entries;
  }
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

bool ManifestStream::completeReceive() {
  if (m_hasFailed) {
    return false;
  }
  if (m_direction == Direction::Sending) {
    throw std::logic_error("ManifestStream::completeReceive on a sending stream");
  }
  std::uint64_t received = 0;
  switch (m_state) {
    case State::Finished:
      LOG(WARNING) << "[ManifestStream] receive was already completed";
      return false;
    case State::Idle:
      LOG(WARNING) << "[ManifestStream] body is empty";
      m_hasFailed = true;
      return false;
    case State::Header:
      if (pptr() != epptr()) {
        LOG(WARNING) << "[ManifestStream] body ends inside the header after " << (pptr() - pbase()) << " of "
                     << headerSize << " bytes";
        reject();
        return false;
      }
      if (!m_isHeaderVerified && !verifyHeader()) {
        reject();
        return false;
      }
      break;
    case State::Entries:
      received = m_received.size() * std::uint64_t{entrySize} - static_cast<std::uint64_t>(epptr() - pptr());
      break;
  }
  const std::uint64_t announced = std::uint64_t{headerEntryCount()} * entrySize;
  if (received != announced) {
    LOG(WARNING) << "[ManifestStream] body ends after " << received << " of " << announced << " entry bytes";
    reject();
    return false;
  }
  setp(nullptr, nullptr);
  m_state = State::Finished;
  m_entries = std::move(m_received);
  m_received = {};
  return true;
}

}  // namespace pryden::shared
