/*
 * Fills the export-name list at construction and hands out per-buffer channel swizzles from a map.
 */
#include "settings/RenderDebugSettings.h"

#include "settings/RenderPassNames.h"

namespace pryden {

RenderDebugSettings::RenderDebugSettings() : exportNames(renderPassNames()) {}

std::array<std::int32_t, 4>& RenderDebugSettings::channelSwizzle(const std::string& bufferName) {
  // try_emplace keeps an edited swizzle, and the map's nodes keep the reference valid as other
  // buffers are added.
  return channelSwizzles.try_emplace(bufferName, std::array<std::int32_t, 4>{0, 1, 2, 3}).first->second;
}

}  // namespace pryden
