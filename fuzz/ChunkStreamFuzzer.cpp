// Feeds arbitrary bodies to a receiving chunk stream. Input: byte 0 picks the entry kind (low two
// bits) and whether the body goes through an in-memory HTTP request (bit 7), byte 1 the piece size
// of the writes, the rest is the body.

#include <cstring>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"

namespace {

using pryden::shared::ChunkEntry;
using pryden::shared::ChunkStream;

class RecordingHandler final : public pryden::shared::IChunkHandler {
public:
  RecordingHandler(std::uint32_t magic, std::uint32_t size) : m_magic(magic), m_size(size) {}
  void beginTaking() override {}
  void beginGiving() override {}
  std::uint32_t getEntryMagic() const override { return m_magic; }
  std::uint32_t getEntrySize() const override { return m_size; }
  std::uint32_t getEntryCount() const override { return static_cast<std::uint32_t>(entries.size()); }
  ChunkEntry takeEntry() override { return next < entries.size() ? entries[next++] : ChunkEntry{}; }
  ChunkEntry newEntry() override { return ChunkEntry(m_size, 0); }
  void giveEntry(ChunkEntry entry) override { entries.push_back(std::move(entry)); }

  std::vector<ChunkEntry> entries;
  std::size_t next = 0;

private:
  std::uint32_t m_magic;
  std::uint32_t m_size;
};

struct Kind {
  const char* magic;
  std::uint32_t size;
};
constexpr Kind kinds[] = {{"INST", 180}, {"HSEM", 3960}, {"TEST", 4}, {"TEST", 1}};

// Small enough that the limit itself is reached by fuzzed headers.
constexpr std::uint64_t maxPayload = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalvo::fuzz::quietLogging();
  if (size < 2) {
    return 0;
  }
  const Kind kind = kinds[data[0] & 3];
  const bool throughHttp = (data[0] & 0x80) != 0;
  const std::size_t piece = std::size_t{data[1]} + 1;
  const std::uint8_t* body = data + 2;
  const std::size_t bodySize = size - 2;

  auto handler = std::make_shared<RecordingHandler>(pryden::shared::detail::fourCc(kind.magic), kind.size);
  bool isComplete = false;
  {
    auto stream = std::make_shared<ChunkStream>(handler, maxPayload);
    isComplete = kalvo::fuzz::receive(stream, body, bodySize, piece,
                                      throughHttp ? kalvo::fuzz::Route::HttpRequest : kalvo::fuzz::Route::Pour);
    FUZZ_REQUIRE(isComplete || handler->entries.empty());
  }
  if (!isComplete) {
    FUZZ_REQUIRE(handler->entries.empty());
    return 0;
  }

  // A complete body is exactly its header and the announced entries, and sends back unchanged.
  FUZZ_REQUIRE(bodySize >= ChunkStream::headerSize);
  const auto count = pryden::shared::detail::loadU32(body + 18);
  FUZZ_REQUIRE(handler->entries.size() == count);
  FUZZ_REQUIRE(bodySize == ChunkStream::headerSize + std::size_t{count} * kind.size);
  ChunkStream echo(handler);
  std::vector<char> sent(bodySize + 1);
  const auto got = echo.sgetn(sent.data(), static_cast<std::streamsize>(sent.size()));
  FUZZ_REQUIRE(static_cast<std::size_t>(got) == bodySize);
  FUZZ_REQUIRE(std::memcmp(sent.data(), body, bodySize) == 0);
  return 0;
}
