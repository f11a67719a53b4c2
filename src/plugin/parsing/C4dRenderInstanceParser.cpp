/*
 * Finds the polygon objects that a host instance object draws and adds an instance record for each
 * drawn copy to the scene description. parseRenderInstances decides whether an instance is walked
 * at all and builds the path of its ancestors. From there parseRenderInstance and
 * collectInstancedPolys call each other down through targets, caches and children, sharing that
 * one path, which each call leaves as it found it. At a polygon object the path is folded into a
 * source with a matrix and a key, from which the records are made. Hidden models are parsed on
 * demand, or deferred by id until the document walk is over.
 */
#include "plugin/parsing/C4dRenderInstanceParser.h"

#include <algorithm>

#include "base/data/Hash.h"
#include "base/data/ProfilerScope.h"
#include "base/data/TimelineLogger.h"
#include "base/data/qRuntimeLogger.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/InstanceObject.h"
#include "host/nodes/NodeTypes.h"
#include "logging/Log.h"
#include "plugin/constants/ObjectTypeCacheModes.h"
#include "plugin/core/StringHelper.h"
#include "plugin/hostaccess/C4dHelper.h"
#include "plugin/hostaccess/InstanceModes.h"
#include "plugin/parsing/C4dCacheParser.h"
#include "plugin/parsing/C4dSceneParseUtils.h"
#include "plugin/parsing/C4dSceneParser.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "plugin/parsing/SceneIds.h"
#include "plugin/parsing/SceneParseIO.h"
#include "plugin/senders/TrackingSceneDescription.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

using quillo::data::hashCombine;
using quillo::data::Identifier;

namespace {

constexpr const char* kCategory = "parsing instances";

shared::qRuntimeLogger& traces() { return shared::qRuntimeLogger::getInstance(); }

// A hit means the object is still being walked, so entering it again would never end. An object
// met twice on separate branches has left the path in between and is walked both times.
bool onPath(const C4dRenderInstanceParser::Path& path, const kvhost::BaseObject* object) {
  return std::find(path.begin(), path.end(), object) != path.end();
}

std::string hostName(const kvhost::BaseObject* object) {
  return object != nullptr ? StringHelper::toStdString(object->GetName()) : std::string();
}

// The per-copy accessors of a multi-instance: copy `index` of the host's library.
std::function<kvhost::Vector()> instanceColorAccessor(const kvhost::InstanceObject* multiInstance, kvhost::Int32 index) {
  // Holds the bare pointer, so the accessor must be called while the instance object lives;
  // addMultiInstances has it used up within the same loop pass.
  return [multiInstance, index] { return multiInstance->GetInstanceColor(index); };
}
std::function<kvhost::Matrix()> instanceMatrixAccessor(const kvhost::InstanceObject* multiInstance,
                                                       kvhost::Int32 index) {
  return [multiInstance, index] { return multiInstance->GetInstanceMatrix(index); };
}
// hashCombine(hashCombine(0, key), index): each copy's identity depends only on its source's key
// and its index.
std::function<std::uint64_t(const InstanceSource&)> instanceKeyAccessor(kvhost::Int32 index) {
  return [index](const InstanceSource& source) {
    std::uint64_t h = 0;
    hashCombine(h, source.key);
    hashCombine(h, static_cast<std::int32_t>(index));
    return h;
  };
}

}  // namespace

