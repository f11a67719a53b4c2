#pragma once

// What the renderer's own sources share; no other module includes this.

#include <memory>

#include "settings/SettingsRegistry.h"

namespace pryden::renderer_detail {

inline constexpr const char* kTag = "PrydenRenderer";

// The settings object of the registry, or its defaults when none is registered.
template <typename T>
std::shared_ptr<T> registered() {
  static const auto defaults = std::make_shared<T>();
  return SettingsRegistry::instance().get<T>(defaults);
}

}  // namespace pryden::renderer_detail
