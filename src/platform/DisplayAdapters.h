#pragma once

// The graphics adapters of the machine, as the Windows build lists its display devices.

#include <filesystem>
#include <string>
#include <vector>

namespace quillo::platform {

struct DisplayAdapter {
  std::string description;  // driver and PCI ids, e.g. "amdgpu [1002:73bf]"
  bool isPrimary = false;   // the adapter the firmware booted the display on
};

// One entry per DRM card below the class folder ("/sys/class/drm" by default), in card order;
// empty when the kernel shows none (containers, some virtual machines).
std::vector<DisplayAdapter> displayAdapters(const std::filesystem::path& drmClassFolder = "/sys/class/drm");

}  // namespace quillo::platform
