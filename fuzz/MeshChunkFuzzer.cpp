// Feeds arbitrary bodies to a chunk stream with the mesh settings handler, over a store that
// already holds submesh 1. Input: byte 0 (bit 0) switches updating existing submeshes on, byte 1
// the piece size of the writes, the rest is the body.

#include <map>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/MeshChunkHandler.h"
#include "scenemodel/serialization/MeshSettingsEntry.h"

using pryden::shared::ChunkStream;
using pryden::shared::MeshChunkHandler;
using pryden::shared::MeshSettingsEntry;
using pryden::shared::Submesh;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalvo::fuzz::quietLogging();
  if (size < 2) {
    return 0;
  }
  const bool isUpdateExisting = (data[0] & 1) != 0;
  const std::size_t piece = std::size_t{data[1]} + 1;

  auto original = std::make_shared<Submesh>();
  original->id = 1;
  original->Name = "stored";
  original->geometry.resizeVertices(3);
  const auto originalEntry = MeshSettingsEntry::write(*original);
  FUZZ_REQUIRE(originalEntry);
  std::map<std::uint64_t, std::shared_ptr<const Submesh>> stored{{1, original}};
  std::size_t upserts = 0;
  MeshChunkHandler::Store store{[&stored](const quillo::data::Identifier& id) -> std::shared_ptr<const Submesh> {
                                  const auto it = stored.find(id.value);
                                  return it != stored.end() ? it->second : nullptr;
                                },
                                [&](std::shared_ptr<Submesh> mesh) {
                                  if (!mesh->id.isAssigned()) return false;
                                  ++upserts;
                                  mesh->updateHash();
                                  stored[mesh->id.value] = std::move(mesh);
                                  return true;
                                }};
  auto handler = std::make_shared<MeshChunkHandler>(std::move(store));
  handler->setUpdateExisting(isUpdateExisting);
  {
    ChunkStream stream(handler, 1 << 16);
    const bool isComplete = kalvo::fuzz::pourAndComplete(stream, data + 2, size - 2, piece);
    FUZZ_REQUIRE(isComplete || upserts == 0);
  }
  // The stored record was never changed in place, whatever arrived for its id.
  FUZZ_REQUIRE(MeshSettingsEntry::write(*original) == originalEntry);
  FUZZ_REQUIRE(original->Name == "stored");
  for (const auto& [id, mesh] : stored) {
    FUZZ_REQUIRE(mesh && mesh->id.value == id);
    if (mesh == original) continue;
    FUZZ_REQUIRE(mesh->ObjectCompositeId.size() == MeshSettingsEntry::compositeIdSlots);
    // What was stored can be sent again, and that entry reads back into the same entry.
    const auto entry = MeshSettingsEntry::write(*mesh);
    FUZZ_REQUIRE(entry && MeshSettingsEntry::isValid(*entry));
    Submesh again;
    FUZZ_REQUIRE(MeshSettingsEntry::readInto(*entry, again));
    again.id = mesh->id;
    again.MeshId = mesh->MeshId;
    FUZZ_REQUIRE(MeshSettingsEntry::write(again) == entry);
    if (isUpdateExisting && id == 1) {
      FUZZ_REQUIRE(mesh->geometry.getVertices() == original->geometry.getVertices());
    }
  }
  return 0;
}
