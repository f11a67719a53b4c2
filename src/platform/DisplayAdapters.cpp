/*
 * Describes each DRM card from the small text files and the driver link in its device folder. A
 * detail that cannot be read becomes a placeholder and the card stays in the list; only a card
 * without a device folder is left out.
 */
#include "platform/DisplayAdapters.h"

#include <fstream>
#include <system_error>

#include "platform/GpuMemoryCounterSource.h"

namespace quillo::platform {

namespace {

std::string firstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  return text;
}

// "0x1002" -> "1002"
std::string pciId(const std::filesystem::path& file) {
  std::string text = firstLine(file);
  if (text.rfind("0x", 0) == 0) {
    text.erase(0, 2);
  }
  return text.empty() ? "????" : text;
}

}  // namespace

std::vector<DisplayAdapter> displayAdapters(const std::filesystem::path& drmClassFolder) {
  std::vector<DisplayAdapter> adapters;
  for (const auto& card : drmCardFolders(drmClassFolder)) {
    const std::filesystem::path device = card / "device";
    std::error_code error;
    if (!std::filesystem::exists(device, error)) {
      continue;
    }
    // The last component of the link's target names the driver.
    std::string driver = std::filesystem::read_symlink(device / "driver", error).filename().string();
    if (error || driver.empty()) {
      driver = "unknown driver";
    }
    DisplayAdapter adapter;
    adapter.description = driver + " [" + pciId(device / "vendor") + ":" + pciId(device / "device") + "]";
    adapter.isPrimary = firstLine(device / "boot_vga") == "1";
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

}  // namespace quillo::platform
