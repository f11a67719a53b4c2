#pragma once

// Where the Windows build reads the "GPU Process Memory" performance counters, this build asks the
// kernel's DRM drivers. Only some drivers publish their memory use (amdgpu does, in sysfs); the
// software rasteriser and most others publish nothing, and then a sample is empty, meaning
// "unknown" rather than "nothing in use".

#include <filesystem>
#include <memory>
#include <vector>

namespace quillo::platform {

class IGpuMemoryCounterSource {
public:
  // Counter order of every sample.
  static constexpr int dedicatedUsage = 0;  // video memory in use, bytes
  static constexpr int sharedUsage = 1;     // system memory the GPU uses, bytes

  virtual ~IGpuMemoryCounterSource() = default;
  // One value per counter in counter order, or empty when the source can tell nothing.
  virtual std::vector<double> sample() = 0;
};

// Sums "mem_info_vram_used" and "mem_info_gtt_used" over the cards below the DRM class folder
// ("/sys/class/drm" by default; tests pass a folder of their own). Empty when no card has them.
class DrmGpuMemoryCounterSource : public IGpuMemoryCounterSource {
public:
  explicit DrmGpuMemoryCounterSource(std::filesystem::path drmClassFolder = "/sys/class/drm");
  std::vector<double> sample() override;

private:
  std::filesystem::path m_folder;
};

std::unique_ptr<IGpuMemoryCounterSource> createDefaultGpuMemoryCounterSource();

// The card folders ("card0", "card1", ...; not their connectors) below a DRM class folder, in name order.
std::vector<std::filesystem::path> drmCardFolders(const std::filesystem::path& drmClassFolder);

}  // namespace quillo::platform
