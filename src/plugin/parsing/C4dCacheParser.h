#pragma once

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

#include "base/data/Identifier.h"
#include "plugin/parsing/ObjectPath.h"

namespace kvhost {
class BaseDocument;
class BaseObject;
}  // namespace kvhost

namespace pryden {

class SceneIds;
struct ParseOptions;

// Gives the objects that generators build (the contents of generator and deform caches) ids that
// survive the host rebuilding those caches: each generated result (polygon object, light, camera,
// instance) is keyed by the hash of its object path, and the next parse hands the same path the
// same id. Document objects get their ids stored on themselves. One per scene hook; no lock (the
// hook's owner keeps a parse and a cache parse of one hook apart).
class C4dCacheParser {
public:
  struct ResultEntry {
    std::uint64_t pathHash = 0;
    quillo::data::Identifier id;  // invalid until assigned
    kvhost::BaseObject* object = nullptr;
    ObjectPath path;
    std::int32_t value = 0;
  };
  using Results = std::map<std::uint64_t, ResultEntry>;

  // The record the new ids are drawn from; it belongs to the scene hook and outlives the parser.
  explicit C4dCacheParser(SceneIds* sceneIds) : m_sceneIds(sceneIds) {}

  // Collects the document's generated results in walk order, keys them by path hash and gives each
  // the id its path had in the previous parse, or a new one. A result whose path hash is taken by an
  // earlier result of this parse is logged ("Object-Hash Collision between:", "old: ", "new: ") and
  // gets an id of its own under a key derived from the hash, so neither hides the other and the
  // same document gives the same ids whatever the objects' addresses. Of the options only
  // cacheParseFlags is read (bit 0: let the host build every cache first).
  void parse(kvhost::BaseDocument* document, const ParseOptions& options);

  // The object's id: the stored one; for a generated result the one its path got in the last parse
  // (stored on the object), 0 when that parse did not see the path; 0 for another generated object;
  // for a document object without id, its stored value with a WARNING. The flag is not read.
  quillo::data::Identifier restoreId(kvhost::BaseObject* object, bool restore = true);

  void setSceneIds(SceneIds* sceneIds) { m_sceneIds = sceneIds; }
  SceneIds* sceneIds() const { return m_sceneIds; }

  // The stored id when assigned, else a new one, stored on the object.
  quillo::data::Identifier getOrCreateId(kvhost::BaseObject* object);
  // The next value of the counter of the object's kind (lights, volume objects, cameras, others);
  // the invalid id without a scene-id record.
  quillo::data::Identifier newId(const kvhost::BaseObject* object);

  // A generated camera, instance object, light or final polygon object.
  static bool isResultObject(const kvhost::BaseObject* object);
  // Whether no two objects of the chain starting at `first` share a type; true for no chain.
  static bool siblingsHaveUniqueTypes(const kvhost::BaseObject* first);

  const Results& currentResults() const { return m_current; }
  const Results& previousResults() const { return m_previous; }

private:
  struct Collected {
    kvhost::BaseObject* object;
    ObjectPath path;
  };
  struct CollectState {
    std::vector<Collected> results;
    std::unordered_set<const kvhost::BaseObject*> seen;
  };

  void collectResults(kvhost::BaseObject* object, NodeLocation location, std::int32_t index, bool uniqueTypes,
                      ObjectPath& path, bool inCache, CollectState& state);
  void collectChain(kvhost::BaseObject* first, NodeLocation location, ObjectPath& path, bool inCache,
                    CollectState& state);
  // The first key of the hash's chain (the hash, then keys derived from it) that no result holds.
  std::uint64_t freeKey(std::uint64_t hash) const;
  // The result of the hash's chain that names this object, else the one under the hash itself (an
  // object made anew since the parse); none when the hash is unknown.
  const ResultEntry* findEntry(std::uint64_t hash, const kvhost::BaseObject* object) const;

  Results m_current;
  Results m_previous;
  SceneIds* m_sceneIds;
};

}  // namespace pryden
