#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "scenemodel/InstanceSettings.h"
#include "scenemodel/serialization/InstanceEntry.h"
#include "scenemodel/serialization/detail/RecordChunkHandler.h"

namespace pryden::shared {

class SceneDescription;
class SceneRepository;

// Turns instances into "INST" chunk entries (InstanceEntry) and back. A received instance is
// stored only when its content hash equals the hash it was sent with.
class InstanceChunkHandler final : public detail::RecordChunkHandler<InstanceSettings, InstanceEntry> {
public:
  // Stores one received, checked instance; false when the store refuses it. The scene
  // repository's upsertInstance is the store of the renderer's instance endpoint.
  using InstanceStore = std::function<bool(std::shared_ptr<InstanceSettings>)>;

  // A receiving handler.
  explicit InstanceChunkHandler(InstanceStore store);
  // A receiving handler that stores into the repository (not owned; it must outlive the handler).
  // Without a repository every entry is dropped.
  explicit InstanceChunkHandler(SceneRepository* repository);
  // A sending handler over `instances`, in this order. The instances must not change until the
  // stream has been read.
  explicit InstanceChunkHandler(std::vector<std::shared_ptr<const InstanceSettings>> instances);
  // A sending handler over the instances at positions first to first + count - 1 of the
  // description's instance map, in its iteration order, taken now (the records are immutable, so
  // the description may change afterwards). A range reaching past the map's end is cut to it, so
  // the count announced is the count sent. Sends nothing without a description.
  InstanceChunkHandler(const SceneDescription* source, std::uint32_t first, std::uint32_t count);

  // The next instance's entry; none at the end or for an empty pointer in the list.
  ChunkEntry takeEntry() override;
  // Stores the entries that pass their checks; the others are listed in getDropped() with the
  // reason (a foreign or damaged entry, a hash mismatch, a refused store).
  void giveEntry(ChunkEntry entry) override;

private:
  InstanceStore m_store;
};

}  // namespace pryden::shared
