#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "scenemodel/Submesh.h"
#include "scenemodel/serialization/IChunkHandler.h"

namespace pryden::shared {

// The 3960-byte "HSEM" chunk entry of one submesh's settings (no geometry), little-endian and
// packed. Texts are UTF-16 code units, zero-terminated, the rest of the field zero:
//   0 "HSEM", 4 u32 entry size 3960, 8 u16 version 2, 10 u64 MeshId, 18 u64 Id,
//   26 UTF-16[256] MeshName, 538 UTF-16[256] Name, 1050 UTF-16[1024] HostPath,
//   3098 u32[12] ObjectCompositeId, 3146 u64 Hash, 3154 800-byte material assignment block
//   (offsets in the .cpp), 3954 u8 IsVisible, 3955 i32 CullBackface, 3959 u8 CompositeBackground.
struct MeshSettingsEntry {
  static constexpr std::uint32_t size = 3960;
  static constexpr std::uint16_t version = 2;
  static constexpr std::size_t compositeIdSlots = 12;
  // Code units of each text field, the terminator included.
  static constexpr std::size_t meshNameUnits = 256;
  static constexpr std::size_t nameUnits = 256;
  static constexpr std::size_t hostPathUnits = 1024;
  static std::uint32_t magic();

  // A receive buffer: magic, size and version 0, ids invalid, texts empty, composite ids 0, a
  // default material assignment, visible, culling 2, no background compositing.
  static ChunkEntry makeDefault();
  // The entry of a submesh's settings. Texts longer than their field are cut to its code units
  // (never inside a surrogate pair); the first 12 composite ids are kept. Nothing (logged) when a
  // text is not valid UTF-8.
  static std::optional<ChunkEntry> write(const Submesh& mesh);
  // True for an entry of the right length with magic "HSEM", entry size 3960 and version 2.
  static bool isValid(const ChunkEntry& entry);

  static quillo::data::Identifier readId(const ChunkEntry& entry);
  static quillo::data::Identifier readMeshId(const ChunkEntry& entry);
  // Sets every setting the entry carries on `mesh` except its id and MeshId: Hash, Material,
  // CullBackface, IsVisible, CompositeBackground, exactly 12 composite ids, Name, MeshName and
  // HostPath. A text field without a terminator ends at the field's end. The entry must be valid.
  // False (logged, `mesh` unchanged) when a text is not valid UTF-16.
  [[nodiscard]] static bool readInto(const ChunkEntry& entry, Submesh& mesh);
};

}  // namespace pryden::shared
