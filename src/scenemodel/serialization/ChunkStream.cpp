#include "scenemodel/serialization/ChunkStream.h"

#include <cstddef>
#include <stdexcept>

#include "logging/Log.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "scenemodel/serialization/detail/HeaderCheck.h"

namespace pryden::shared {
namespace {

constexpr std::uint32_t chunkMagic = detail::fourCc("CHNK");

constexpr std::size_t entryMagicOffset = 10;
constexpr std::size_t entrySizeOffset = 14;
constexpr std::size_t entryCountOffset = 18;

}  // namespace

ChunkStream::ChunkStream(std::shared_ptr<IChunkHandler> handler, std::uint64_t maxPayloadSize)
    : m_handler(std::move(handler)), m_maxPayloadSize(maxPayloadSize) {
  if (m_handler) {
    detail::storeHeaderLead(m_header.data(), chunkMagic, headerSize, version);
    detail::storeU32(&m_header[entryMagicOffset], m_handler->getEntryMagic());
    detail::storeU32(&m_header[entrySizeOffset], m_handler->getEntrySize());
    detail::storeU32(&m_header[entryCountOffset], m_handler->getEntryCount());
  }
}

std::uint32_t ChunkStream::headerEntryCount() const { return detail::loadU32(&m_header[entryCountOffset]); }
std::uint32_t ChunkStream::headerEntrySize() const { return detail::loadU32(&m_header[entrySizeOffset]); }

std::uint64_t ChunkStream::getPayloadSize() const {
  if (!m_handler) {
    return 0;
  }
  // 64 bits: a count times a size easily passes 4 GiB.
  return std::uint64_t{headerEntryCount()} * headerEntrySize();
}

SerializationDataType ChunkStream::getDataType() const {
  return m_handler ? SerializationDataType::Chunk : SerializationDataType::Undefined;
}

ChunkStream::int_type ChunkStream::underflow() {
  if (m_direction == Direction::Receiving) {
    return traits_type::eof();
  }
  switch (m_state) {
    case State::Idle:
      if (!m_handler) {
        m_state = State::Finished;
        return traits_type::eof();
      }
      m_state = State::Transfer;
      m_direction = Direction::Sending;
      m_entryCounter = 0;
      m_handler->beginTaking();
      setg(reinterpret_cast<char*>(m_header.data()), reinterpret_cast<char*>(m_header.data()),
           reinterpret_cast<char*>(m_header.data() + m_header.size()));
      return traits_type::to_int_type(*gptr());
    case State::Transfer: {
      m_current.clear();
      const auto count = headerEntryCount();
      const auto size = headerEntrySize();
      // The header is already out: never send more entries than it announced.
      if (m_entryCounter >= count || size == 0) {
        m_state = State::Finished;
        setg(nullptr, nullptr, nullptr);
        return traits_type::eof();
      }
      ChunkEntry entry = m_handler->takeEntry();
      if (entry.size() != size) {
        LOG_IF(WARNING, !entry.empty()) << "[ChunkStream] entry " << m_entryCounter << " has " << entry.size()
                                        << " bytes instead of " << size << "; the stream ends here";
        LOG_IF(WARNING, entry.empty()) << "[ChunkStream] handler gave " << m_entryCounter << " of " << count
                                       << " announced entries; the stream ends here";
        m_state = State::Finished;
        setg(nullptr, nullptr, nullptr);
        return traits_type::eof();
      }
      ++m_entryCounter;
      m_current = std::move(entry);
      auto* begin = reinterpret_cast<char*>(m_current.data());
      setg(begin, begin, begin + m_current.size());
      return traits_type::to_int_type(*gptr());
    }
    case State::Finished:
      m_current.clear();
      setg(nullptr, nullptr, nullptr);
      return traits_type::eof();
  }
  return traits_type::eof();
}

ChunkStream::int_type ChunkStream::reject() {
  m_hasFailed = true;
  m_state = State::Finished;
  m_received.clear();
  setp(nullptr, nullptr);
  return traits_type::eof();
}

ChunkStream::int_type ChunkStream::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  if (m_direction == Direction::Sending || m_state == State::Finished) {
    return traits_type::eof();
  }
  if (m_state == State::Idle) {
    if (!m_handler) {
      LOG(WARNING) << "[ChunkStream] no entry handler to receive into; the body is refused";
      return reject();
    }
    m_state = State::Transfer;
    m_direction = Direction::Receiving;
    m_entryCounter = 0;
    m_header.fill(0);
    setp(reinterpret_cast<char*>(m_header.data()), reinterpret_cast<char*>(m_header.data() + m_header.size()));
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  // The current region (the header or the last entry) is full and another byte has arrived.
  if (!m_isHeaderVerified && !verifyHeader()) {
    return reject();
  }
  const auto count = headerEntryCount();
  if (m_received.size() >= count) {
    LOG(WARNING) << "[ChunkStream] body holds more than the " << count << " entries its header announced";
    return reject();
  }
  ChunkEntry entry = m_handler->newEntry();
  if (entry.size() != headerEntrySize()) {
    LOG(WARNING) << "[ChunkStream] handler could not supply entry " << m_received.size() << " of " << count;
    return reject();
  }
  m_received.push_back(std::move(entry));
  auto* begin = reinterpret_cast<char*>(m_received.back().data());
  setp(begin, begin + m_received.back().size());
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

bool ChunkStream::verifyHeader() {
  const detail::HeaderCheck check("[ChunkStream] Could not verify Chunk Stream Header: ");
  if (!m_handler) {
    return check.fail("no entry handler");
  }
  if (!check.checkLead(m_header.data(), chunkMagic, headerSize, version)) {
    return false;
  }
  const auto entryMagic = detail::loadU32(&m_header[entryMagicOffset]);
  if (entryMagic != m_handler->getEntryMagic()) {
    return check.fail("entry magic \"", detail::magicText(entryMagic), "\" is not \"",
                detail::magicText(m_handler->getEntryMagic()), "\"");
  }
  const auto entrySize = headerEntrySize();
  if (entrySize != m_handler->getEntrySize() || entrySize == 0) {
    return check.fail("entry size ", entrySize, " is not ", m_handler->getEntrySize());
  }
  const auto payloadSize = std::uint64_t{headerEntryCount()} * entrySize;
  if (payloadSize > m_maxPayloadSize) {
    return check.fail(headerEntryCount(), " entries of ", entrySize, " bytes exceed the limit of ", m_maxPayloadSize,
                " bytes");
  }
  LOG_IF(WARNING, headerEntryCount() == 0) << "[ChunkStream] Chunk has no entries!";
  m_isHeaderVerified = true;
  return true;
}

bool ChunkStream::completeReceive() {
  if (m_hasFailed) {
    return false;
  }
  if (m_direction == Direction::Sending) {
    throw std::logic_error("ChunkStream::completeReceive on a sending stream");
  }
  if (m_state == State::Finished) {
    LOG(WARNING) << "[ChunkStream] receive was already completed";
    return false;
  }
  if (!m_handler) {
    LOG(WARNING) << "[ChunkStream] no entry handler to receive into";
    m_hasFailed = true;
    return false;
  }
  if (m_direction == Direction::None) {
    LOG(WARNING) << "[ChunkStream] body is empty";
    m_hasFailed = true;
    return false;
  }
  const bool isRegionFull = pptr() == epptr();
  if (m_received.empty() && !isRegionFull) {
    LOG(WARNING) << "[ChunkStream] body ends inside the header after " << (pptr() - pbase()) << " of "
                 << headerSize << " bytes";
    reject();
    return false;
  }
  if (!m_isHeaderVerified && !verifyHeader()) {
    reject();
    return false;
  }
  const auto count = headerEntryCount();
  const auto complete = isRegionFull ? m_received.size() : m_received.size() - 1;
  if (complete != count) {
    LOG(WARNING) << "[ChunkStream] body ends after " << complete << " of " << count << " entries"
                 << (isRegionFull ? "" : ", inside the next one");
    reject();
    return false;
  }
  setp(nullptr, nullptr);
  m_state = State::Finished;
  m_handler->beginGiving();
  for (auto& entry : m_received) {
    m_handler->giveEntry(std::move(entry));
    ++m_entryCounter;
  }
  m_received.clear();
  return true;
}

}  // namespace pryden::shared
