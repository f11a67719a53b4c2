/*
 * Gathers the hardware description from small system files, the DRM folder and sysconf.
 * collectHardwareInfo copies the GL values, then runs the memory, chassis and video queries one
 * after another. The chassis and video queries return an error text instead of throwing when their
 * source cannot be opened, and that text is logged while the defaults stay in place. The helpers
 * at the top do the reading and the strict parsing of names and values.
 */
#include "analytics/HardwareQuery.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "logging/Log.h"

namespace kalvo::analytics {

namespace {

// The cast to unsigned prints the bit pattern in lower-case hex without a prefix: 13 gives "d".
std::string hexCode(int code) {
  std::ostringstream out;
  out << std::hex << static_cast<std::uint32_t>(code);
  return out.str();
}

std::string queryFailed(int code) {
  return "Query execution failed. Error code = 0x" + hexCode(code);
}

// The file's text, or the errno of the failed open.
std::optional<std::string> readSmallFile(const std::filesystem::path& file, int& error) {
  // Cleared first because a failed stream open need not set errno, and a value left by an earlier
  // call would be reported as the cause. If it is still 0 afterwards, ENOENT stands in.
  errno = 0;
  std::ifstream in(file);
  if (!in) {
    error = errno != 0 ? errno : ENOENT;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::string> ueventValue(const std::string& uevent, std::string_view key) {
  std::istringstream lines(uevent);
  std::string line;
  while (std::getline(lines, line)) {
    // The "=" must follow the key directly, so "DRIVER" does not match "DRIVER_X=1". The size test
    // comes first because it keeps line[key.size()] in range. "DRIVER=" yields an empty value, not
    // nullopt.
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=') {
      return line.substr(key.size() + 1);
    }
  }
  return std::nullopt;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Accepts "card" followed by decimal digits up to the end of the name: "card12" gives 12, while
// "card", "card0-HDMI-A-1" and a number too large for unsigned give none. This keeps connector
// entries out of the card list.
std::optional<unsigned> cardNumber(const std::string& name) {
  if (name.size() <= 4 || name.compare(0, 4, "card") != 0) {
    return std::nullopt;
  }
  unsigned number = 0;
  const auto* end = name.data() + name.size();
  const auto [next, error] = std::from_chars(name.data() + 4, end, number);
  if (error != std::errc() || next != end) {
    return std::nullopt;
  }
  return number;
}

GpuInfo readCard(const std::filesystem::path& device) {
  GpuInfo gpu;
  int error = 0;
  if (const auto uevent = readSmallFile(device / "uevent", error)) {
    const auto driver = ueventValue(*uevent, "DRIVER");
    const auto pciId = ueventValue(*uevent, "PCI_ID");
    if (driver && pciId) {
      gpu.caption = *driver + " [" + *pciId + "]";
    } else if (driver || pciId) {
      gpu.caption = driver ? *driver : *pciId;
    }
  }
  if (const auto status = readSmallFile(device / "power" / "runtime_status", error)) {
    // The file's text ends with a newline, which would make both comparisons below fail if it were
    // kept.
    const auto word = trimmed(*status);
    gpu.availability = word == "active" ? 3 : word == "suspended" ? 15 : 2;
  }
  return gpu;
}

}  // namespace

const std::map<std::string, std::set<std::uint32_t>>& chassisCategoryTables() {
  static const std::map<std::string, std::set<std::uint32_t>> tables = {
      {"desktop", {3, 4, 5, 6, 7, 13, 15, 16}},
      {"notebook", {8, 9, 10, 11, 12, 14, 18, 21, 30, 31, 32}},
      {"server", {17, 23, 28, 29}},
      {"special", {19, 20, 22, 24, 25, 26, 27, 33, 34, 35, 36}},
      {"unknown", {1, 2}},
  };
  return tables;
}

std::string chassisCategory(std::uint32_t code) {
  for (const auto& [name, codes] : chassisCategoryTables()) {
    if (codes.contains(code)) {
      return name;
    }
  }
  return "?";
}

ChassisQueryResult queryChassisTypes(const std::filesystem::path& dmiFolder) {
  ChassisQueryResult result;
  int error = 0;
  const auto text = readSmallFile(dmiFolder / "chassis_type", error);
  if (!text) {
    result.error = queryFailed(error);
    return result;
  }
  std::istringstream words(*text);
  std::string word;
  // Reading stops at the first word that is not a whole decimal number, and the codes before it
  // are kept: "3 x 9" gives only 3. If the first word is already bad, the list stays empty and
  // becomes an error.
  while (words >> word) {
    std::uint32_t code = 0;
    const auto* end = word.data() + word.size();
    const auto [next, parseError] = std::from_chars(word.data(), end, code);
    if (parseError != std::errc() || next != end) {
      break;
    }
    result.chassis.ids.push_back(code);
  }
  if (result.chassis.ids.empty()) {
    result.error = "No chassis-type ids in query result.";
    return result;
  }
  // The first code alone decides the category, even when several were read: 10 then 3 is
  // "notebook".
  result.chassis.category = chassisCategory(result.chassis.ids.front());
  return result;
}

GpuQueryResult queryVideoControllers(const std::filesystem::path& drmFolder) {
  GpuQueryResult result;
  std::error_code code;
  std::filesystem::directory_iterator entries(drmFolder, code);
  if (code) {
    result.error = queryFailed(code.value());
    return result;
  }
  std::vector<std::pair<unsigned, std::filesystem::path>> cards;
  for (const auto& entry : entries) {
    const auto number = cardNumber(entry.path().filename().string());
    // Passing the error code selects the overload that does not throw; a device that cannot be
    // checked is left out.
    if (number && std::filesystem::exists(entry.path() / "device", code)) {
      cards.emplace_back(*number, entry.path() / "device");
    }
  }
  // Directory order is unspecified. Sorting by the parsed number puts card2 before card10, which a
  // sort by name would not, and gives the fingerprint a stable order.
  std::sort(cards.begin(), cards.end());
  for (const auto& card : cards) {
    result.gpus.push_back(readCard(card.second));
  }
  if (result.gpus.empty()) {
    result.error = "unknown error (empty result)";
  }
  return result;
}

std::uint64_t querySystemMemory(const std::filesystem::path& meminfo) {
  int error = 0;
  if (const auto text = readSmallFile(meminfo, error)) {
    std::istringstream lines(*text);
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    std::string line;
    while (std::getline(lines, line)) {
      // Each line gets its own stream, so a line that fails to parse does not block the next. The
      // values are used only if all three extractions succeed: "MemTotal: 16384 kB" gives 16777216
      // bytes.
      std::istringstream fields(line);
      if (fields >> key >> kib >> unit && key == "MemTotal:" && unit == "kB") {
        return kib * 1024;
      }
    }
  }
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  // sysconf returns -1 for a value it cannot give, so both must be positive; otherwise the result
  // is 0. Both are widened before multiplying.
  return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
}

AnalyticsHardwareInfo collectHardwareInfo(const GlDriverSnapshot& gl, const HardwareSources& sources) {
  AnalyticsHardwareInfo hardware;
  hardware.gpuDriver = gl.version;
  hardware.gpuVendor = gl.vendor;
  hardware.gpuDevice = gl.renderer;
  hardware.videoMemory = gl.videoMemoryBytes;
  hardware.systemMemory = querySystemMemory(sources.meminfo);
  // Presence decides, not the value: a configured count of 0 is kept as 0.
  hardware.cpuCount = sources.cpuCount ? *sources.cpuCount : std::thread::hardware_concurrency();

  auto chassis = queryChassisTypes(sources.dmiFolder);
  if (chassis.error) {
    LOG(WARNING) << "Hardware-Query error (chassis): " << *chassis.error;
  } else {
    hardware.chassis = chassis.chassis.category;
    hardware.chassisIds = chassis.chassis.ids;
  }
  auto gpus = queryVideoControllers(sources.drmFolder);
  if (gpus.error) {
    LOG(WARNING) << "Hardware-Query error (GPUs): " << *gpus.error;
  } else {
    hardware.gpus = std::move(gpus.gpus);
  }
  return hardware;
}

}  // namespace kalvo::analytics
