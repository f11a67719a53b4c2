#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "detail/StreamBytes.h"
#include "scenemodel/serialization/IChunkHandler.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"

namespace pryden::shared::test {

// A chunk handler over plain byte entries: sends `toSend` in order, records what it is given.
class FakeChunkHandler : public IChunkHandler {
public:
  FakeChunkHandler(std::uint32_t magic, std::uint32_t entrySize) : m_magic(magic), m_entrySize(entrySize) {}

  void beginTaking() override { ++beginTakingCalls; }
  void beginGiving() override { ++beginGivingCalls; }
  std::uint32_t getEntryMagic() const override { return m_magic; }
  std::uint32_t getEntrySize() const override { return m_entrySize; }
  std::uint32_t getEntryCount() const override {
    return reportedCount ? *reportedCount : static_cast<std::uint32_t>(toSend.size());
  }
  ChunkEntry takeEntry() override { return next < toSend.size() ? toSend[next++] : ChunkEntry{}; }
  ChunkEntry newEntry() override { return canSupplyEntries ? ChunkEntry(m_entrySize, 0xee) : ChunkEntry{}; }
  void giveEntry(ChunkEntry entry) override { given.push_back(std::move(entry)); }

  std::vector<ChunkEntry> toSend;
  std::size_t next = 0;
  std::optional<std::uint32_t> reportedCount;  // overrides the count the handler announces
  bool canSupplyEntries = true;

  std::vector<ChunkEntry> given;
  int beginTakingCalls = 0;
  int beginGivingCalls = 0;

private:
  std::uint32_t m_magic;
  std::uint32_t m_entrySize;
};

// An entry of `size` bytes with a pattern that differs per seed and per position.
inline ChunkEntry patternEntry(std::uint32_t size, std::uint8_t seed) {
  ChunkEntry entry(size);
  for (std::uint32_t i = 0; i < size; ++i) {
    entry[i] = static_cast<std::uint8_t>(seed * 37 + i * 11 + (i >> 8));
  }
  return entry;
}

// A chunk header as raw little-endian bytes, for hand-made bodies.
inline std::vector<std::uint8_t> chunkHeader(const std::string& magic, std::uint32_t headerSize, std::uint16_t version,
                                             const std::string& entryMagic, std::uint32_t entrySize,
                                             std::uint32_t entryCount) {
  std::vector<std::uint8_t> bytes(magic.begin(), magic.end());
  const auto u32 = [&bytes](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  u32(headerSize);
  bytes.push_back(static_cast<std::uint8_t>(version));
  bytes.push_back(static_cast<std::uint8_t>(version >> 8));
  bytes.insert(bytes.end(), entryMagic.begin(), entryMagic.end());
  u32(entrySize);
  u32(entryCount);
  return bytes;
}

// A sending handler of `entries` instance-sized pattern entries (seeds 1, 2, ...).
inline std::shared_ptr<FakeChunkHandler> instanceHandler(int entries) {
  auto handler = std::make_shared<FakeChunkHandler>(detail::fourCc("INST"), 180);
  for (int i = 0; i < entries; ++i) {
    handler->toSend.push_back(patternEntry(180, static_cast<std::uint8_t>(i + 1)));
  }
  return handler;
}

// A well-formed body of `entries` instance entries, built by hand: what instanceHandler(entries)
// sends.
inline std::vector<std::uint8_t> instanceBody(int entries) {
  auto bytes = chunkHeader("CHNK", 22, 1, "INST", 180, static_cast<std::uint32_t>(entries));
  for (int i = 0; i < entries; ++i) {
    const auto entry = patternEntry(180, static_cast<std::uint8_t>(i + 1));
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

}  // namespace pryden::shared::test