void C4dRenderInstanceParser::parseRenderInstances(kvhost::BaseObject* object, Identifier objectId) {
  SceneParseIO* io = m_parser.io;
  if (object == nullptr || io == nullptr) {
    return;
  }
  const ParseOptions* options = m_parser.options;
  // Stays null when the option is off or there is no hook; the parse flags then decide alone.
  SceneParseCache* cache = options != nullptr && options->instanceCacheOption && io->sceneHook() != nullptr
                               ? io->sceneHook()->getSceneParseCache()
                               : nullptr;
  bool parse = (m_parser.flags & ParseFlags::kRenderInstances) != 0;
  SceneParseCache::InstanceEntry* entry = nullptr;
  bool decidedByMove = false;
  if (options != nullptr && options->instanceOption) {
    const kvhost::BaseDocument* document = object->GetDocument();
    const kvhost::BaseObject* active = document != nullptr ? document->GetActiveObject() : nullptr;
    // Climbs through parents only, not out of a cache. Without an active object the comparison
    // cannot hold, since node is not null inside the loop.
    for (const kvhost::BaseObject* node = object; node != nullptr && !decidedByMove; node = node->GetUp()) {
      decidedByMove = node == active;
    }
  }
  if (!decidedByMove && cache != nullptr) {
    // The cache's answer replaces that of the flags: an entry means walk and fill it, null means
    // leave the instance alone. An instance decided by the active object skips this, so its entry
    // stays null and its walk stores nothing in the cache.
    entry = cache->lookupInstanceEntry(m_parser, objectId, renderInstanceChecksum(object));
    parse = entry != nullptr;
  }
  if (!parse) {
    return;
  }
  const auto trace = traces().beginTrace("parse render instances", "data-sync");
  const auto timeline = m_parser.timeline().beginEntry("parse render instances", kCategory);
  Path path;
  bool renderOff = false;
  // The root of a cache has no parent, so the climb goes on at the generator that holds it. The
  // instance itself is left out of the path: parseRenderInstance adds it, and would take it for a
  // cycle if it were there already.
  for (kvhost::BaseObject* node = object->GetUp() != nullptr ? object->GetUp() : object->GetCacheParent();
       node != nullptr; node = node->GetUp() != nullptr ? node->GetUp() : node->GetCacheParent()) {
    path.insert(path.begin(), node);
    // One ancestor that is switched off is enough to drop every polygon object below; nothing
    // further down resets the flag.
    renderOff = renderOff || node->GetRenderMode() == kvhost::kModeOff;
  }
  parseRenderInstance(object, renderOff, path, entry, true);
}

void C4dRenderInstanceParser::parseRenderInstance(kvhost::BaseObject* object, bool renderOff, Path& path,
                                                  SceneParseCache::InstanceEntry* entry, bool push) {
  if (!isRenderInstance(object)) {
    return;
  }
  kvhost::BaseObject* target = getInstanceTarget(object);
  // With push false the caller has already put the object on the path, so the cycle test must be
  // skipped or it would find the object itself.
  if (target == nullptr || (push && onPath(path, object))) {
    return;
  }
  if (push) {
    path.push_back(object);
  }
  renderOff = renderOff || object->GetRenderMode() == kvhost::kModeOff || target->GetRenderMode() == kvhost::kModeOff;
  collectInstancedPolys(target, renderOff, path, entry);
  // A target without caches that is an instance itself was followed by the walk already; walking it
  // once more would double the work at every level of a chain of instances.
  if (target->GetDeformCache() != nullptr || target->GetCache() != nullptr) {
    // For a target with a cache, collectInstancedPolys went into the cache and did not follow the
    // target's own link; this call does. It returns at once when the target is not an instance.
    parseRenderInstance(target, renderOff, path, entry, true);
  }
  if (push) {
    path.pop_back();
  }
}

