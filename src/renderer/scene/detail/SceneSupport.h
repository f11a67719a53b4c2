#pragma once

// What the scene's own sources share; no other module includes this.

#include <memory>
#include <string>

#include "settings/SceneContentMetaData.h"
#include "settings/SettingsRegistry.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/TextureHandle.h"

namespace pryden::scene_detail {

// Registry entries exist once the engine registered its defaults; tests and tools may run without.
inline std::shared_ptr<SceneContentMetaData> contentMetaData() {
  auto& registry = SettingsRegistry::instance();
  return registry.isRegistered(SettingsKey::SceneContentMetaData) ? registry.get<SceneContentMetaData>() : nullptr;
}

// A handle made from an older image than the one the image cache now holds under that name (the
// image was uploaded again under the same name).
inline bool isStale(const std::shared_ptr<TextureHandle>& handle, const std::string& reference) {
  if (reference.empty()) {
    return false;
  }
  if (!handle || handle->getTexture() == nullptr) {
    return true;
  }
  const auto image = ImageResourceManager::getInstance().getImage(reference);
  return image && image->modificationHash != handle->getImageHash();
}

}  // namespace pryden::scene_detail
