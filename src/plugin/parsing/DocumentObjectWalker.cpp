/*
 * Walks a document's object tree depth first and calls the visitor for each object before its
 * children and its cache. One WalkState is passed down by reference: updateState refreshes the
 * object's own values, walkSiblings sets what its descendants inherit, and a saved copy undoes
 * both before the next sibling.
 */
#include "plugin/parsing/DocumentObjectWalker.h"

#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/NodeTypes.h"
#include "plugin/parsing/C4dCacheParser.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "plugin/parsing/PrydenIdUtils.h"

namespace pryden {

namespace {

// The order must match WalkState::Dirty, since updateState uses one index for the mask, the flag
// and the counter.
constexpr kvhost::Int32 kDirtyMasks[WalkState::Count] = {kvhost::kDirtyMatrix,      kvhost::kDirtyData,
                                                          kvhost::kDirtyCache,       kvhost::kDirtyDescription,
                                                          kvhost::kDirtyChildren,    kvhost::kDirtySelect};

}  // namespace

DocumentObjectWalker::DocumentObjectWalker(kvhost::BaseDocument* document) : m_document(document) {}

void DocumentObjectWalker::walk(const Visitor& visitor) {
  if (m_document == nullptr) {
    return;
  }
  WalkState state;
  state.document = m_document;
  state.sceneHook = findSceneHookAccess(m_document, false);
  walkSiblings(m_document->GetFirstObject(), state, visitor);
}

void DocumentObjectWalker::walkSiblings(kvhost::BaseObject* first, WalkState& state, const Visitor& visitor) {
  for (kvhost::BaseObject* object = first; object != nullptr; object = object->GetNext()) {
    // The copy keeps one sibling's visibility, ids and cache flags from leaking into the next.
    const WalkState kept = state;
    const bool isBase = object->IsInstanceOf(kvhost::kObjectBase);
    // A node that is not a base object is still visited, but with the state of its surroundings,
    // and nothing below it is walked.
    if (isBase) {
      updateState(object, state);
    }
    visitor(object, state);
    if (isBase) {
      // Set only after the visit, so the visitor sees the parent's visibility and the descendants
      // see this object's.
      state.parentVisible = state.visible;
      if (kvhost::BaseObject* child = object->GetDown()) {
        ++state.depth;
        walkSiblings(child, state, visitor);
        --state.depth;
      }
      kvhost::BaseObject* deformCache = object->GetDeformCache();
      kvhost::BaseObject* cache = deformCache != nullptr ? deformCache : object->GetCache();
      if (cache != nullptr) {
        // The flag describes the nearest cache only: an ordinary cache nested in a deform cache
        // sets it back to false, while inCache stays true.
        state.inDeformCache = deformCache != nullptr;
        state.inCache = true;
        state.cacheParentId = state.currentId;
        // These increments need no matching decrements, because restoring the saved state below
        // takes them back.
        ++state.depth;
        ++state.cacheDepth;
        walkSiblings(cache, state, visitor);
      }
    }
    state = kept;
  }
}

void DocumentObjectWalker::updateState(kvhost::BaseObject* object, WalkState& state) {
  state.dirty = object->IsDirty(kvhost::kDirtyAll);
  for (int i = 0; i < WalkState::Count; ++i) {
    state.dirtyFlags[i] = object->IsDirty(kDirtyMasks[i]);
    state.dirtyCounters[i] = object->GetDirty(kDirtyMasks[i]);
  }
  // An undefined mode leaves the value inherited from the parent, so a child of a hidden object
  // stays hidden unless it sets a mode itself.
  if (object->GetRenderMode() != kvhost::kModeUndefined) {
    state.visible = object->GetRenderMode() != kvhost::kModeOff;
  }
  state.control = (object->GetAllBits() & kvhost::kBitControlObject) != 0;
  // This flag comes from the enclosing walk. Without a hook or cache parser, objects in caches get
  // the null id.
  if (state.inCache) {
    C4dCacheParser* parser = state.sceneHook != nullptr ? state.sceneHook->getCacheParser() : nullptr;
    state.currentId = parser != nullptr ? parser->restoreId(object) : quillo::data::nullIdentifier;
  } else {
    state.currentId = PrydenIdUtils::getId(object);
  }
}

}  // namespace pryden
