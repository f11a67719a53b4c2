/*
 * Turns the requested thread and group counts of the volumetrics compute dispatch into values the
 * hardware and the cell budget allow. A request is only stored and marked dirty; update then
 * settles the threads first and the groups second, because the cell count depends on both. The
 * requested values are never overwritten, so each update starts again from what was asked. The
 * grid size per axis is the product of the two settled numbers.
 */
#include "renderer/lights/VolumetricsDispatchSettings.h"

#include <algorithm>
#include <cmath>

#include "settings/HardwareCapabilities.h"
#include "logging/Log.h"

namespace pryden {

std::uint32_t VolumetricsDispatchSettings::getClusterSize(std::uint32_t axis) const {
  if (axis > 2) {
    LOG(WARNING) << "[VolumetricsDispatchSettings] Invalid dimension for cluster size: " << axis;
    return 0;
  }
  // 8 threads and 20 groups on an axis make 160 cells.
  return threadsPerDimension * dispatchGroups[axis];
}

std::array<std::uint32_t, 3> VolumetricsDispatchSettings::getGridSize() const {
  return {getClusterSize(0), getClusterSize(1), getClusterSize(2)};
}

std::uint32_t VolumetricsDispatchSettings::threadLimit(const HardwareCapabilities& hardware) {
  // A limit of 0 or less is treated as 1, so the root converts to a valid unsigned number.
  const double invocations = std::max(hardware.maxComputeWorkGroupInvocations, 1);
  // The cube root of a perfect cube may come out a hair below the integer.
  auto root = static_cast<std::uint32_t>(std::floor(std::cbrt(invocations) + 1e-9));
  const auto& size = hardware.maxComputeWorkGroupSize;
  // The same count is used on all three axes, so it must fit the smallest of them and its cube
  // must fit the invocation limit: 1024 invocations have a root of about 10.08, giving 10 and 1000
  // threads. The result is at least 1.
  return std::max(std::min({root, size[0], size[1], size[2]}), 1u);
}

glm::ivec3 VolumetricsDispatchSettings::getGridExtent() const {
  const std::array<std::uint32_t, 3> size = getGridSize();
  return {static_cast<int>(size[0]), static_cast<int>(size[1]), static_cast<int>(size[2])};
}

void VolumetricsDispatchSettings::updateThreadsPerDimension(const HardwareCapabilities& hardware) {
  const std::uint32_t limit = threadLimit(hardware);
  const std::uint32_t requested = requestedThreadsPerDimension;
  // The limit is at least 1, so a request of 0 never enters this branch and is handled by the
  // next.
  if (limit < requested) {
    LOG(WARNING) << "[ParticipatingMediaPass] Participating Media Threads Per Dimension " << requested << ":"
                 << requested << ":" << requested << ":"
                 << "exceeds hardware limits " << limit << ":" << limit << ":" << limit;
    threadsPerDimension = limit;
  } else if (requested == 0) {
    LOG(WARNING) << "[ParticipatingMediaPass] Participating Media Threads Per Dimension 0 raised to 1";
    threadsPerDimension = 1;
  } else {
    threadsPerDimension = requested;
  }
}

void VolumetricsDispatchSettings::updateDispatchGroup(const HardwareCapabilities& hardware) {
  const auto& maxima = hardware.maxComputeWorkGroupCount;
  const auto& groups = requestedGroups;
  // Only reports; the loop below does the lowering.
  if (groups[0] > maxima[0] || groups[1] > maxima[1] || groups[2] > maxima[2]) {
    LOG(WARNING) << "[ParticipatingMediaPass] Participating Media Dispatch Groups " << groups[0] << ":" << groups[1]
                 << ":" << groups[2] << " exceed hardware limits " << maxima[0] << ":" << maxima[1] << ":"
                 << maxima[2];
  }
  bool isClamped = false;
  for (std::size_t i = 0; i < 3; ++i) {
    // Raised to at least 1 because std::clamp needs its upper bound not to be below its lower one.
    const std::uint32_t limit = std::max(std::min(maxima[i], kMaxGroupsPerAxis), 1u);
    // Already cut to the hardware maximum, so the comparison below notices only the per-axis cap
    // or a raise from 0, not the excess logged above.
    const std::uint32_t value = std::min(groups[i], maxima[i]);
    dispatchGroups[i] = std::clamp(value, 1u, limit);
    isClamped = isClamped || dispatchGroups[i] != value;
  }
  // Counted in 64 bits, as the product over three axes can exceed 32. It reads
  // threadsPerDimension, which must be settled by then.
  const auto cells = [this] {
    std::uint64_t count = 1;
    for (const std::uint32_t g : dispatchGroups) {
      count *= std::uint64_t{g} * threadsPerDimension;
    }
    return count;
  };
  // Halves the largest axis, rounding up, until the grid fits. 40, 20, 10 becomes 20, 20, 10 and
  // then 10, 20, 10, as the first of equal axes is taken. With all axes at 1 the loop stops even
  // if the threads alone exceed the budget.
  while (cells() > kMaxCells) {
    auto largest = std::max_element(dispatchGroups.begin(), dispatchGroups.end());
    if (*largest <= 1) {
      break;
    }
    *largest = (*largest + 1) / 2;
    isClamped = true;
  }
  if (isClamped) {
    LOG(WARNING) << "[ParticipatingMediaPass] Participating Media Dispatch Groups " << groups[0] << ":" << groups[1]
                 << ":" << groups[2] << " lowered to " << dispatchGroups[0] << ":" << dispatchGroups[1] << ":"
                 << dispatchGroups[2] << " (at least 1 and at most " << kMaxGroupsPerAxis << " per axis, "
                 << kMaxCells << " cells in all)";
  }
}

void VolumetricsDispatchSettings::update(const HardwareCapabilities& hardware) {
  // Must run before the groups, whose cell count uses the new thread number.
  updateThreadsPerDimension(hardware);
  updateDispatchGroup(hardware);
  dirty = false;
}

bool VolumetricsDispatchSettings::request(const std::array<std::uint32_t, 3>& groups, std::uint32_t threads) {
  // Compared with the last request and not with the settled values, so repeating a request that
  // was lowered does not mark the settings dirty again.
  if (groups == requestedGroups && threads == requestedThreadsPerDimension) {
    return false;
  }
  requestedGroups = groups;
  requestedThreadsPerDimension = threads;
  dirty = true;
  return true;
}

}  // namespace pryden
