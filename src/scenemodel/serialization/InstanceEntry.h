#pragma once

#include <cstdint>
#include <memory>

#include "scenemodel/InstanceSettings.h"
#include "scenemodel/serialization/IChunkHandler.h"

namespace pryden::shared {

// The 180-byte "INST" chunk entry of one instance, little-endian and packed:
//   0 "INST", 4 u32 entry size 180, 8 u16 version 1, 10 u16 animated (bit 0: a previous
//   transform follows), 12 u64 Id, 20 u64 ModelId, 28 f32[16] Transform (column by column),
//   92 f32[4] Color, 108 f32[16] PrevTransform, 172 u64 Hash (the sender's content hash).
struct InstanceEntry {
  static constexpr std::uint32_t size = 180;
  static constexpr std::uint16_t version = 1;
  static std::uint32_t magic();

  // A receive buffer: magic, size and version 0, ids invalid, identity transforms, colour
  // (1, 1, 1, 1), hash 0.
  static ChunkEntry makeDefault();
  // The entry of an instance, its hash field from the instance's `hash`.
  static ChunkEntry write(const InstanceSettings& instance);
  // True for an entry of the right length with magic "INST", entry size 180 and version 1.
  static bool isValid(const ChunkEntry& entry);
  // The id field of an entry of the right length, valid or not (the invalid id otherwise): what a
  // report of a dropped entry names.
  static quillo::data::Identifier readId(const ChunkEntry& entry);
  // The instance an entry describes (its `hash` the entry's), with a previous/current transform
  // stream when the entry is animated; empty for an entry that is not valid.
  static std::shared_ptr<InstanceSettings> read(const ChunkEntry& entry);
};

}  // namespace pryden::shared
