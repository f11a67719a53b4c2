#pragma once

#include <cstdint>

// What one parse covers (C4dSceneParser's flags); a full parse has all fifteen low bits.
namespace pryden::ParseFlags {
inline constexpr std::uint32_t kRenderSettings = 0x4;
inline constexpr std::uint32_t kCamera = 0x10;
inline constexpr std::uint32_t kMaterialImages = 0x80;
// Mesh settings and material assignments, the four geometry arrays, both; render instances.
inline constexpr std::uint32_t kMeshSettings = 0x200;
inline constexpr std::uint32_t kGeometry = 0x3C00;
inline constexpr std::uint32_t kMeshes = kMeshSettings | kGeometry;
inline constexpr std::uint32_t kRenderInstances = 0x4000;
inline constexpr std::uint32_t kFull = 32767;
}  // namespace pryden::ParseFlags