void C4dRenderInstanceParser::collectInstancedPolys(kvhost::BaseObject* object, bool renderOff, Path& path,
                                                    SceneParseCache::InstanceEntry* entry) {
  auto timeline = m_parser.timeline().beginEntry("collect instanced polys", kCategory);
  if (object == nullptr || onPath(path, object)) {
    return;
  }
  path.push_back(object);
  // What an object generated stands in for the object: with a cache present, neither its link nor
  // its own polygons are looked at here. Its children are still walked further down.
  if (kvhost::BaseObject* cache =
          object->GetDeformCache() != nullptr ? object->GetDeformCache() : object->GetCache()) {
    // Ended before the recursion so that this timing entry does not span the nested calls, which
    // open their own.
    timeline.reset();
    collectInstancedPolys(cache, renderOff, path, entry);
  } else if (isRenderInstance(object)) {
    // The object was put on the path above, hence push is false.
    parseRenderInstance(object, renderOff, path, entry, false);
  } else if (isFinalPolygonObject(object) && !renderOff) {
    kvhost::BaseObject* instancing = nullptr;
    // Two searches from the innermost object outwards, so a multi-instance wins over a nearer
    // render instance. For a path of multi-instance M, render instance R and polygon object P, the
    // first search gives M; without M the second gives R.
    for (auto node = path.rbegin(); node != path.rend() && instancing == nullptr; ++node) {
      instancing = isInstanceMode2(*node) ? *node : nullptr;
    }
    for (auto node = path.rbegin(); node != path.rend() && instancing == nullptr; ++node) {
      instancing = isRenderInstance(*node) ? *node : nullptr;
    }
    const InstanceSource source = generatePolyInstances(object, instancing, path);
    addTargetModel(source, entry);
    const auto adding = m_parser.timeline().beginEntry("add instanced polys", kCategory);
    if (isInstanceMode2(instancing)) {
      addMultiInstances(instancing, source, entry);
    } else {
      addInstanceToDescription(source, entry, {});
    }
  }
  // Runs for every kind of object, also below a polygon object that was dropped because rendering
  // is off. The object is still on the path, so its placement counts for its children.
  if (object->GetDown() != nullptr) {
    timeline.reset();
    for (kvhost::BaseObject* child = object->GetDown(); child != nullptr; child = child->GetNext()) {
      collectInstancedPolys(child, renderOff, path, entry);
    }
  }
  path.pop_back();
}

InstanceSource C4dRenderInstanceParser::generatePolyInstances(kvhost::BaseObject* object,
                                                              const kvhost::BaseObject* instancing,
                                                              const Path& path) const {
  const auto timeline = m_parser.timeline().beginEntry("generate poly instances", kCategory);
  InstanceSource source;
  source.object = object;
  source.modelId = PrydenIdUtils::getId(object);
  ISceneHookAccess* hook = m_parser.io != nullptr ? m_parser.io->sceneHook() : nullptr;
  C4dCacheParser* cacheParser = hook != nullptr ? hook->getCacheParser() : nullptr;
  const bool multi = isInstanceMode2(instancing);
  for (std::size_t i = 0; i < path.size(); ++i) {
    kvhost::BaseObject* node = path[i];
    const kvhost::BaseObject* before = i > 0 ? path[i - 1] : nullptr;
    if (node->IsInstanceOf(kvhost::kObjectInstance)) {
      const Identifier pathId = cacheParser != nullptr ? cacheParser->restoreId(node) : Identifier();
      // Only instance objects enter the key, so two polygon objects under one target share it.
      // They still get separate records, because addInstanceToDescription looks the id up by key
      // and model together.
      hashCombine(source.key, pathId.value);
    }
    if (multi && node == instancing) {
      // Drops all placements outside the multi-instance; addInstanceToDescription puts each copy's
      // own matrix in front of what is gathered from here on.
      source.matrix = glm::mat4(1.0f);
    }
    // An instance stands where its target stood: the target's own placement does not count.
    const bool linkedTarget =
        before != nullptr && before->IsInstanceOf(kvhost::kObjectInstance) && getInstanceTarget(before) == node;
    if (!linkedTarget) {
      source.matrix = source.matrix * C4dHelper::toRendererMatrix(node->GetMl());
    }
  }
  shared::TrackingSceneDescription* tracker = m_parser.io != nullptr ? m_parser.io->trackingDescription() : nullptr;
  const auto settings = tracker != nullptr ? tracker->getRenderSettings() : nullptr;
  if (settings && needsMotionMatrices(*settings) && instancing != nullptr) {
    const MotionMatrices& motion = m_parser.io->motionMatrices();
    // Recorded under the instancing object, not under the polygon object, so all polygon objects
    // drawn by one instance share its motion.
    if (const auto recorded = motion.find(instancing); recorded != motion.end()) {
      source.motionMatrix = recorded->second;
    }
  }
  return source;
}

