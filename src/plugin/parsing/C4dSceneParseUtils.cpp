/*
 * Stateless helpers for scene walks: they classify objects, resolve instance links, translate
 * shadow-map codes, visit objects depth first and make the host build its caches.
 */
#include "plugin/parsing/C4dSceneParseUtils.h"

#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/Hierarchy.h"
#include "host/nodes/NodeTypes.h"

namespace pryden {

namespace {

constexpr kvhost::Int32 kInstanceLink = 1001;

class NoopHierarchyIterator final : public kvhost::Hierarchy {
public:
  // The run carries no data from level to level, so there is nothing to allocate, free or copy.
  void* Alloc() override { return nullptr; }
  void Free(void*) override {}
  void CopyTo(const void*, void*) override {}
  // Returning true keeps the run going.
  kvhost::Bool Do(void*, kvhost::BaseObject*, const kvhost::Matrix&, kvhost::Bool) override { return true; }
};

}  // namespace

bool isFinalPolygonObject(const kvhost::BaseObject* object) {
  return object != nullptr && object->GetType() == kvhost::kObjectPolygon &&
         (object->GetAllBits() & kvhost::kBitControlObject) == 0;
}

kvhost::BaseObject* getInstanceTarget(const kvhost::BaseObject* object) {
  if (object == nullptr || !object->IsInstanceOf(kvhost::kObjectInstance)) {
    return nullptr;
  }
  // The kObjectBase filter is what makes the cast below valid.
  kvhost::BaseList2D* target =
      object->GetDataInstance()->GetLink(kInstanceLink, object->GetDocument(), kvhost::kObjectBase);
  return static_cast<kvhost::BaseObject*>(target);
}

std::int32_t shadowMapSizeForCode(std::int32_t code) {
  if (code < 1 || code > 7) {
    return -1;
  }
  // Code 1 gives 256, code 4 gives 256 << 3 = 2048 and code 7 gives 16384.
  return 256 << (code - 1);
}

void forEachObject(kvhost::BaseObject* object, const std::function<void(kvhost::BaseObject*)>& visitor) {
  while (object != nullptr) {
    visitor(object);
    if (object->GetDown() != nullptr) {
      object = object->GetDown();
      continue;
    }
    // Climbs past the starting object too, so the walk ends only after the last top-level object.
    while (object != nullptr && object->GetNext() == nullptr) {
      object = object->GetUp();
    }
    if (object != nullptr) {
      object = object->GetNext();
    }
  }
}

namespace C4dSceneParseUtils {

void forceCachePrepare(kvhost::BaseDocument* document) {
  NoopHierarchyIterator iterator;
  iterator.Run(document, false, 1.0, false, kvhost::kHierarchyBuildCaches, nullptr, nullptr);
}

}  // namespace C4dSceneParseUtils

}  // namespace pryden
