// Feeds arbitrary bodies to a chunk stream with the instance handler. Input: byte 0 (bit 0) asks
// for every entry's hash field to be set to its content hash first (so the fuzzer gets past the
// check), byte 1 the piece size of the writes, the rest is the body.

#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/InstanceChunkHandler.h"
#include "scenemodel/serialization/InstanceEntry.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"

using pryden::shared::ChunkEntry;
using pryden::shared::ChunkStream;
using pryden::shared::InstanceEntry;
using pryden::shared::InstanceSettings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalvo::fuzz::quietLogging();
  if (size < 2) {
    return 0;
  }
  const bool resign = (data[0] & 1) != 0;
  const std::size_t piece = std::size_t{data[1]} + 1;
  std::vector<std::uint8_t> body(data + 2, data + size);
  if (resign) {
    for (std::size_t at = ChunkStream::headerSize; at + InstanceEntry::size <= body.size(); at += InstanceEntry::size) {
      const ChunkEntry entry(body.begin() + static_cast<std::ptrdiff_t>(at),
                             body.begin() + static_cast<std::ptrdiff_t>(at + InstanceEntry::size));
      if (const auto instance = InstanceEntry::read(entry)) {
        pryden::shared::detail::storeU64(&body[at + 172], instance->computeHash());
      }
    }
  }

  std::vector<std::shared_ptr<InstanceSettings>> stored;
  auto handler = std::make_shared<pryden::shared::InstanceChunkHandler>(
      [&stored](std::shared_ptr<InstanceSettings> instance) {
        stored.push_back(std::move(instance));
        return true;
      });
  ChunkStream stream(handler, 1 << 16);
  const bool isComplete = kalvo::fuzz::pourAndComplete(stream, body.data(), body.size(), piece);
  FUZZ_REQUIRE(isComplete || stored.empty());
  for (const auto& instance : stored) {
    FUZZ_REQUIRE(instance && instance->transform);
    FUZZ_REQUIRE(instance->computeHash() == instance->hash);
    // What was stored sends back as an entry that reads back with the same content hash.
    const auto again = InstanceEntry::read(InstanceEntry::write(*instance));
    FUZZ_REQUIRE(again && again->computeHash() == instance->hash);
  }
  return 0;
}