void C4dRenderInstanceParser::addTargetModel(const InstanceSource& source, SceneParseCache::InstanceEntry* entry) {
  const auto timeline = m_parser.timeline().beginEntry("add target model", kCategory);
  SceneParseIO* io = m_parser.io;
  if (io == nullptr) {
    return;
  }
  const auto& hidden = io->hiddenModelsByObject();
  // A hidden model already parsed needs nothing more. An object not in the map may be hidden but
  // not reached yet, so its id is kept for later; if it turns out to be visible,
  // parseDeferredHiddenModels does not find it and skips it.
  if (const auto found = hidden.find(source.object); found != hidden.end()) {
    if (!found->second.parsed) {
      parseHiddenModel(found->second);
    }
  } else if (source.modelId.isAssigned()) {
    io->deferHiddenModel(source.modelId);
  }
  if (entry != nullptr) {
    // Keyed by model, so a model reached along several paths keeps the last source.
    entry->targets.insert_or_assign(source.modelId, source);
  }
}

void C4dRenderInstanceParser::addHiddenTarget(Identifier modelId) {
  SceneParseIO* io = m_parser.io;
  if (io == nullptr) {
    return;
  }
  const auto& hidden = io->hiddenModelsById();
  if (const auto found = hidden.find(modelId); found != hidden.end()) {
    InstanceSource source;
    source.object = found->second.object;
    source.modelId = modelId;
    // Only object and model id are filled in, which is all addTargetModel needs, and the null
    // entry keeps this bare source out of the cache.
    addTargetModel(source, nullptr);
  } else {
    io->deferHiddenModel(modelId);
  }
}

void C4dRenderInstanceParser::parseDeferredHiddenModels() {
  SceneParseIO* io = m_parser.io;
  if (io == nullptr) {
    return;
  }
  for (const Identifier& modelId : io->deferredHiddenModels()) {
    const auto& hidden = io->hiddenModelsById();
    // The flag is tested at each turn, since a model may have been parsed on demand after it was
    // deferred, or during an earlier turn of this loop.
    if (const auto found = hidden.find(modelId); found != hidden.end() && !found->second.parsed) {
      parseHiddenModel(found->second);
    }
  }
}

void C4dRenderInstanceParser::parseHiddenModel(const HiddenModel& model) {
  if (!model.parser) {
    return;
  }
  // Marked first: the model's own parse may meet instances of it again.
  const HiddenModel parsing = model;
  // Uses the local copy from here on: the argument refers to a record held by the IO, and marking
  // changes the IO.
  m_parser.io->markHiddenModelParsed(parsing.object);
  // The stored parser is const and may be shared, so the parse runs on a copy. That copy carries
  // the state from the place where the hidden object was met.
  C4dSceneParser copy = *parsing.parser;
  copy.parseModel(parsing.id, parsing.object, parsing.material, parsing.matrix, copy.state.isRenderable());
}

void C4dRenderInstanceParser::addMultiInstances(kvhost::BaseObject* multiInstance, const InstanceSource& source,
                                                SceneParseCache::InstanceEntry* entry) {
  const auto* instances = dynamic_cast<const kvhost::InstanceObject*>(multiInstance);
  if (instances == nullptr) {
    return;
  }
  const kvhost::Int32 count = instances->GetInstanceCount();
  // All copies share one source; only matrix, colour and key differ. Identity goes by index: when
  // the first of three copies is removed, the former second copy takes over the first one's key.
  for (kvhost::Int32 i = 0; i < count; ++i) {
    InstanceOverrides overrides;
    overrides.matrixOf = instanceMatrixAccessor(instances, i);
    overrides.colorOf = instanceColorAccessor(instances, i);
    overrides.keyOf = instanceKeyAccessor(i);
    addInstanceToDescription(source, entry, overrides);
  }
}

