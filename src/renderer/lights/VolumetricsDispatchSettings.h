#pragma once

#include <array>
#include <cstdint>

#include <glm/vec3.hpp>

namespace pryden {

struct HardwareCapabilities;

// The size of one volumetric grid (the view's froxels or a light's extinction map) and of its
// compute dispatch: work groups of t x t x t threads, the grid is t x groups cells per axis. The
// requested values come from outside (render settings, light records); `update` derives the
// effective ones from them within the hardware's limits and the memory a grid may take.
struct VolumetricsDispatchSettings {
  // Groups beyond this per axis, or grids above kMaxCells, are not requested by any sane record but
  // would ask for gigabytes of 3D texture: they are lowered with a warning.
  static constexpr std::uint32_t kMaxGroupsPerAxis = 256;
  static constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 24;

  std::array<std::uint32_t, 3> requestedGroups{16, 16, 32};
  std::uint32_t requestedThreadsPerDimension = 8;
  bool dirty = true;
  std::uint32_t threadsPerDimension = 1;
  std::array<std::uint32_t, 3> dispatchGroups{1, 1, 1};

  // Cells along axis 0, 1 or 2: threadsPerDimension x dispatchGroups; any other axis is 0 (warning).
  std::uint32_t getClusterSize(std::uint32_t axis) const;
  std::array<std::uint32_t, 3> getGridSize() const;
  // The grid size as GL sizes.
  glm::ivec3 getGridExtent() const;

  // min(floor(cube root of the invocations), work-group size x, y, z), and at least 1.
  static std::uint32_t threadLimit(const HardwareCapabilities& hardware);
  // threadsPerDimension = the requested value within 1 and the thread limit (warning beyond it).
  void updateThreadsPerDimension(const HardwareCapabilities& hardware);
  // dispatchGroups = the requested groups within 1 and the hardware's group counts (warning beyond
  // them), then lowered until the grid holds at most kMaxCells (warning).
  void updateDispatchGroup(const HardwareCapabilities& hardware);
  // Both, in this order, and clears dirty.
  void update(const HardwareCapabilities& hardware);
  // Copies the request and marks dirty when it differs; false when nothing changed.
  bool request(const std::array<std::uint32_t, 3>& groups, std::uint32_t threads);
};

}  // namespace pryden
