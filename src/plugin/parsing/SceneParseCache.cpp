#include "plugin/parsing/SceneParseCache.h"

namespace pryden {

void SceneParseCache::clear() {
  objectChanges.clear();
  groupHashes.clear();
  hostBuffers.clear();
  submeshes.clear();
}

bool SceneParseCache::empty() const {
  return objectChanges.empty() && groupHashes.empty() && hostBuffers.empty() && submeshes.empty();
}

}  // namespace pryden
