#pragma once

#include <cstdint>

// What one parse covers (C4dSceneParser's flags); a full parse has all fifteen low bits.
namespace pryden::ParseFlags {
inline constexpr std::uint32_t kRenderSettings = 0x4;
inline constexpr std::uint32_t kCamera = 0x10;
inline constexpr std::uint32_t kMaterialImages = 0x80;
inline constexpr std::uint32_t kFull = 32767;
}  // namespace pryden::ParseFlags
