#pragma once

#include <cstdint>
#include <vector>

#include "base/data/Identifier.h"
#include "plugin/parsing/InstanceSource.h"
#include "plugin/parsing/SceneParseCache.h"

namespace kvhost {
class BaseObject;
}

namespace pryden {

class C4dSceneParser;
struct HiddenModel;

// The records of the host's instance objects in render-instance and multi-instance mode. It copies
// no geometry: it finds the polygon objects an instance draws (its target, the target's caches and
// children, and instances of instances), has their meshes parsed once, and adds one instance
// record per drawn copy, with an id the hook keeps for the copy's key and model from one parse to
// the next. Works on a scene parser (its IO, options, flags and state), which outlives it; the
// parse's thread.
class C4dRenderInstanceParser {
public:
  // Outermost first; shared by the walk, which grows and shrinks it as it enters and leaves objects.
  using Path = std::vector<kvhost::BaseObject*>;

  explicit C4dRenderInstanceParser(C4dSceneParser& parser) : m_parser(parser) {}

  // An enabled, renderable instance object: walked when the parse's flags hold render instances,
  // or, with the hook's cache (the options' instanceCacheOption), when the cache has no current
  // entry for it. With the options' instanceOption an instance that is or lies below the document's
  // active object is decided without the cache.
  void parseRenderInstances(kvhost::BaseObject* object, quillo::data::Identifier objectId);
  // An instance object whose link resolves: its target's polygon objects, then the target itself
  // when it is an instance. A repeated object ends the walk there (a cycle of links).
  void parseRenderInstance(kvhost::BaseObject* object, bool renderOff, Path& path, SceneParseCache::InstanceEntry* entry,
                           bool push);
  // The walk below a target: into its deform cache, else its cache, else the object itself (an
  // instance, or a polygon object drawn by the nearest multi-instance or render instance on the
  // path unless a render mode on the way is off), then its children.
  void collectInstancedPolys(kvhost::BaseObject* object, bool renderOff, Path& path,
                             SceneParseCache::InstanceEntry* entry);
  InstanceSource generatePolyInstances(kvhost::BaseObject* object, const kvhost::BaseObject* instancing,
                                       const Path& path) const;
  // Has the source's hidden model parsed (once per parse; after the walk when the walk has not
  // reached it yet), and keeps the source in the entry.
  void addTargetModel(const InstanceSource& source, SceneParseCache::InstanceEntry* entry);
  // The same for a model known only by its id (a cached entry's target, whose object may be gone).
  void addHiddenTarget(quillo::data::Identifier modelId);
  // The hidden models render instances asked for before the walk reached them.
  void parseDeferredHiddenModels();
  // One record per copy the host's multi-instance library gives out.
  void addMultiInstances(kvhost::BaseObject* multiInstance, const InstanceSource& source,
                         SceneParseCache::InstanceEntry* entry);
  // One instance record (none, with a WARNING, when the model or the instance has no valid id).
  void addInstanceToDescription(const InstanceSource& source, SceneParseCache::InstanceEntry* entry,
                                const InstanceOverrides& overrides);

private:
  void parseHiddenModel(const HiddenModel& model);

  C4dSceneParser& m_parser;
};

// The change checksum of an object with the generators around it: the chain from the object up
// through parents and cache parents, cut from the top to the outermost generator whose cache (or
// deform cache) holds the rest. A polygon object adds the low half of its address, its GUID and its
// data changes; any other object its hierarchical changes, of every kind once an instance object
// was met on the way up (that one included) or for the generator types of kCacheModeObjectTypes,
// else of its matrices. 0 for no object.
std::uint64_t renderInstanceChecksum(const kvhost::BaseObject* object);

}  // namespace pryden
