#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scenemodel/serialization/DroppedEntry.h"
#include "scenemodel/serialization/IChunkHandler.h"

namespace pryden::shared::detail {

// What the chunk handlers of records share: the sending list of records, the position of the
// next one to send, and which way the handler is in use. `Entry` is the record's entry layout
// (magic(), size, makeDefault()). The derived handler writes and reads the entries themselves.
template <typename Record, typename Entry>
class RecordChunkHandler : public IChunkHandler {
public:
  void beginTaking() override {
    m_next = 0;
    m_isTaking = true;
    m_isGiving = false;
  }
  void beginGiving() override {
    m_isGiving = true;
    m_isTaking = false;
    m_given = 0;
    m_dropped.clear();
  }
  std::uint32_t getEntryMagic() const override { return Entry::magic(); }
  std::uint32_t getEntrySize() const override { return Entry::size; }
  std::uint32_t getEntryCount() const override { return static_cast<std::uint32_t>(m_records.size()); }
  ChunkEntry newEntry() override { return Entry::makeDefault(); }

  bool isTaking() const { return m_isTaking; }
  bool isGiving() const { return m_isGiving; }
  // Entries of the last receive that were not stored (damaged, failing their checks, or refused by
  // the store), in the order of the chunk. A receiver reports them rather than answering the whole
  // body as stored; nothing is logged for them here, so a chunk of many bad entries is reported
  // once by its receiver.
  const std::vector<DroppedEntry>& getDropped() const { return m_dropped; }
  // Entries handed over by the last receive.
  std::uint32_t getGivenCount() const { return m_given; }

protected:
  // The derived giveEntry starts with this: the position of the entry it is given.
  std::uint32_t takeIndex() { return m_given++; }
  void drop(std::uint32_t index, quillo::data::Identifier id, std::string reason) {
    m_dropped.push_back({index, id, std::move(reason)});
  }

  RecordChunkHandler() = default;
  explicit RecordChunkHandler(std::vector<std::shared_ptr<const Record>> records) : m_records(std::move(records)) {}

  std::vector<std::shared_ptr<const Record>> m_records;
  std::size_t m_next = 0;

private:
  bool m_isTaking = false;
  bool m_isGiving = false;
  std::uint32_t m_given = 0;
  std::vector<DroppedEntry> m_dropped;
};

}  // namespace pryden::shared::detail
