/*
 * Moves a counted run of equal-sized entries between a handler and a byte stream. The constructor
 * writes the handler's magic, entry size and count into m_header, and sizes are read back from
 * those bytes, not asked of the handler again. Sending is driven by underflow(), which exposes the
 * header and then one entry at a time. For a receive, beginReceive() offers the same header bytes
 * to be overwritten, verifyHeader() compares them with the handler, nextBodyRegion() supplies one
 * buffer per entry, endBody() compares the count and handOver() passes the entries on.
 */
#include "scenemodel/serialization/ChunkStream.h"

#include <cstddef>
#include <string>

#include "logging/Log.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "scenemodel/serialization/detail/HeaderCheck.h"

namespace pryden::shared {
namespace {

constexpr std::uint32_t chunkMagic = detail::fourCc("CHNK");

// The entry fields follow a 10-byte lead (magic 4, header size 4, version 2); three u32 fields
// from there end at 22, which is headerSize.
constexpr std::size_t entryMagicOffset = 10;
constexpr std::size_t entrySizeOffset = 14;
constexpr std::size_t entryCountOffset = 18;

}  // namespace

ChunkStream::ChunkStream(std::shared_ptr<IChunkHandler> handler, std::uint64_t maxPayloadSize)
    : ReceivingStreambuffer("ChunkStream"), m_handler(std::move(handler)), m_maxPayloadSize(maxPayloadSize) {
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

std::optional<std::uint64_t> ChunkStream::getSendSize() const {
  // During a receive the header holds the peer's numbers, so no send size is derived from them.
  // When sending, 3 entries of 100 bytes give 22 + 300 = 322.
  if (!m_handler || m_direction == Direction::Receiving) {
    return std::nullopt;
  }
  return headerSize + getPayloadSize();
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
      // Rewinds the handler in step with m_entryCounter, so the first takeEntry() below yields
      // entry 0.
      m_handler->beginTaking();
      setg(reinterpret_cast<char*>(m_header.data()), reinterpret_cast<char*>(m_header.data()),
           reinterpret_cast<char*>(m_header.data() + m_header.size()));
      // to_int_type keeps a 0xFF byte distinct from eof; returned as a plain signed char it would
      // be -1 and end the stream.
      return traits_type::to_int_type(*gptr());
    case State::Transfer: {
      // The get area may still point into these bytes, so each return below sets it anew.
      m_current.clear();
      const auto count = headerEntryCount();
      const auto size = headerEntrySize();
      // The header is already out: never send more entries than it announced.
      if (m_entryCounter >= count || size == 0) {
        // A size of 0 ends here too: an empty entry would match it and leave *gptr() without a
        // byte to read.
        m_state = State::Finished;
        setg(nullptr, nullptr, nullptr);
        return traits_type::eof();
      }
      ChunkEntry entry = m_handler->takeEntry();
      // The receiver splits the body purely by entry size, so one entry of another length would
      // shift all that follow. If the third of 5 entries is wrong, the body stops after 2, and the
      // receiving endBody() refuses it as incomplete.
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
      // The member has to own the bytes, because the get area points at them until the next call,
      // long after the local entry is gone.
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

bool ChunkStream::verifyHeader() {
  const detail::HeaderCheck check("[ChunkStream] Could not verify Chunk Stream Header: ", refusalSink());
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
  // A size of 0 is refused even if the handler reports it: nextBodyRegion() would then return an
  // empty span, which is also its answer on refusal.
  if (entrySize != m_handler->getEntrySize() || entrySize == 0) {
    return check.fail("entry size ", entrySize, " is not ", m_handler->getEntrySize());
  }
  // Multiplied in 64 bits so that the limit sees the true size: 65536 entries of 65536 bytes would
  // wrap to 0 in 32 bits and pass.
  const auto payloadSize = std::uint64_t{headerEntryCount()} * entrySize;
  if (payloadSize > m_maxPayloadSize) {
    return check.fail(headerEntryCount(), " entries of ", entrySize, " bytes exceed the limit of ", m_maxPayloadSize,
                " bytes");
  }
  if (!holdsAnnouncedBody(headerSize + payloadSize)) {
    return false;
  }
  LOG_IF(WARNING, headerEntryCount() == 0) << "[ChunkStream] Chunk has no entries!";
  return true;
}

std::span<std::uint8_t> ChunkStream::beginReceive() {
  if (!m_handler) {
    (void)refuse("no entry handler to receive into; the body is refused");
    return {};
  }
  m_direction = Direction::Receiving;
  m_entryCounter = 0;
  // Removes the values the constructor took from the handler, so that they cannot pass for
  // received ones.
  m_header.fill(0);
  return m_header;
}

std::span<std::uint8_t> ChunkStream::nextBodyRegion() {
  const auto count = headerEntryCount();
  // m_received counts the regions handed out, the one being filled included. With 3 announced
  // entries the fourth request means surplus bytes.
  if (m_received.size() >= count) {
    (void)refuse("body holds more than the " + std::to_string(count) + " entries its header announced");
    return {};
  }
  ChunkEntry entry = m_handler->newEntry();
  if (entry.size() != headerEntrySize()) {
    (void)refuse("handler could not supply entry " + std::to_string(m_received.size()) + " of " +
                 std::to_string(count));
    return {};
  }
  m_received.push_back(std::move(entry));
  // The span points into the entry's own heap buffer, which stays in place when m_received grows
  // and moves its elements.
  return m_received.back();
}

bool ChunkStream::endBody(std::size_t unfilled) {
  const auto count = headerEntryCount();
  // A nonzero unfilled means the last region is only partly written and does not count: 3 regions
  // with 40 bytes missing are 2 complete entries. It relies on a region having been handed out,
  // since the subtraction would wrap on an empty list.
  const auto complete = unfilled == 0 ? m_received.size() : m_received.size() - 1;
  if (complete != count) {
    return refuse("body ends after " + std::to_string(complete) + " of " + std::to_string(count) + " entries" +
                  (unfilled == 0 ? "" : ", inside the next one"));
  }
  return true;
}

void ChunkStream::handOver() {
  m_handler->beginGiving();
  for (auto& entry : m_received) {
    m_handler->giveEntry(std::move(entry));
    // Counts entries given, including those the handler then drops.
    ++m_entryCounter;
  }
  m_received.clear();
}

std::string_view ChunkStream::emptyBodyReason() const {
  return m_handler ? "body is empty" : "no entry handler to receive into";
}

}  // namespace pryden::shared
