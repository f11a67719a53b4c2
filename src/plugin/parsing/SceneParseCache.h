#pragma once

#include <cstdint>
#include <map>

#include "base/data/Identifier.h"

namespace pryden {

// What the scene hook remembers of the meshes it last sent, so an unchanged polygon object is not
// extracted again. One per scene hook (a cloned document uses its source's); the mesh parse fills
// it, a parse whose options ask for it starts from an empty one. No lock: used on the parse's thread.
class SceneParseCache {
public:
  struct ObjectEntry {
    quillo::data::Identifier objectId;
    std::uint64_t renderInstanceChecksum = 0;
  };
  struct HostBufferHashes {
    quillo::data::Identifier objectId;
    std::uint64_t polygonHash = 0;
    std::uint64_t pointHash = 0;
    std::uint64_t normalHash = 0;
    std::uint64_t uvwHash = 0;
  };
  struct SubmeshEntry {
    quillo::data::Identifier submeshId;
    std::uint64_t vertexHash = 0;
    std::uint64_t normalHash = 0;
    std::uint64_t texcoordHash = 0;
    std::uint64_t indexHash = 0;
    std::uint64_t materialAssignmentHash = 0;
    quillo::data::Identifier materialId;
  };

  // Empties every map.
  void clear();
  bool empty() const;

  std::map<quillo::data::Identifier, ObjectEntry> objectChanges;
  std::map<quillo::data::Identifier, std::uint64_t> groupHashes;
  std::map<quillo::data::Identifier, HostBufferHashes> hostBuffers;
  std::map<quillo::data::Identifier, SubmeshEntry> submeshes;
};

}  // namespace pryden
