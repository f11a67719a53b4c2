/*
 * Visits a document's objects in two ways: buildCaches runs the cache builders from an explicit
 * stack, and walk recurses depth first, handing data blocks down from parent to child. Run joins
 * the two, building before walking so that the walk meets the fresh caches.
 */
#include "host/nodes/Hierarchy.h"

#include <vector>

#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"

namespace kvhost {
namespace {

// Runs every cache builder, parents before their children and a cache's contents after it was
// built, without recursing once per level.
void buildCaches(BaseObject* first) {
  std::vector<BaseObject*> pending;
  for (BaseObject* o = first; o != nullptr; o = o->GetNext()) {
    pending.push_back(o);
  }
  while (!pending.empty()) {
    BaseObject* object = pending.back();
    pending.pop_back();
    if (const auto& builder = object->cacheBuilder()) {
      builder(*object);
    }
    // Read only after the builder ran, so a cache it just made is queued too. The stack holds
    // plain pointers, so a builder must not free objects still waiting in it.
    for (BaseObject* below : {object->GetDeformCache(), object->GetCache(), object->GetDown()}) {
      for (BaseObject* o = below; o != nullptr; o = o->GetNext()) {
        pending.push_back(o);
      }
    }
  }
}

}  // namespace

void buildDocumentCaches(BaseDocument& document) { buildCaches(document.GetFirstObject()); }

Bool Hierarchy::Run(BaseDocument* document, Bool /*spline*/, Float /*lod*/, Bool /*useLod*/, Int32 buildFlags,
                    void* startData, BaseThread* /*thread*/) {
  if (document == nullptr) {
    return false;
  }
  if (buildFlags & kHierarchyBuildCaches) {
    buildCaches(document->GetFirstObject());
  }
  walk(document->GetFirstObject(), startData);
  return true;
}

void Hierarchy::walk(BaseObject* first, const void* parentBlock) {
  for (BaseObject* object = first; object != nullptr; object = object->GetNext()) {
    void* block = Alloc();
    // With null start data, the top-level blocks stay as Alloc returned them.
    if (block != nullptr && parentBlock != nullptr) {
      CopyTo(parentBlock, block);
    }
    Do(block, object, object->GetMg(), object->GetBit(kBitControlObject));
    // A deform cache hides the plain cache here, whereas buildCaches goes into both.
    if (BaseObject* cache = object->GetDeformCache() ? object->GetDeformCache() : object->GetCache()) {
      walk(cache, block);
    }
    walk(object->GetDown(), block);
    if (block != nullptr) {
      Free(block);
    }
  }
}

}  // namespace kvhost
