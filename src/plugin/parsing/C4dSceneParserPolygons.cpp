// The polygon objects of a parse: their settings, submeshes and geometry, and the model's own
// instance record.
#include <glm/gtc/matrix_access.hpp>
#include <glm/mat4x4.hpp>

#include "base/data/Hash.h"
#include "base/data/ProfilerScope.h"
#include "base/data/TimelineLogger.h"
#include "base/data/qRuntimeLogger.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/BaseTag.h"
#include "host/nodes/NodeTypes.h"
#include "host/nodes/PolygonObject.h"
#include "host/nodes/TextureTag.h"
#include "host/values/DescID.h"
#include "plugin/core/StringHelper.h"
#include "plugin/hostaccess/C4dHelper.h"
#include "plugin/hostaccess/C4dMeshBuffers.h"
#include "plugin/hostaccess/C4dObjectPaths.h"
#include "plugin/parsing/C4dRenderInstanceParser.h"
#include "plugin/parsing/C4dSceneParser.h"
#include "plugin/parsing/IParseServices.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/PolygonObjectSettings.h"
#include "plugin/parsing/SceneIds.h"
#include "plugin/parsing/SceneParseCache.h"
#include "plugin/parsing/SceneParseIO.h"
#include "plugin/senders/TrackingSceneDescription.h"
#include "scenemodel/HashedArray.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/Submesh.h"

