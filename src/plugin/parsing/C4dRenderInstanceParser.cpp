#include "plugin/parsing/C4dRenderInstanceParser.h"

#include <vector>

#include "base/data/Hash.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/NodeTypes.h"
#include "plugin/constants/ObjectTypeCacheModes.h"

namespace pryden {

using quillo::data::hashCombine;

std::uint64_t renderInstanceChecksum(const kvhost::BaseObject* object) {
  if (object == nullptr) {
    return 0;
  }
  std::vector<const kvhost::BaseObject*> chain;
  for (const kvhost::BaseObject* node = object; node != nullptr;
       node = node->GetUp() != nullptr ? node->GetUp() : node->GetCacheParent()) {
    chain.push_back(node);
  }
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
      hashCombine(h, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(node)));
      hashCombine(h, static_cast<std::uint64_t>(node->GetGUID()));
      hashCombine(h, static_cast<std::uint32_t>(node->GetDirty(kvhost::kDirtyData)));
      continue;
    }
    instanceMet = instanceMet || node->IsInstanceOf(kvhost::kObjectInstance);
    const bool everyKind = instanceMet || isCacheModeObjectType(node->GetType());
    hashCombine(h, static_cast<std::uint32_t>(node->GetHierarchyDirty(everyKind ? kvhost::kDirtyAll : kvhost::kDirtyMatrix)));
  }
  return h;
}

}  // namespace pryden
