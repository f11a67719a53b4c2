#include "analytics/HardwarePayload.h"

#include <gtest/gtest.h>

#include "analytics/AnalyticsJson.h"
#include "base/data/Hash.h"

namespace kalvo::analytics {
namespace {

AnalyticsHardwareInfo fixture() {
  AnalyticsHardwareInfo h;
  h.gpuDriver = "4.5 (Core Profile) Mesa 22.3.6";
  h.gpuVendor = "Mesa";
  h.gpuDevice = "llvmpipe (LLVM 15.0.6, 256 bits)";
  h.videoMemory = 18446744073709550592ull;  // the GL wrapper's "unknown"
  h.systemMemory = 25769803776ull;
  h.cpuCount = 15;
  h.chassis = "notebook";
  h.chassisIds = {10, 3};
  h.gpus = {{"i915 [8086:3E92]", 3}, {"?", -1}};
  return h;
}

TEST(HardwarePayloadTest, GoldenPayload) {
  EXPECT_EQ(toCompactJson(buildHardwarePayload(fixture())),
            R"j({"#GPUs":2,"Chassis":"notebook","ChassisIds":[10,3],"GPUs":[{"Avail":3,"Name":"i915 [8086:3E92]"},)j"
            R"j({"Avail":-1,"Name":"?"}],"GpuDevice":"llvmpipe (LLVM 15.0.6, 256 bits)",)j"
            R"j("GpuDriver":"4.5 (Core Profile) Mesa 22.3.6","GpuVRam":18446744073709550592,"GpuVendor":"Mesa",)j"
            R"j("SysCpus":15,"SysRam":25769803776})j");
}

TEST(HardwarePayloadTest, EmptyListsAreNull) {
  AnalyticsHardwareInfo h;
  EXPECT_EQ(toCompactJson(buildHardwarePayload(h)),
            R"j({"#GPUs":0,"Chassis":"?","ChassisIds":null,"GPUs":null,"GpuDevice":"","GpuDriver":"",)j"
            R"j("GpuVRam":0,"GpuVendor":"","SysCpus":0,"SysRam":0})j");
}

TEST(HardwarePayloadTest, FingerprintIsTheHashOfTheCompactText) {
  const auto h = fixture();
  std::uint64_t expected = 0;
  quillo::data::hashCombine(expected, std::string_view(toCompactJson(buildHardwarePayload(h))));
  EXPECT_EQ(hardwareFingerprint(h), expected);
  auto changed = h;
  changed.gpuDriver += " ";
  EXPECT_NE(hardwareFingerprint(changed), hardwareFingerprint(h));
}

}  // namespace
}  // namespace kalvo::analytics
