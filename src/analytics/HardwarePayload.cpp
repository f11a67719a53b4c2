/*
 * Maps the hardware description to the JSON object of the hardware event and hashes that object's
 * text. Because the hash covers the payload, a change to a member's name or format here also
 * changes the fingerprint of unchanged hardware.
 */
#include "analytics/HardwarePayload.h"

#include "analytics/AnalyticsJson.h"
#include "base/data/Hash.h"

namespace kalvo::analytics {

Json::Value buildHardwarePayload(const AnalyticsHardwareInfo& hardware) {
  Json::Value payload(Json::objectValue);
  payload["GpuDriver"] = hardware.gpuDriver;
  payload["GpuVendor"] = hardware.gpuVendor;
  payload["GpuDevice"] = hardware.gpuDevice;
  payload["GpuVRam"] = Json::UInt64(hardware.videoMemory);
  payload["SysRam"] = Json::UInt64(hardware.systemMemory);
  payload["SysCpus"] = Json::UInt(hardware.cpuCount);
  payload["Chassis"] = hardware.chassis;
  // Starts as null and becomes an array at the first append, which is how an empty list ends up as
  // null.
  payload["ChassisIds"] = Json::Value();
  for (const auto id : hardware.chassisIds) {
    payload["ChassisIds"].append(Json::UInt(id));
  }
  payload["GPUs"] = Json::Value();
  for (const auto& gpu : hardware.gpus) {
    Json::Value entry(Json::objectValue);
    entry["Name"] = gpu.caption;
    entry["Avail"] = gpu.availability;
    payload["GPUs"].append(std::move(entry));
  }
  payload["#GPUs"] = static_cast<Json::Int>(hardware.gpus.size());
  return payload;
}

std::uint64_t hardwareFingerprint(const AnalyticsHardwareInfo& hardware) {
  std::uint64_t hash = 0;
  quillo::data::hashCombine(hash, std::string_view(toCompactJson(buildHardwarePayload(hardware))));
  return hash;
}

}  // namespace kalvo::analytics
