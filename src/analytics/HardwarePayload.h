#pragma once

#include <cstdint>

#include <json/value.h>

#include "analytics/HardwareInfo.h"

namespace kalvo::analytics {

// {"#GPUs", "Chassis", "ChassisIds" (null when empty), "GPUs" ([{"Avail", "Name"}], null when
// empty), "GpuDevice", "GpuDriver", "GpuVRam", "GpuVendor", "SysCpus", "SysRam"}.
Json::Value buildHardwarePayload(const AnalyticsHardwareInfo& hardware);

// The content hash (chain from 0) of the payload's compact JSON text: what tells whether the
// hardware changed since the last report.
std::uint64_t hardwareFingerprint(const AnalyticsHardwareInfo& hardware);

}  // namespace kalvo::analytics
