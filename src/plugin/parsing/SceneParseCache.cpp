/*
 * Remembers hashes and checksums of parsed objects so that a later parse can tell what to skip.
 * The comparing methods are const and leave the cache as it is; the store methods record new
 * values, so a caller compares first and stores afterwards. Submesh and host buffer checks also
 * ask the tracking description, because a match in the cache alone does not show that the mesh is
 * unchanged there. Render instances work differently: their lookup updates the entry itself and
 * either returns it for filling or replays it.
 */
#include "plugin/parsing/SceneParseCache.h"

#include "base/data/Hash.h"
#include "host/nodes/BaseTag.h"
#include "host/nodes/NodeTypes.h"
#include "host/nodes/PolygonObject.h"
#include "host/nodes/VariableTag.h"
#include "host/values/BaseSelect.h"
#include "host/values/DescID.h"
#include "plugin/hostaccess/C4dHelper.h"
#include "plugin/hostaccess/C4dObjectPaths.h"
#include "plugin/parsing/C4dRenderInstanceParser.h"
#include "plugin/parsing/C4dSceneParser.h"
#include "plugin/parsing/SceneParseIO.h"
#include "plugin/senders/TrackingSceneDescription.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/SceneManifest.h"
#include "scenemodel/Submesh.h"

namespace pryden {

using quillo::data::hashCombine;
using quillo::data::Identifier;

namespace {

// Phong tag parameters (the host's numbers): the angle limit switch and the angle.
constexpr kvhost::Int32 kPhongAngleLimit = 1001;
constexpr kvhost::Int32 kPhongAngle = 1002;

// Missing or empty data gives 0, so an absent buffer compares equal to an empty one.
std::uint64_t hashBytes(const void* data, std::size_t size) {
  if (data == nullptr || size == 0) {
    return 0;
  }
  std::uint64_t h = 0;
  quillo::data::hashCombineBytes(h, data, size);
  return h;
}

// Condenses what shapes an object's normals. A normal tag takes precedence and adds only its
// change counter, so phong settings are not looked at beside it. Without either tag the result is
// 0.
std::uint64_t hashNormalState(const kvhost::BaseObject* object, const kvhost::PolygonObject* polygons) {
  std::uint64_t h = 0;
  if (const kvhost::BaseTag* normals = object->GetTag(kvhost::kTagNormal)) {
    hashCombine(h, static_cast<std::uint32_t>(normals->GetDirty(kvhost::kDirtyData)));
    return h;
  }
  const kvhost::BaseTag* phong = object->GetTag(kvhost::kTagPhong);
  if (phong == nullptr) {
    return 0;
  }
  const double limit = C4dHelper::readNumber(phong, kvhost::DescID(kPhongAngleLimit)).value_or(0.0);
  hashCombine(h, static_cast<std::uint8_t>(limit != 0.0 ? 1 : 0));  // a NaN counts as set
  hashCombine(h, C4dHelper::readNumber(phong, kvhost::DescID(kPhongAngle)).value_or(0.0));
  // Only polygon objects have phong break edges to add; for others polygons is null and angle and
  // limit stand alone.
  if (const kvhost::BaseSelect* edges = polygons != nullptr ? polygons->GetPhongBreak() : nullptr) {
    hashCombine(h, static_cast<std::uint32_t>(edges->GetDirty()));
  }
  return h;
}

}  // namespace

// The submesh's own Hash is compared together with the part hashes stored at its last parse. On a
// match its manifest entries are kept, since the caller is then free not to send the mesh again.
bool SceneParseCache::isSubmeshCurrent(shared::TrackingSceneDescription& tracker,
                                       const shared::Submesh* submesh) const {
  if (submesh == nullptr) {
    return false;
  }
  const SubmeshEntry* entry = findSubmesh(submesh->id);
  if (entry == nullptr || !tracker.isMeshUnchanged(submesh->id, submesh->Hash, entry->vertexHash, entry->normalHash,
                                                   entry->texcoordHash, entry->indexHash,
                                                   entry->materialAssignmentHash)) {
    return false;
  }
  if (shared::SceneManifest* manifest = tracker.getManifest()) {
    // The material is listed under its own id, the six mesh lists under the submesh id, so each id
    // is checked separately.
    if (entry->materialId.isValid()) {
      (void)manifest->materialManifest().keepEntry(entry->materialId);
    }
    if (entry->submeshId.isValid()) {
      for (shared::Manifest* list : {&manifest->meshManifest(), &manifest->vertexManifest(),
                                     &manifest->normalManifest(), &manifest->texcoordManifest(),
                                     &manifest->indexManifest(), &manifest->materialAssignmentManifest()}) {
        (void)list->keepEntry(entry->submeshId);
      }
    }
  }
  return true;
}

// An object not seen before counts as changed, so its first parse is not skipped.
bool SceneParseCache::hasObjectDirtyChanged(Identifier objectId, std::uint64_t checksum) const {
  const auto found = objectChanges.find(objectId);
  return found == objectChanges.end() || found->second.renderInstanceChecksum != checksum;
}

// Unlike the other checks, an unknown object counts as unchanged: there is no earlier winding to
// differ from.
bool SceneParseCache::hasWindingChanged(Identifier objectId, bool notMirrored) const {
  const auto found = objectChanges.find(objectId);
  return found != objectChanges.end() && found->second.notMirrored != notMirrored;
}

std::uint64_t SceneParseCache::hashGroups(const std::vector<MaterialGroup>& groups) {
  std::uint64_t h = 0;
  // The group count goes in first, so even an empty list feeds a value into the hash.
  hashCombine(h, static_cast<std::uint64_t>(groups.size()));
  for (const MaterialGroup& group : groups) {
    hashCombine(h, std::string_view(group.getName()));
    // A group without a selection adds its name alone; otherwise the selection enters by its
    // count.
    if (const kvhost::BaseSelect* selection = group.getSelection()) {
      hashCombine(h, static_cast<std::int32_t>(selection->GetCount()));
    }
  }
  return h;
}

bool SceneParseCache::hasGroupHashChanged(Identifier objectId, const std::vector<MaterialGroup>& groups,
                                          std::uint64_t& groupHash) const {
  // Written whatever the answer is, so the caller can hand it to storeGroupHash without hashing
  // the groups again.
  groupHash = hashGroups(groups);
  const auto found = groupHashes.find(objectId);
  return found == groupHashes.end() || found->second != groupHash;
}

SceneParseCache::HostBufferHashes SceneParseCache::hashHostBuffers(const kvhost::BaseObject* object,
                                                                   Identifier objectId) {
  HostBufferHashes hashes;
  hashes.objectId = objectId;
  // Set even for a null object, whose hashes keep their defaults; it tells such a result from one
  // that was never worked out.
  hashes.computed = true;
  if (object == nullptr) {
    return hashes;
  }
  // Other object types keep the default polygon and point hashes, while their normal and UVW state
  // is still hashed.
  const auto* polygons = object->IsInstanceOf(kvhost::kObjectPolygon)
                             ? static_cast<const kvhost::PolygonObject*>(object)
                             : nullptr;
  if (polygons != nullptr) {
    hashes.polygonHash = hashBytes(polygons->GetPolygonR(),
                                   static_cast<std::size_t>(polygons->GetPolygonCount()) * sizeof(kvhost::CPolygon));
    hashes.pointHash =
        hashBytes(polygons->GetPointR(), static_cast<std::size_t>(polygons->GetPointCount()) * sizeof(kvhost::Vector));
  }
  hashes.normalHash = hashNormalState(object, polygons);
  if (const auto* uvw = static_cast<const kvhost::VariableTag*>(C4dHelper::findTagUpwards(object, kvhost::kTagUVW))) {
    // Both factors are widened first, so the byte count is formed in size_t.
    hashes.uvwHash = hashBytes(uvw->GetDataAddressR(), static_cast<std::size_t>(uvw->GetDataSize()) *
                                                           static_cast<std::size_t>(uvw->GetDataCount()));
  }
  return hashes;
}

// Goes from cheap to costly: the tracker is asked about the submeshes before whole buffers are
// hashed. If it answers early, hashes is left untouched, so a caller may store it only when it was
// computed.
bool SceneParseCache::haveHostBuffersChanged(const C4dSceneParser& parser, const kvhost::BaseObject* object,
                                             std::size_t groupCount, Identifier objectId,
                                             HostBufferHashes& hashes) const {
  shared::TrackingSceneDescription* tracker = parser.io != nullptr ? parser.io->trackingDescription() : nullptr;
  if (tracker == nullptr) {
    return true;
  }
  // The bound is inclusive: with 3 groups, submeshes 0 to 3 are checked, four in all. No hashes
  // are passed, as none have been worked out yet.
  for (std::size_t i = 0; i <= groupCount; ++i) {
    if (!tracker->isMeshUnchanged(parser.makeSubmeshId(objectId, i), std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt)) {
      return true;
    }
  }
  hashes = hashHostBuffers(object, objectId);
  const auto found = hostBuffers.find(objectId);
  return found == hostBuffers.end() || !found->second.sameData(hashes);
}

void SceneParseCache::storeSubmeshHashes(const shared::Submesh& submesh) {
  // The values are positional and must follow the field order of SubmeshEntry. The submesh's
  // overall Hash is not stored; isSubmeshCurrent takes it from the submesh it is given.
  submeshes.insert_or_assign(submesh.id,
                             SubmeshEntry{submesh.id, submesh.VertexHash, submesh.NormalHash, submesh.TexcoordHash,
                                          submesh.IndexHash, submesh.Material.Hash, submesh.Material.MaterialId});
}

void SceneParseCache::storeObjectDirty(Identifier objectId, std::uint64_t checksum, bool notMirrored) {
  objectChanges.insert_or_assign(objectId, ObjectEntry{objectId, checksum, notMirrored});
}

void SceneParseCache::storeGroupHash(Identifier objectId, std::uint64_t groupHash) {
  groupHashes.insert_or_assign(objectId, groupHash);
}

void SceneParseCache::storeHostBufferHashes(Identifier objectId, const HostBufferHashes& hashes) {
  hostBuffers.insert_or_assign(objectId, hashes);
}

// Until the submesh is stored again, isSubmeshCurrent answers false for it.
void SceneParseCache::eraseSubmesh(Identifier submeshId) { submeshes.erase(submeshId); }

const SceneParseCache::SubmeshEntry* SceneParseCache::findSubmesh(Identifier submeshId) const {
  const auto found = submeshes.find(submeshId);
  return found != submeshes.end() ? &found->second : nullptr;
}

// A returned entry tells the caller to walk the instances and fill it; null means there is nothing
// to walk. The pointer leads into instanceEntries, so it must not be used once pruning or clearing
// has removed the entry.
SceneParseCache::InstanceEntry* SceneParseCache::lookupInstanceEntry(C4dSceneParser& parser, Identifier objectId,
                                                                     std::uint64_t checksum) {
  auto [found, isNew] = instanceEntries.try_emplace(objectId);
  InstanceEntry& entry = found->second;
  if (isNew) {
    entry.checksum = checksum;
    return &entry;
  }
  // A new checksum counts only when the parse covers render instances. Otherwise the stored entry
  // is used and its old checksum kept: with 10 stored and 11 given, the next parse that covers
  // instances still sees the change.
  if ((parser.flags & ParseFlags::kRenderInstances) != 0 && entry.checksum != checksum) {
    entry.checksum = checksum;
    entry.instances.clear();
    return &entry;
  }
  shared::TrackingSceneDescription* tracker = parser.io != nullptr ? parser.io->trackingDescription() : nullptr;
  shared::SceneManifest* manifest = tracker != nullptr ? tracker->getManifest() : nullptr;
  if (manifest == nullptr) {
    return nullptr;
  }
  shared::Manifest& instances = manifest->instanceManifest();
  // One instance whose hash differs from the manifest's is enough to have the whole entry walked
  // again.
  for (const auto& [instanceId, hash] : entry.instances) {
    const shared::ManifestEntry& recorded = instances.getOrCreateEntry(instanceId);
    if (recorded.hash != hash) {
      // Walked again: what it adds now replaces what it added before.
      entry.instances.clear();
      return &entry;
    }
    // Present and unchanged: the same hash and model, so nothing is sent again.
    auto placeholder = std::make_shared<shared::InstanceSettings>(instanceId);
    // The entry keeps only hashes by instance id, so the model has to come from the manifest.
    placeholder->modelId = recorded.parentId;
    placeholder->hash = hash;
    tracker->setInstance(std::move(placeholder));
  }
  C4dRenderInstanceParser instanceParser(parser);
  // Reached only after all instances matched. The walk that would register the target models is
  // skipped, so they are kept and added from the entry here.
  for (auto& [modelId, source] : entry.targets) {
    (void)manifest->meshManifest().keepEntry(modelId);
    instanceParser.addHiddenTarget(modelId);
  }
  return nullptr;
}

void SceneParseCache::pruneInstanceEntries() {
  // An object whose entry is dropped counts as new at its next lookup and is walked again.
  std::erase_if(instanceEntries, [](const auto& item) { return item.second.targets.empty(); });
}

// Takes the model out of each entry but leaves emptied entries in place; pruneInstanceEntries
// removes those.
void SceneParseCache::forgetTarget(Identifier modelId) {
  for (auto& [objectId, entry] : instanceEntries) {
    entry.targets.erase(modelId);
  }
}

// Afterwards objects, groups and host buffers count as changed again, while hasWindingChanged
// answers false until a new winding is stored.
void SceneParseCache::clear() {
  objectChanges.clear();
  groupHashes.clear();
  hostBuffers.clear();
  submeshes.clear();
  instanceEntries.clear();
}

bool SceneParseCache::empty() const {
  return objectChanges.empty() && groupHashes.empty() && hostBuffers.empty() && submeshes.empty() &&
         instanceEntries.empty();
}

}  // namespace pryden
