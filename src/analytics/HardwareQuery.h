#pragma once

// The machine's hardware from the Linux sources that stand in for the Windows management queries:
// the DMI chassis type, the DRM cards, /proc/meminfo. Each source folder can be replaced (tests).
// Error texts keep the query layer's forms: "Query execution failed. Error code = 0x<errno>",
// "No chassis-type ids in query result.", "unknown error (empty result)".

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "analytics/HardwareInfo.h"

namespace kalvo::analytics {

// Category name -> chassis type codes, consulted in name order.
const std::map<std::string, std::set<std::uint32_t>>& chassisCategoryTables();
// The first category (in name order) whose set holds the code; "?" when none does.
std::string chassisCategory(std::uint32_t code);

// Reads "chassis_type" of the DMI folder (one decimal code per line).
ChassisQueryResult queryChassisTypes(const std::filesystem::path& dmiFolder = "/sys/class/dmi/id");

// One entry per DRM card ("card<N>" with a device): caption "<driver> [<vendor>:<device>]" from
// the device's uevent, "?" when unreadable; availability from its runtime power status
// ("active" 3, "suspended" 15, another word 2, unreadable -1). Sorted by card number.
GpuQueryResult queryVideoControllers(const std::filesystem::path& drmFolder = "/sys/class/drm");

// Total physical memory in bytes: "MemTotal" of the meminfo file, else the page count times the
// page size the system reports.
std::uint64_t querySystemMemory(const std::filesystem::path& meminfo = "/proc/meminfo");

// Where the hardware description is read from; defaults are the live system.
struct HardwareSources {
  std::filesystem::path dmiFolder = "/sys/class/dmi/id";
  std::filesystem::path drmFolder = "/sys/class/drm";
  std::filesystem::path meminfo = "/proc/meminfo";
  std::optional<std::uint32_t> cpuCount;  // none: the hardware threads the system reports
};

// The whole description: the GL snapshot, memory, CPU count, chassis and video controllers. A
// failed query is logged ("Hardware-Query error (chassis): ", "Hardware-Query error (GPUs): ")
// and leaves "?" and empty lists.
AnalyticsHardwareInfo collectHardwareInfo(const GlDriverSnapshot& gl, const HardwareSources& sources = {});

}  // namespace kalvo::analytics
