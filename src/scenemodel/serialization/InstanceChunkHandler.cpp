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
  if (m_next >= m_records.size() || !m_records[m_next]) {
    return {};
  }
  return InstanceEntry::write(*m_records[m_next++]);
}

void InstanceChunkHandler::giveEntry(ChunkEntry entry) {
  auto instance = InstanceEntry::read(entry);
  if (!instance || !m_store) {
    countRefused();
    return;
  }
  if (instance->computeHash() != instance->hash) {
    LOG(WARNING) << "[InstanceChunkHandler] Instance (ID=" << instance->id.value
                 << ") validation after chunk transfer failed! Hash mismatch.";
    countRefused();
    return;
  }
  const auto id = instance->id;
  if (!m_store(std::move(instance))) {
    LOG(WARNING) << "[InstanceChunkHandler] upsert of instance " << id.value << " failed";
    countRefused();
  }
}

}  // namespace pryden::shared
