#pragma once

#include <cstdint>
#include <vector>

namespace pryden::shared {

// One entry of a chunk stream: exactly getEntrySize() raw bytes.
using ChunkEntry = std::vector<std::uint8_t>;

// Supplies the entries a chunk stream sends and consumes the entries it receives, one at a time,
// on the thread that reads or writes the stream. The stream knows nothing of what an entry means.
class IChunkHandler {
public:
  virtual ~IChunkHandler() = default;

  // Sending begins: the next takeEntry() yields the first entry.
  virtual void beginTaking() = 0;
  // Receiving begins; giveEntry() follows once per entry of a complete body.
  virtual void beginGiving() = 0;

  // The entry magic as a u32 whose little-endian bytes are the four characters on the wire.
  virtual std::uint32_t getEntryMagic() const = 0;
  virtual std::uint32_t getEntrySize() const = 0;
  // Number of entries the handler has to send.
  virtual std::uint32_t getEntryCount() const = 0;

  // The next entry to send, or an empty entry when there is no further one.
  virtual ChunkEntry takeEntry() = 0;
  // A fresh entry with the handler's defaults, to be filled by a receive; empty when the handler
  // cannot supply one.
  virtual ChunkEntry newEntry() = 0;
  // Applies a received entry. The handler checks the entry's own header and drops what it does
  // not accept.
  virtual void giveEntry(ChunkEntry entry) = 0;
};

}  // namespace pryden::shared
