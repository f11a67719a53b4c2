#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plugin/hostaccess/TextureTagEntry.h"

namespace kvhost {
class BaseMaterial;
class BaseObject;
class BaseTag;
}  // namespace kvhost

namespace pryden {

// What an object inherits from the objects above it (parents, generators of caches) during a walk.
// Each visited object gets a copy of its parent's state, updated for the object.
struct ObjectParseState {
  std::int32_t depth = 0;
  kvhost::BaseTag* compositingTag = nullptr;
  std::shared_ptr<const std::vector<std::int32_t>> objectBufferIds;
  kvhost::BaseTag* textureTag = nullptr;  // the last unrestricted texture tag
  kvhost::BaseMaterial* material = nullptr;
  bool renderVisible = true;
  bool hiddenByLayer = false;
  bool generatorShown = true;
  std::int32_t polygonTagMode = 2;
  bool isRenderCamera = false;
  std::vector<TextureTagEntry> textureTags;  // ancestors' first

  // Updates the state for `object` (the depth is the caller's). `checkGeneratorVisibility` asks the
  // host whether the outermost generator producing the object is shown.
  void update(const kvhost::BaseObject* object, bool checkGeneratorVisibility);
  bool isRenderable() const { return renderVisible && !hiddenByLayer && generatorShown; }
};

}  // namespace pryden
