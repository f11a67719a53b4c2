#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "base/data/Identifier.h"
#include "plugin/hostaccess/MaterialGroup.h"
#include "plugin/parsing/InstanceSource.h"

namespace kvhost {
class BaseObject;
}
namespace pryden::shared {
struct Submesh;
class TrackingSceneDescription;
}  // namespace pryden::shared

namespace pryden {

class C4dSceneParser;

// What the scene hook remembers of the meshes and render instances it last sent, so an unchanged
// polygon object is not extracted again and an unchanged render instance not walked again. One per
// scene hook (a cloned document uses its source's); the parses fill it, a parse whose options ask
// for it starts from an empty one, and the network client erases what it removes from the
// renderer. A missing entry always counts as changed. No lock: used on the parse's thread.
class SceneParseCache {
public:
  struct ObjectEntry {
    quillo::data::Identifier objectId;
    std::uint64_t renderInstanceChecksum = 0;
    // The winding its geometry was extracted with: mirroring an object by its matrix changes no
    // host data and not the checksum, but its triangles must turn.
    bool notMirrored = true;
  };
  // The host data a polygon object's geometry is made of, each as a chain hash (0 when missing).
  struct HostBufferHashes {
    quillo::data::Identifier objectId;
    std::uint64_t polygonHash = 0;
    std::uint64_t pointHash = 0;
    std::uint64_t normalHash = 0;
    std::uint64_t uvwHash = 0;
    // Whether the hashes were computed (haveHostBuffersChanged may answer before it does).
    bool computed = false;

    bool sameData(const HostBufferHashes& other) const {
      return polygonHash == other.polygonHash && pointHash == other.pointHash && normalHash == other.normalHash &&
             uvwHash == other.uvwHash;
    }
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
  // One render-instance object: its checksum, the hash of every instance record it added by
  // instance id, and what it draws by model id.
  struct InstanceEntry {
    std::uint64_t checksum = 0;
    std::map<quillo::data::Identifier, std::uint64_t> instances;
    std::map<quillo::data::Identifier, InstanceSource> targets;
  };

  // Whether the tracker holds exactly the cached part hashes of the submesh (its settings hash as it
  // is now); then its ids are kept present in the tracker's manifest (mesh, the four arrays, material
  // assignment, and its material), so that the end of the parse does not remove them.
  bool isSubmeshCurrent(shared::TrackingSceneDescription& tracker, const shared::Submesh* submesh) const;
  bool hasObjectDirtyChanged(quillo::data::Identifier objectId, std::uint64_t checksum) const;
  // False without an entry (there is nothing to turn).
  bool hasWindingChanged(quillo::data::Identifier objectId, bool notMirrored) const;
  // `groupHash` is set to the groups' hash either way.
  bool hasGroupHashChanged(quillo::data::Identifier objectId, const std::vector<MaterialGroup>& groups,
                           std::uint64_t& groupHash) const;
  // The chain of the number of groups (8 bytes), then per group its name and, with a selection, the
  // number of polygons it selects (4 bytes).
  static std::uint64_t hashGroups(const std::vector<MaterialGroup>& groups);
  // True when the tracker does not know one of the object's `groupCount` + 1 submeshes (then
  // `hashes` is not computed), or when a host-data hash differs from the stored ones.
  bool haveHostBuffersChanged(const C4dSceneParser& parser, const kvhost::BaseObject* object, std::size_t groupCount,
                              quillo::data::Identifier objectId, HostBufferHashes& hashes) const;
  // The polygon and point data, the normal state (the normal tag's data changes; else the phong
  // tag's switch and angle and the phong-break selection's state) and the UVW data found upwards.
  static HostBufferHashes hashHostBuffers(const kvhost::BaseObject* object, quillo::data::Identifier objectId);

  // Each inserts or replaces its entry.
  void storeSubmeshHashes(const shared::Submesh& submesh);
  void storeObjectDirty(quillo::data::Identifier objectId, std::uint64_t checksum, bool notMirrored = true);
  void storeGroupHash(quillo::data::Identifier objectId, std::uint64_t groupHash);
  void storeHostBufferHashes(quillo::data::Identifier objectId, const HostBufferHashes& hashes);
  void eraseSubmesh(quillo::data::Identifier submeshId);
  const SubmeshEntry* findSubmesh(quillo::data::Identifier submeshId) const;

  // The entry a render instance's walk fills, when it must be walked: a new one, or one whose
  // checksum changed (with the parse's render-instance flag) or one of whose records the tracker's
  // manifest holds with another hash (its instances then forgotten, since the walk adds them anew).
  // None when it is current: its records then count as present, unchanged, in the tracker, and its
  // hidden targets' meshes are still parsed. None without a manifest in the tracker either.
  InstanceEntry* lookupInstanceEntry(C4dSceneParser& parser, quillo::data::Identifier objectId,
                                     std::uint64_t checksum);
  // Drops the entries that draw nothing.
  void pruneInstanceEntries();
  // Drops the model from what every entry draws.
  void forgetTarget(quillo::data::Identifier modelId);

  // Empties every map.
  void clear();
  bool empty() const;

  std::map<quillo::data::Identifier, ObjectEntry> objectChanges;
  std::map<quillo::data::Identifier, std::uint64_t> groupHashes;
  std::map<quillo::data::Identifier, HostBufferHashes> hostBuffers;
  std::map<quillo::data::Identifier, SubmeshEntry> submeshes;
  std::map<quillo::data::Identifier, InstanceEntry> instanceEntries;
};

}  // namespace pryden