void C4dRenderInstanceParser::addInstanceToDescription(const InstanceSource& source,
                                                       SceneParseCache::InstanceEntry* entry,
                                                       const InstanceOverrides& overrides) {
  SceneParseIO* io = m_parser.io;
  ISceneHookAccess* hook = io != nullptr ? io->sceneHook() : nullptr;
  C4dCacheParser* cacheParser = hook != nullptr ? hook->getCacheParser() : nullptr;
  SceneIds* ids = hook != nullptr ? hook->getSceneIds() : nullptr;
  shared::TrackingSceneDescription* tracker = io != nullptr ? io->trackingDescription() : nullptr;
  if (cacheParser == nullptr || ids == nullptr || tracker == nullptr) {
    return;
  }
  const Identifier modelId = cacheParser->restoreId(source.object);
  if (!modelId.isAssigned()) {
    LOG(WARNING) << "Invalid model-id for render-instance [model: " << hostName(source.object) << "]";
    return;
  }
  const std::uint64_t key = overrides.keyOf ? overrides.keyOf(source) : source.key;
  // The same key and model give the same id from one parse to the next, so an unchanged copy keeps
  // its record.
  const Identifier instanceId = ids->getOrCreateId(Identifier(key), modelId);
  if (!instanceId.isAssigned()) {
    LOG(WARNING) << "Invalid id for render-instance [model: " << hostName(source.object) << "]";
    return;
  }
  const auto timeline = m_parser.timeline().beginEntry("addInstanceToDescription", kCategory);
  auto instance = std::make_shared<shared::InstanceSettings>(instanceId);
  instance->modelId = modelId;
  if (overrides.colorOf) {
    instance->color = glm::vec4(C4dHelper::toVec3(overrides.colorOf()), 1.0f);
  } else {
    instance->color = C4dHelper::getObjectColor(source.object);
  }
  // Read from right to left: the polygon object's place within the multi-instance, then the copy's
  // matrix, then preMatrix.
  const glm::mat4 current = overrides.matrixOf
                                ? source.preMatrix * C4dHelper::toRendererMatrix(overrides.matrixOf()) * source.matrix
                                : source.matrix;
  instance->setCurrentTransform(current);
  if (source.motionMatrix) {
    // The recorded motion is applied on top of the current transform, so an identity matrix means
    // the copy did not move.
    instance->setPreviousTransform(C4dHelper::toRendererMatrix(*source.motionMatrix) * current);
  }
  // Computed once colour and transforms are set, and kept in a local because the pointer is empty
  // after the move below.
  instance->hash = instance->computeHash();
  const std::uint64_t hash = instance->hash;
  tracker->setInstance(std::move(instance));
  if (entry != nullptr) {
    entry->instances.insert_or_assign(instanceId, hash);
  }
}

std::uint64_t renderInstanceChecksum(const kvhost::BaseObject* object) {
  if (object == nullptr) {
    return 0;
  }
  std::vector<const kvhost::BaseObject*> chain;
  for (const kvhost::BaseObject* node = object; node != nullptr;
       node = node->GetUp() != nullptr ? node->GetUp() : node->GetCacheParent()) {
    chain.push_back(node);
  }
  // Cuts from the top until the outermost object is a generator holding the next one as its cache.
  // For polygon object P in the cache of C, with C under a group N, the chain P, C, N loses N and
  // stops at P, C. Without a generator only the object itself remains.
  while (chain.size() >= 2) {
    const kvhost::BaseObject* outermost = chain.back();
    const kvhost::BaseObject* inward = chain[chain.size() - 2];
    if (inward == outermost->GetDeformCache() || inward == outermost->GetCache()) {
      break;
    }
    chain.pop_back();
  }
  std::uint64_t h = 0;
  bool instanceMet = false;
  for (const kvhost::BaseObject* node : chain) {
    if (node->IsInstanceOf(kvhost::kObjectPolygon)) {
      // Address and GUID tell a replaced object from the old one; the data counter tells an edit
      // made in place.
      hashCombine(h, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(node)));
      hashCombine(h, static_cast<std::uint64_t>(node->GetGUID()));
      hashCombine(h, static_cast<std::uint32_t>(node->GetDirty(kvhost::kDirtyData)));
      continue;
    }
    // Updated before it is used, so the instance counts with every kind of change itself. The
    // chain runs from the inside out, so this also holds for all non-polygon objects around it.
    instanceMet = instanceMet || node->IsInstanceOf(kvhost::kObjectInstance);
    const bool everyKind = instanceMet || isCacheModeObjectType(node->GetType());
    hashCombine(h,
                static_cast<std::uint32_t>(node->GetHierarchyDirty(everyKind ? kvhost::kDirtyAll : kvhost::kDirtyMatrix)));
  }
  return h;
}

}  // namespace pryden
