/*
 * Keeps ids stable for generated objects by walking the scene, hashing the path to each result and
 * matching the hashes with those of the parse before. parse collects all results first, then keys
 * them, then assigns and stores ids, so the walk finishes before the two result maps are compared.
 * restoreId goes the other way: it climbs from one object to the scene root, rebuilds the same
 * path and looks its hash up in the current map. The two directions must build equal paths, so a
 * change to collectResults needs its counterpart in restoreId.
 */
#include "plugin/parsing/C4dCacheParser.h"

#include <set>

#include "base/data/Hash.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/NodeTypes.h"
#include "logging/Log.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/core/StringHelper.h"
#include "plugin/parsing/C4dSceneParseUtils.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "plugin/parsing/SceneIds.h"

namespace pryden {

using quillo::data::Identifier;

namespace {

// Depends on nothing but the hash and the occurrence number, so freeKey and findEntry step through
// the same keys: the hash itself, then the keys for occurrences 1, 2 and so on.
std::uint64_t derivedKey(std::uint64_t hash, std::uint32_t occurrence) {
  std::uint64_t key = hash;
  quillo::data::hashCombine(key, occurrence);
  return key;
}

// A failure is only logged. A generated result can still be found through its path, but a document
// object whose id was not stored draws another number at the next getOrCreateId.
void storeId(kvhost::BaseObject* object, Identifier id) {
  if (!PrydenIdUtils::setId(object, id)) {
    LOG(WARNING) << "[Ids] the id " << id.value << " could not be stored on " << StringHelper::nodeName(object);
  }
}

}  // namespace

void C4dCacheParser::parse(kvhost::BaseDocument* document, const ParseOptions& options) {
  if ((options.cacheParseFlags & 1u) != 0) {
    C4dSceneParseUtils::forceCachePrepare(document);
  }
  // Ids carry over from one parse to the next and no further: a path absent from one parse gets a
  // new id when it returns. A null document counts as such a parse and leaves the current map
  // empty.
  m_previous = std::move(m_current);
  m_current.clear();
  if (document == nullptr) {
    return;
  }

  CollectState state;
  ObjectPath topPath;
  collectChain(document->GetFirstObject(), NodeLocation::ObjectNode, topPath, false, state);

  // Walk order decides which of two colliding results keeps the plain hash, so a parse of the same
  // document is reproducible.
  for (Collected& collected : state.results) {
    const std::uint64_t hash = collected.path.hash();
    std::uint64_t key = hash;
    auto existing = m_current.find(hash);
    if (existing != m_current.end()) {
      LOG(WARNING) << "Object-Hash Collision between:";
      LOG(WARNING) << "old: " << StringHelper::nodeName(existing->second.object);
      LOG(WARNING) << "new: " << StringHelper::nodeName(collected.object);
      key = freeKey(hash);
    }
    ResultEntry entry;
    entry.pathHash = key;
    entry.object = collected.object;
    entry.path = std::move(collected.path);
    m_current.emplace(key, std::move(entry));
  }

  // Ids are drawn in ascending key order, not in walk order. The last path element receives the id
  // only now, after the key was computed, so the key does not depend on an id that is yet to be
  // assigned.
  for (auto& [key, entry] : m_current) {
    auto previous = m_previous.find(key);
    entry.id = previous != m_previous.end() && previous->second.id.isAssigned() ? previous->second.id
                                                                                 : newId(entry.object);
    if (!entry.path.elements.empty() && entry.path.elements.back().PrydenId == quillo::data::nullIdentifier) {
      entry.path.elements.back().PrydenId = entry.id;
    }
    storeId(entry.object, entry.id);
  }
}

std::uint64_t C4dCacheParser::freeKey(std::uint64_t hash) const {
  std::uint64_t key = hash;
  for (std::uint32_t occurrence = 1; m_current.contains(key); ++occurrence) {
    key = derivedKey(hash, occurrence);
  }
  return key;
}

// Walks the chain that freeKey built and stops at the first gap, which is sound because entries
// are not erased singly from the map. Objects are compared by address and not dereferenced, so an
// entry whose object the host has since deleted does no harm here.
const C4dCacheParser::ResultEntry* C4dCacheParser::findEntry(std::uint64_t hash,
                                                             const kvhost::BaseObject* object) const {
  auto first = m_current.find(hash);
  if (first == m_current.end()) {
    return nullptr;
  }
  std::uint64_t key = hash;
  for (std::uint32_t occurrence = 1;; ++occurrence) {
    auto found = m_current.find(key);
    if (found == m_current.end()) {
      return &first->second;
    }
    if (found->second.object == object) {
      return &found->second;
    }
    key = derivedKey(hash, occurrence);
  }
}

void C4dCacheParser::collectChain(kvhost::BaseObject* first, NodeLocation location, ObjectPath& path, bool inCache,
                                  CollectState& state) {
  const bool uniqueTypes = siblingsHaveUniqueTypes(first);
  std::int32_t index = 0;
  for (kvhost::BaseObject* object = first; object != nullptr; object = object->GetNext()) {
    collectResults(object, location, index++, uniqueTypes, path, inCache, state);
  }
}

void C4dCacheParser::collectResults(kvhost::BaseObject* object, NodeLocation location, std::int32_t index,
                                    bool uniqueTypes, ObjectPath& path, bool inCache, CollectState& state) {
  const bool inside = inCache || location != NodeLocation::ObjectNode;
  // Document objects are numbered during the walk, parents before children. Objects inside caches
  // wait until their results have been keyed.
  if (!inside) {
    getOrCreateId(object);
  }
  // A branch that enters its first cache gets a path of its own, anchored on the owning object.
  ObjectPath branchPath;
  // For a scene object Null with a child Cloner whose cache root holds a Cube, the Cube's path is
  // Cloner, root, Cube; the Null is left out. Caches nested deeper arrive with inCache set and
  // extend this same path instead of starting another.
  ObjectPath* current = &path;
  if (inside && !inCache && !path.elements.empty()) {
    branchPath.anchorId = getOrCreateId(path.elements.back().object);
    branchPath.elements.push_back(path.elements.back());
    current = &branchPath;
  }
  current->elements.push_back(ObjectPathElement::of(object, location, index, uniqueTypes));

  // An object reached twice keeps the path of its first visit. The path is copied, because the
  // walk goes on changing the shared one.
  auto record = [&] {
    if (!state.seen.insert(object).second) {
      LOG(WARNING) << "Object-Path Collision";
      return;
    }
    state.results.push_back({object, *current});
  };
  // A deform cache hides the generator cache, and an object with either is replaced by the
  // contents. The exception is a generated instance with a generator cache, which is recorded as
  // well, after its contents.
  if (kvhost::BaseObject* deformCache = object->GetDeformCache()) {
    collectResults(deformCache, NodeLocation::DeformerCache, 0, false, *current, inside, state);
  } else if (kvhost::BaseObject* cache = object->GetCache()) {
    collectResults(cache, NodeLocation::GeneratorCache, 0, false, *current, inside, state);
    if (object->GetType() == kvhost::kObjectInstance && isResultObject(object)) {
      record();
    }
  } else if (isResultObject(object)) {
    record();
  }

  collectChain(object->GetDown(), NodeLocation::ObjectNode, *current, inside, state);
  // Restores the path for the next sibling; each push above needs this pop.
  current->elements.pop_back();
}

Identifier C4dCacheParser::restoreId(kvhost::BaseObject* object, bool /*restore*/) {
  const Identifier stored = PrydenIdUtils::getId(object);
  if (stored.isAssigned() || object == nullptr) {
    return stored;
  }
  if (isResultObject(object)) {
    ObjectPath path;
    bool sawCacheRoot = false;
    // Climbs from the object to the top, so elements are inserted at the front. An object without
    // a parent may be a cache root, in which case the climb goes on at the cache's owner.
    for (kvhost::BaseObject* level = object; level != nullptr;) {
      kvhost::BaseObject* cacheParent = level->GetUp() == nullptr ? level->GetCacheParent() : nullptr;
      std::int32_t index = 0;
      for (const kvhost::BaseObject* pred = level->GetPred(); pred != nullptr; pred = pred->GetPred()) {
        ++index;
      }
      if (cacheParent != nullptr) {
        sawCacheRoot = true;
        // The deform cache is tested first, in the same order as in collectResults, and the
        // uniqueness flag is false for a cache root there too. Other values here could give a hash
        // that parse did not store.
        const NodeLocation location = cacheParent->GetDeformCache() != nullptr ? NodeLocation::DeformerCache
                                      : cacheParent->GetCache() != nullptr     ? NodeLocation::GeneratorCache
                                                                               : NodeLocation::ObjectNode;
        path.elements.insert(path.elements.begin(), ObjectPathElement::of(level, location, index, false));
        level = cacheParent;
      } else {
        // The uniqueness check only looks forward, so it has to start at the first sibling to
        // cover the whole chain.
        const kvhost::BaseObject* first = level;
        while (first->GetPred() != nullptr) {
          first = first->GetPred();
        }
        path.elements.insert(path.elements.begin(), ObjectPathElement::of(level, NodeLocation::ObjectNode, index,
                                                                          siblingsHaveUniqueTypes(first)));
        level = level->GetUp();
      }
    }
    if (sawCacheRoot) {
      auto isCacheRoot = [](const ObjectPathElement& element) {
        return element.nodeLocation == NodeLocation::GeneratorCache ||
               element.nodeLocation == NodeLocation::DeformerCache;
      };
      // Drops the ancestors above the owner of the outermost cache, as the branch path of
      // collectResults does: Null, Cloner, root, Cube becomes Cloner, root, Cube. The loop stops
      // once the second element is a cache root, which leaves the owner in front as the anchor.
      while (path.elements.size() > 1 && !isCacheRoot(path.elements[1])) {
        path.elements.erase(path.elements.begin());
      }
      path.anchorId = path.elements.front().PrydenId;
    }
    const ResultEntry* found = findEntry(path.hash(), object);
    if (found == nullptr) {
      return quillo::data::nullIdentifier;
    }
    // Storing the id lets the next call return at the top without rebuilding the path.
    storeId(object, found->id);
    return found->id;
  }
  if (object->GetCacheParent() != nullptr) {
    return quillo::data::nullIdentifier;
  }
  LOG(WARNING) << "Invalid id for cached object: " << StringHelper::nodeName(object);
  return stored;
}

Identifier C4dCacheParser::getOrCreateId(kvhost::BaseObject* object) {
  const Identifier stored = PrydenIdUtils::getId(object);
  if (stored.isAssigned() || object == nullptr) {
    return stored;
  }
  const Identifier id = newId(object);
  storeId(object, id);
  return id;
}

Identifier C4dCacheParser::newId(const kvhost::BaseObject* object) {
  if (m_sceneIds == nullptr || object == nullptr) {
    return quillo::data::invalidIdentifier;
  }
  switch (object->GetType()) {
    case kvhost::kObjectLight: return m_sceneIds->nextId(SceneIds::Counter::Lights);
    case kVolumeObjectId: return m_sceneIds->nextId(SceneIds::Counter::Volumes);
    case kvhost::kObjectCamera: return m_sceneIds->nextId(SceneIds::Counter::Cameras);
    default: return m_sceneIds->nextId(SceneIds::Counter::Objects);
  }
}

bool C4dCacheParser::isResultObject(const kvhost::BaseObject* object) {
  if (object == nullptr || object->GetCacheParent() == nullptr) {
    return false;
  }
  const kvhost::Int32 type = object->GetType();
  return type == kvhost::kObjectCamera || type == kvhost::kObjectInstance || type == kvhost::kObjectLight ||
         isFinalPolygonObject(object);
}

bool C4dCacheParser::siblingsHaveUniqueTypes(const kvhost::BaseObject* first) {
  std::set<kvhost::Int32> types;
  std::size_t count = 0;
  // Types 5, 7, 5 give a set of two for a count of three, hence false. An empty chain compares 0
  // with 0 and is true.
  for (const kvhost::BaseObject* object = first; object != nullptr; object = object->GetNext()) {
    types.insert(object->GetType());
    ++count;
  }
  return types.size() == count;
}

}  // namespace pryden
