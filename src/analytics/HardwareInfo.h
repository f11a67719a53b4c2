#pragma once

// The description of the machine that renders, as the hardware event reports it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalvo::analytics {

// One video controller.
struct GpuInfo {
  std::string caption = "?";       // UTF-8; "?" when it could not be read
  std::int32_t availability = -1;  // availability code (3 running, 15 power-save standby, 2 unknown); -1 unread
};

struct AnalyticsHardwareInfo {
  std::string gpuDriver;  // GL_VERSION
  std::string gpuVendor;  // GL_VENDOR
  std::string gpuDevice;  // GL_RENDERER
  std::uint64_t videoMemory = 0;   // bytes; the GL wrapper's unknown value (-1 KiB) is kept as it is
  std::uint64_t systemMemory = 0;  // bytes
  std::uint32_t cpuCount = 0;      // logical processors
  std::string chassis = "?";       // "desktop", "notebook", "server", "special", "unknown" or "?"
  std::vector<std::uint32_t> chassisIds;
  std::vector<GpuInfo> gpus;
};

struct ChassisInfo {
  std::string category = "?";
  std::vector<std::uint32_t> ids;
};

// Results of the two hardware queries: an error text, or the result.
struct GpuQueryResult {
  std::optional<std::string> error;
  std::vector<GpuInfo> gpus;
};

struct ChassisQueryResult {
  std::optional<std::string> error;
  ChassisInfo chassis;
};

// The driver texts and video memory, read by the caller on the thread that owns the GL context
// (quillo::gl::Info) and handed over as plain values.
struct GlDriverSnapshot {
  std::string version;
  std::string vendor;
  std::string renderer;
  std::uint64_t videoMemoryBytes = 0;
};

}  // namespace kalvo::analytics
