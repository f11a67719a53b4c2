#pragma once

#include <cstdint>
#include <functional>

#include "base/data/Identifier.h"

namespace kvhost {
class BaseDocument;
class BaseObject;
}  // namespace kvhost

namespace pryden {

class ISceneHookAccess;

// What the diagnostic walk knows at an object: its id and the id of the object whose cache holds
// it, depths, cache flags, visibility, the control bit and the host's dirty flags and counters
// (matrix, data, cache, description, children, selection).
struct WalkState {
  enum Dirty { Matrix = 0, Data, Cache, Description, Children, Selection, Count };

  quillo::data::Identifier currentId{0};
  quillo::data::Identifier cacheParentId{0};
  std::int32_t depth = 0;
  std::int32_t cacheDepth = 0;
  bool inDeformCache = false;
  bool inCache = false;
  bool visible = true;
  bool parentVisible = true;
  bool control = false;
  bool dirty = false;
  bool dirtyFlags[Count] = {};
  std::uint32_t dirtyCounters[Count] = {};
  kvhost::BaseDocument* document = nullptr;
  ISceneHookAccess* sceneHook = nullptr;
};

// The walk of the debug scene report: every object of a document, its children, then its deform
// cache or else its cache, each with the state above. The hook is the document's own (not
// followed to a source); ids inside caches come from its cache parser.
class DocumentObjectWalker {
public:
  using Visitor = std::function<void(kvhost::BaseObject* object, const WalkState& state)>;

  explicit DocumentObjectWalker(kvhost::BaseDocument* document);
  void walk(const Visitor& visitor);

private:
  void walkSiblings(kvhost::BaseObject* first, WalkState& state, const Visitor& visitor);
  static void updateState(kvhost::BaseObject* object, WalkState& state);

  kvhost::BaseDocument* m_document;
};

}  // namespace pryden
