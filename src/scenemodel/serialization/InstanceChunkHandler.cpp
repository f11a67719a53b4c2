/*
 * Hands instances to a chunk stream one entry at a time and takes received entries back into a
 * store. Sending walks a list fixed at construction. Receiving decodes an entry, recomputes its
 * content hash, and then either passes the instance to the store or records why it was dropped.
 * The constructor chosen decides the direction, and InstanceEntry does the byte layout.
 */
#include "scenemodel/serialization/InstanceChunkHandler.h"

#include <algorithm>
#include <iterator>

#include "logging/Log.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/serialization/InstanceEntry.h"

namespace pryden::shared {

InstanceChunkHandler::InstanceChunkHandler(InstanceStore store) : m_store(std::move(store)) {}

InstanceChunkHandler::InstanceChunkHandler(SceneRepository* repository) {
  // Without a repository m_store stays empty, which giveEntry tests before calling it.
  if (repository) {
    m_store = [repository](std::shared_ptr<InstanceSettings> instance) {
      return repository->upsertInstance(std::move(instance));
    };
  }
}

InstanceChunkHandler::InstanceChunkHandler(std::vector<std::shared_ptr<const InstanceSettings>> instances)
    : RecordChunkHandler(std::move(instances)) {}

InstanceChunkHandler::InstanceChunkHandler(const SceneDescription* source, std::uint32_t first, std::uint32_t count) {
  if (!source) {
    return;
  }
  const auto& map = source->getInstances();
  if (first >= map.size()) {
    LOG_IF(WARNING, count > 0) << "[InstanceChunkHandler] instances from position " << first << " requested of "
                               << map.size();
    return;
  }
  // With 10 instances, first 8 and count 5 give end 10, so two records are sent. The sum is formed
  // as size_t because two u32 values can exceed 32 bits.
  const std::size_t end = std::min<std::size_t>(std::size_t{first} + count, map.size());
  LOG_IF(WARNING, std::size_t{first} + count > map.size())
      << "[InstanceChunkHandler] " << count << " instances from position " << first << " requested of "
      << map.size() << ": sending " << end - first;
  auto it = std::next(map.begin(), first);
  for (std::size_t i = first; i < end; ++i, ++it) {
    m_records.push_back(it->second);
  }
}

ChunkEntry InstanceChunkHandler::takeEntry() {
  // A null record does not advance m_next, so later calls stop at it too.
  if (m_next >= m_records.size() || !m_records[m_next]) {
    return {};
  }
  return InstanceEntry::write(*m_records[m_next++]);
}

void InstanceChunkHandler::giveEntry(ChunkEntry entry) {
  // Taken before the checks, so that a dropped entry uses up an index as well.
  const std::uint32_t index = takeIndex();
  auto instance = InstanceEntry::read(entry);
  if (!instance) {
    drop(index, InstanceEntry::readId(entry), "not an \"INST\" entry of 180 bytes and version 1");
    return;
  }
  if (!m_store) {
    drop(index, instance->id, "nowhere to store it");
    return;
  }
  const std::uint64_t computed = instance->computeHash();
  if (computed != instance->hash) {
    LOG(DEBUG) << "[InstanceChunkHandler] Instance (ID=" << instance->id.value
               << ") validation after chunk transfer failed! Hash mismatch.";
    drop(index, instance->id,
         "validation after chunk transfer failed! Hash mismatch: the entry carries " + std::to_string(instance->hash) +
             ", its content hashes to " + std::to_string(computed));
    return;
  }
  // Copied now because the instance is moved into the store, and a refusal must still name it.
  const auto id = instance->id;
  if (!m_store(std::move(instance))) {
    drop(index, id, "the scene refused to store it");
  }
}

}  // namespace pryden::shared
