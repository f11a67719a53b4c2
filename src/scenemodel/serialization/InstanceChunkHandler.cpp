#include "scenemodel/serialization/InstanceChunkHandler.h"

#include "logging/Log.h"
#include "scenemodel/serialization/InstanceEntry.h"

namespace pryden::shared {

InstanceChunkHandler::InstanceChunkHandler(InstanceStore store) : m_store(std::move(store)) {}

InstanceChunkHandler::InstanceChunkHandler(std::vector<std::shared_ptr<const InstanceSettings>> instances)
    : m_instances(std::move(instances)) {}

void InstanceChunkHandler::beginTaking() {
  m_next = 0;
  m_isTaking = true;
  m_isGiving = false;
}

void InstanceChunkHandler::beginGiving() {
  m_isGiving = true;
  m_isTaking = false;
}

std::uint32_t InstanceChunkHandler::getEntryMagic() const { return InstanceEntry::magic(); }
std::uint32_t InstanceChunkHandler::getEntrySize() const { return InstanceEntry::size; }
std::uint32_t InstanceChunkHandler::getEntryCount() const { return static_cast<std::uint32_t>(m_instances.size()); }

ChunkEntry InstanceChunkHandler::takeEntry() {
  if (m_next >= m_instances.size() || !m_instances[m_next]) {
    return {};
  }
  return InstanceEntry::write(*m_instances[m_next++]);
}

ChunkEntry InstanceChunkHandler::newEntry() { return InstanceEntry::makeDefault(); }

void InstanceChunkHandler::giveEntry(ChunkEntry entry) {
  auto instance = InstanceEntry::read(entry);
  if (!instance || !m_store) {
    return;
  }
  if (instance->computeHash() != instance->hash) {
    LOG(WARNING) << "[InstanceChunkHandler] Instance (ID=" << instance->id.value
                 << ") validation after chunk transfer failed! Hash mismatch.";
    return;
  }
  const auto id = instance->id;
  LOG_IF(WARNING, !m_store(std::move(instance))) << "[InstanceChunkHandler] upsert of instance " << id.value
                                                 << " failed";
}

}  // namespace pryden::shared