namespace pryden {

using quillo::cg::Geometry;
using quillo::data::Identifier;

namespace {

// The compositing tag's "composite background" switch.
constexpr kvhost::Int32 kCompositeBackground = 1004;

shared::qRuntimeLogger& traces() { return shared::qRuntimeLogger::getInstance(); }

// Each array is the submesh's own copy, sized to its content, with its part hash: the chain of the
// array's hash.
template <typename Array>
void setSubmeshPart(shared::Submesh& submesh, const Array& values,
                    void (Geometry::*set)(std::shared_ptr<Array>), std::uint64_t shared::Submesh::*hash) {
  (submesh.geometry.*set)(std::make_shared<Array>(values.begin(), values.end()));
  // The chain restarts at 0 for each array, so the hash depends on the content alone: equal arrays
  // hash alike in whichever submesh they sit.
  std::uint64_t h = 0;
  quillo::data::hashCombine(h, shared::HashedArray<typename Array::value_type>::hashOf(values));
  submesh.*hash = h;
}

// The four setters from here on tie each geometry array to its own hash member. Setting an array
// on the geometry directly would leave its hash behind.
void setSubmeshVertices(shared::Submesh& submesh, const Geometry::Vec3Array& values) {
  setSubmeshPart(submesh, values, &Geometry::setVertices, &shared::Submesh::VertexHash);
}
void setSubmeshNormals(shared::Submesh& submesh, const Geometry::Vec3Array& values) {
  setSubmeshPart(submesh, values, &Geometry::setNormals, &shared::Submesh::NormalHash);
}
void setSubmeshTexcoords(shared::Submesh& submesh, const Geometry::Vec2Array& values) {
  setSubmeshPart(submesh, values, &Geometry::setTexcoords, &shared::Submesh::TexcoordHash);
}
void setSubmeshIndices(shared::Submesh& submesh, const Geometry::IndexArray& values) {
  setSubmeshPart(submesh, values, &Geometry::setIndices, &shared::Submesh::IndexHash);
}

// The submesh's arrays as the cache holds them, for a submesh handed over without geometry: the
// tracker then sees its arrays unchanged and nothing is uploaded again.
void takeCachedPartHashes(shared::Submesh& submesh, const SceneParseCache::SubmeshEntry& entry) {
  submesh.VertexHash = entry.vertexHash;
  submesh.NormalHash = entry.normalHash;
  submesh.TexcoordHash = entry.texcoordHash;
  submesh.IndexHash = entry.indexHash;
}

}  // namespace

std::shared_ptr<PolygonObjectSettings> C4dSceneParser::parsePolygonObject(Identifier id, kvhost::BaseObject* object,
                                                                          const kvhost::Matrix& globalMatrix) {
  // One matching bit of kMeshes is enough to go on. Whether geometry may be extracted is a
  // separate test of kGeometry in parsePolyGroups.
  if (object == nullptr || (flags & ParseFlags::kMeshes) == 0) {
    return nullptr;
  }
  const auto entry = timeline().beginEntry("", "parsing poly-object");
  auto settings = std::make_shared<PolygonObjectSettings>();
  settings->id = id;
  settings->name = StringHelper::toStdString(object->GetName());
  // The condition groups as (renderable && deform mode) ? 1 : 0, so an object switched off in the
  // host still gets its settings and submeshes, only marked invisible.
  settings->visible = state.isRenderable() && object->GetDeformMode() ? 1 : 0;
  settings->cullBackface = state.polygonTagMode;
  settings->hostPath = C4dHelper::getHostPath(object);
  // The list has its full length whatever the state holds: missing ids stay 0 and surplus ones are
  // dropped.
  settings->compositeIds.assign(PolygonObjectSettings::kCompositeIdCount, 0);
  if (state.objectBufferIds) {
    const std::size_t kept = std::min(state.objectBufferIds->size(), PolygonObjectSettings::kCompositeIdCount);
    for (std::size_t i = 0; i < kept; ++i) {
      settings->compositeIds[i] = static_cast<std::uint32_t>((*state.objectBufferIds)[i]);
    }
  }
  // The determinant comes from the converted matrix, so an axis flip made by the conversion counts
  // too. Negating one axis of a matrix with determinant 1 gives -1 and so false; a flattened
  // object, with determinant 0, also counts as mirrored.
  const bool notMirrored = glm::determinant(C4dHelper::toRendererMatrix(globalMatrix)) > 0.0f;
  if (state.compositingTag != nullptr) {
    const auto composite = C4dHelper::readNumber(state.compositingTag, kvhost::DescID(kCompositeBackground));
    // A switch that cannot be read counts as off. The cast drops a fraction before the comparison.
    settings->compositeBackground = composite && static_cast<std::int64_t>(*composite) != 0;
  }
  // The submeshes reach the tracker from inside this call. The settings are returned even if there
  // was no tracker to take them.
  parsePolyGroups(object, *settings, notMirrored);
  return settings;
}

// Builds bare submeshes, asks the cache whether they are still valid, and then takes at most one
// of two ways: extracting geometry for all of them, or handing them over with cached hashes. In
// the geometry branch `rebuild` and `changed` end up equal, which is what keeps a submesh from
// being handed over twice; keep them in step when adding a case.
void C4dSceneParser::parsePolyGroups(kvhost::BaseObject* object, const PolygonObjectSettings& settings,
                                     bool notMirrored) {
  shared::TrackingSceneDescription* tracker = io != nullptr ? io->trackingDescription() : nullptr;
  if (object == nullptr || tracker == nullptr) {
    return;
  }
  const auto trace = traces().beginTrace("parse all poly-groups", "data-sync");
  const auto allObjects = timeline().beginEntry("parse all objects", "parsing poly-object");
  const auto thisObject = timeline().beginEntry("parse object: " + settings.name, "parsing poly-object");

  bool hasRestricted = false;
  const std::vector<MaterialGroup> groups = extractMaterialGroups(object, hasRestricted);
  // Without a cache every submesh counts as stale, so requested geometry is extracted on each
  // parse and nothing is stored. The io needs no check here, as a tracker was obtained through it.
  SceneParseCache* cache = options != nullptr && options->meshCacheOption && io->sceneHook() != nullptr
                               ? io->sceneHook()->getSceneParseCache()
                               : nullptr;
  const bool geometryRequested = (flags & ParseFlags::kGeometry) != 0;

  std::vector<std::shared_ptr<shared::Submesh>> submeshes;
  bool anyStale = false;
  // The bound is inclusive because submesh 0 precedes the groups: two groups give submeshes 0, 1
  // and 2.
  for (std::size_t i = 0; i <= groups.size(); ++i) {
    const auto generate = timeline().beginEntry("generate submeshes", "parsing poly-object");
    submeshes.push_back(createSubmesh(i, settings));
    // One stale submesh is enough to rebuild the whole object, so the remaining ones are not
    // looked up. The cache sees the submesh as createSubmesh left it, before geometry and material
    // are added.
    anyStale = anyStale || cache == nullptr || !cache->isSubmeshCurrent(*tracker, submeshes.back().get());
  }
  // Without kGeometry this value is final: a stale submesh then means that nothing is handed over
  // for the object in this parse.
  bool changed = geometryRequested || anyStale;

  if (geometryRequested) {
    const std::uint64_t objectHash = renderInstanceChecksum(object);
    bool rebuild = true;
    bool groupsChanged = true;
    std::uint64_t groupHash = 0;
    // Whenever there is a cache, both branches call hasGroupHashChanged, because storeGroupHash
    // below saves the groupHash passed to it. The else branch can use the cache unchecked, since a
    // missing cache has already made anyStale true.
    if (anyStale) {
      groupsChanged = cache == nullptr || cache->hasGroupHashChanged(settings.id, groups, groupHash);
    } else {
      // The cheap test comes first: if the checksum is the same, no host buffers are hashed and no
      // geometry is extracted, unless the winding has changed.
      rebuild = cache->hasObjectDirtyChanged(settings.id, objectHash);
      groupsChanged = cache->hasGroupHashChanged(settings.id, groups, groupHash);
      changed = rebuild;
    }
    // A mirrored object turns its triangles though its host data stayed.
    const bool windingChanged = cache != nullptr && cache->hasWindingChanged(settings.id, notMirrored);
    SceneParseCache::HostBufferHashes hostHashes;
    // A winding change overrules the other tests, as the host buffers would compare equal.
    // Otherwise a changed checksum with current submeshes and unchanged groups is only a hint: the
    // buffers are hashed, and if they match, both flags drop to false and the cached hashes are
    // handed over instead.
    if (windingChanged) {
      rebuild = true;
      changed = true;
    } else if (rebuild && !anyStale && !groupsChanged && cache != nullptr) {
      const auto hashing = timeline().beginEntry("hash c4d buffers", "parsing poly-object");
      rebuild = cache->haveHostBuffersChanged(*this, object, groups.size(), settings.id, hostHashes);
      changed = rebuild;
    }
    if (rebuild) {
      // Must stay alive until getMeshBuffers returns, because normals() is only a view into the
      // array it owns.
      const PhongNormals phong = initPhongNormals(object);
      const auto geometry = timeline().beginEntry("parse geometry", "parsing poly-object");
      std::vector<MeshBuffers> buffers;
      for (std::size_t i = 0; i < submeshes.size(); ++i) {
        shared::Submesh& submesh = *submeshes[i];
        const auto submeshTrace = traces().beginTrace("parse submesh " + std::to_string(i), "parsing poly-object");
        // One extraction serves all groups, so once it has delivered buffers the later passes
        // reuse them.
        if (buffers.empty()) {
          const auto extract = traces().beginTrace("extract buffers", "parsing poly-object");
          buffers = C4dHelper::getMeshBuffers(object, true, phong.normals(), groups, notMirrored);
        }
        // A submesh without a buffer still goes to the tracker under its id, with a single zero
        // vertex, normal and texture coordinate and no indices. With two groups and only two
        // buffers, this is submesh 2.
        if (buffers.size() <= i) {
          submesh.Name = settings.name;
          setSubmeshVertices(submesh, Geometry::Vec3Array{glm::vec3(0.0f)});
          setSubmeshNormals(submesh, Geometry::Vec3Array{glm::vec3(0.0f)});
          setSubmeshTexcoords(submesh, Geometry::Vec2Array{glm::vec2(0.0f)});
        } else {
          const MeshBuffers& buffer = buffers[i];
          submesh.Name = buffer.name;
          // An empty array is not set at all, so its part hash keeps the value the submesh was
          // created with.
          if (buffer.positions && !buffer.positions->empty()) {
            setSubmeshVertices(submesh, *buffer.positions);
          }
          if (buffer.normals && !buffer.normals->empty()) {
            setSubmeshNormals(submesh, *buffer.normals);
          }
          if (buffer.texcoords && !buffer.texcoords->empty()) {
            setSubmeshTexcoords(submesh, *buffer.texcoords);
          }
          if (buffer.indices && !buffer.indices->empty()) {
            setSubmeshIndices(submesh, *buffer.indices);
          }
        }
        // The order matters: geometry and material first, then the hash, then the tracker and the
        // cache, so that both receive the finished submesh and its final hash.
        assignSubmeshMaterial(i, submesh, object, groups, hasRestricted);
        submesh.updateHash();
        tracker->setMesh(submeshes[i]);
        if (cache != nullptr) {
          cache->storeSubmeshHashes(submesh);
        }
      }
      if (cache != nullptr) {
        // The data just extracted, so the first change of the checksum alone finds it unchanged.
        cache->storeHostBufferHashes(settings.id, hostHashes.computed
                                                      ? hostHashes
                                                      : SceneParseCache::hashHostBuffers(object, settings.id));
        cache->storeGroupHash(settings.id, groupHash);
      }
    }
    // Runs after a skipped rebuild as well: if the checksum changed but the buffers did not, the
    // new checksum is kept and the next parse can stop at the first test. With a checksum of 0
    // neither it nor the winding is recorded.
    if (cache != nullptr && objectHash != 0) {
      cache->storeObjectDirty(settings.id, objectHash, notMirrored);
    }
  }

  // Reached with `changed` false only if a cache exists and no submesh is stale. Without a
  // manifest the unchanged submeshes are not handed over.
  if (!changed && tracker->getManifest() != nullptr) {
    for (std::size_t i = 0; i < submeshes.size(); ++i) {
      shared::Submesh& submesh = *submeshes[i];
      if (const SceneParseCache::SubmeshEntry* cached = cache != nullptr ? cache->findSubmesh(submesh.id) : nullptr) {
        takeCachedPartHashes(submesh, *cached);
      }
      // The material is read again although the geometry is not, so a changed assignment still
      // reaches the tracker.
      assignSubmeshMaterial(i, submesh, object, groups, hasRestricted);
      submesh.updateHash();
      tracker->setMesh(submeshes[i]);
      if (cache != nullptr) {
        cache->storeSubmeshHashes(submesh);
      }
    }
  }
}

std::shared_ptr<shared::Submesh> C4dSceneParser::createSubmesh(std::size_t index,
                                                              const PolygonObjectSettings& settings) const {
  auto submesh = std::make_shared<shared::Submesh>();
  submesh->id = makeSubmeshId(settings.id, index);
  // All submeshes of an object share this id; `id` tells them apart.
  submesh->MeshId = settings.id;
  submesh->MeshName = settings.name;
  submesh->HostPath = settings.hostPath;
  submesh->IsVisible = settings.visible != 0;
  submesh->CullBackface = settings.cullBackface;
  submesh->CompositeBackground = settings.compositeBackground;
  submesh->ObjectCompositeId = settings.compositeIds;
  // Needed this early because the staleness check in parsePolyGroups runs on this submesh. The
  // hash is computed again once geometry or cached hashes and the material are in.
  submesh->updateHash();
  return submesh;
}

Identifier C4dSceneParser::makeSubmeshId(Identifier objectId, std::size_t index) const {
  SceneIds* ids = io != nullptr && io->sceneHook() != nullptr ? io->sceneHook()->getSceneIds() : nullptr;
  return ids != nullptr ? ids->getSubmeshId(objectId, index) : quillo::data::nullIdentifier;
}

void C4dSceneParser::assignSubmeshMaterial(std::size_t index, shared::Submesh& submesh,
                                           const kvhost::BaseObject* object, const std::vector<MaterialGroup>& groups,
                                           bool hasRestricted) {
  // Submesh 2 reads groups[1]. A group without a tag does not stop here but falls through to the
  // state's material, like submesh 0.
  if (index > 0 && index <= groups.size() && groups[index - 1].getTextureTag() != nullptr) {
    const auto* tag = static_cast<const kvhost::TextureTag*>(groups[index - 1].getTextureTag());
    submesh.Material = makeMaterialAssignment(tag->GetMaterial(), tag);
    return;
  }
  if (state.textureTag == nullptr || state.material == nullptr) {
    return;
  }
  // Restricted tags split the object: an inherited material covers none of its submeshes.
  if (hasRestricted && state.textureTag->GetObject() != object) {
    return;
  }
  submesh.Material = makeMaterialAssignment(state.material, state.textureTag);
}

shared::MaterialAssignmentSettings C4dSceneParser::makeMaterialAssignment(const kvhost::BaseMaterial* material,
                                                                          const kvhost::BaseTag* tag) {
  shared::MaterialAssignmentSettings assignment;
  if (tag != nullptr) {
    readTextureTag(assignment, tag);
  }
  // Without a record the tag's projection is still returned, but the material id and the hash keep
  // their defaults.
  const auto record = io != nullptr ? io->services().getOrParseMaterial(*this, material, false, true) : nullptr;
  if (record) {
    assignment.MaterialId = record->id;
    assignment.Hash = assignment.computeHash();
  }
  return assignment;
}

C4dSceneParser::PhongNormals C4dSceneParser::initPhongNormals(const kvhost::BaseObject* object) const {
  const auto entry = timeline().beginEntry("init normals", "parsing poly-object");
  PhongNormals phong;
  // The type test has to precede the cast, since other object types have no polygons to ask for.
  if (object != nullptr && object->IsInstanceOf(kvhost::kObjectPolygon)) {
    const auto* polygons = static_cast<const kvhost::PolygonObject*>(object);
    phong.corners = polygons->CreatePhongNormals();
    // The count follows the polygons alone, so 6 polygons give 24 normals. It is 0 when the host
    // returns no array, which keeps the view from spanning a null pointer. Widening before the
    // multiplication avoids overflow in the host's 32-bit count.
    phong.count = phong.corners ? 4 * static_cast<std::size_t>(polygons->GetPolygonCount()) : 0;
  }
  return phong;
}

void C4dSceneParser::parseModel(Identifier id, kvhost::BaseObject* object, kvhost::BaseMaterial* /*material*/,
                                const kvhost::Matrix& globalMatrix, bool add) {
  const auto trace = traces().beginTrace("parse model", "data-sync");
  // The returned settings are not needed here. The instance record is made even when the flags
  // rule out meshes and this call returns nothing.
  parsePolygonObject(id, object, globalMatrix);
  SceneIds* ids = io != nullptr && io->sceneHook() != nullptr ? io->sceneHook()->getSceneIds() : nullptr;
  shared::TrackingSceneDescription* tracker = io != nullptr ? io->trackingDescription() : nullptr;
  if (ids == nullptr || tracker == nullptr) {
    return;
  }
  auto instance = std::make_shared<shared::InstanceSettings>(ids->getOrCreateId(quillo::data::nullIdentifier, id));
  instance->modelId = id;
  instance->setCurrentTransform(C4dHelper::toRendererMatrix(globalMatrix));
  instance->color = C4dHelper::getObjectColor(object);
  // These are the tracked description's settings, not the parser's own renderSettings copy.
  const auto described = tracker->getRenderSettings();
  if (described && needsMotionMatrices(*described)) {
    // Motion matrices are keyed by the object's address, so an object without an entry simply gets
    // no previous transform.
    if (const auto recorded = io->motionMatrices().find(object); recorded != io->motionMatrices().end()) {
      const auto motion = traces().beginTrace("update motion matrix", "data-sync");
      // The recorded matrix is applied on top of the current one, in world space: an identity
      // gives a previous transform equal to the current one, and a pure shift of -10 along X puts
      // an object now at X 50 back at 40, before the conversion.
      instance->setPreviousTransform(C4dHelper::toRendererMatrix(recorded->second * globalMatrix));
    }
  }
  // Computed last, once both transforms and the colour are in the record.
  instance->hash = instance->computeHash();
  // Only the instance is held back when `add` is false; the mesh has already gone to the tracker
  // and the instance id has been created.
  if (add) {
    tracker->setInstance(std::move(instance));
  }
}

}  // namespace pryden
