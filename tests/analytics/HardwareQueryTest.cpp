#include "analytics/HardwareQuery.h"

#include <fstream>

#include <gtest/gtest.h>

#include "detail/AnalyticsTestFolder.h"
#include "support/LogCapture.h"

namespace kalvo::analytics {
namespace {

using quillo::logging::Level;

class HardwareQueryTest : public test::AnalyticsTestFolder {
protected:
  void write(const std::filesystem::path& relative, const std::string& text) {
    const auto path = m_root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
};

TEST_F(HardwareQueryTest, ChassisCodesMapToTheFirstCategoryHoldingThem) {
  const struct {
    std::uint32_t code;
    const char* category;
  } cases[] = {{3, "desktop"}, {16, "desktop"}, {10, "notebook"}, {32, "notebook"}, {17, "server"},
               {29, "server"}, {19, "special"}, {36, "special"}, {1, "unknown"}, {2, "unknown"},
               {0, "?"},       {37, "?"},       {40, "?"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(chassisCategory(c.code), c.category);
  }
}

TEST_F(HardwareQueryTest, ChassisTypeIsReadFromTheDmiFolder) {
  const struct {
    const char* name;
    std::optional<std::string> file;
    std::optional<std::string> error;
    const char* category;
    std::vector<std::uint32_t> ids;
  } cases[] = {
      {"notebook", "10\n", std::nullopt, "notebook", {10}},
      {"first code decides", "10 3\n", std::nullopt, "notebook", {10, 3}},
      {"code 0", "0\n", std::nullopt, "?", {0}},
      {"code 40", "40\n", std::nullopt, "?", {40}},
      {"empty file", "", "No chassis-type ids in query result.", "?", {}},
      {"not a number", "desk\n", "No chassis-type ids in query result.", "?", {}},
      {"no file", std::nullopt, "Query execution failed. Error code = 0x2", "?", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(m_root / "dmi");
    std::filesystem::create_directories(m_root / "dmi");
    if (c.file) {
      write("dmi/chassis_type", *c.file);
    }
    const auto result = queryChassisTypes(m_root / "dmi");
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.chassis.category, c.category);
    EXPECT_EQ(result.chassis.ids, c.ids);
  }
}

TEST_F(HardwareQueryTest, VideoControllersAreTheDrmCardsInNumberOrder) {
  write("drm/card1/device/uevent", "DRIVER=amdgpu\nPCI_ID=1002:73BF\nPCI_SLOT_NAME=0000:03:00.0\n");
  write("drm/card1/device/power/runtime_status", "suspended\n");
  write("drm/card0/device/uevent", "DRIVER=i915\nPCI_ID=8086:3E92\n");
  write("drm/card0/device/power/runtime_status", "active\n");
  write("drm/card2/device/power/runtime_status", "unsupported\n");  // no uevent
  write("drm/card0-HDMI-A-1/status", "connected\n");               // a connector, not a card
  write("drm/renderD128/dev", "226:128\n");
  write("drm/card3/dev", "226:3\n");  // no device: a virtual node
  const auto result = queryVideoControllers(m_root / "drm");
  EXPECT_EQ(result.error, std::nullopt);
  ASSERT_EQ(result.gpus.size(), 3u);
  EXPECT_EQ(result.gpus[0].caption, "i915 [8086:3E92]");
  EXPECT_EQ(result.gpus[0].availability, 3);
  EXPECT_EQ(result.gpus[1].caption, "amdgpu [1002:73BF]");
  EXPECT_EQ(result.gpus[1].availability, 15);
  EXPECT_EQ(result.gpus[2].caption, "?");
  EXPECT_EQ(result.gpus[2].availability, 2);
}

TEST_F(HardwareQueryTest, NoVideoControllerIsAnError) {
  std::filesystem::create_directories(m_root / "drm");
  EXPECT_EQ(queryVideoControllers(m_root / "drm").error, "unknown error (empty result)");
  const auto missing = queryVideoControllers(m_root / "none");
  EXPECT_EQ(missing.error, "Query execution failed. Error code = 0x2");
  EXPECT_TRUE(missing.gpus.empty());
}

TEST_F(HardwareQueryTest, SystemMemoryComesFromMemTotal) {
  write("meminfo", "MemFree:         1000 kB\nMemTotal:       24567890 kB\n");
  EXPECT_EQ(querySystemMemory(m_root / "meminfo"), 24567890ull * 1024);
  // Without the file the system's page count decides; any machine running this has some memory.
  EXPECT_GT(querySystemMemory(m_root / "none"), 0u);
}

TEST_F(HardwareQueryTest, CollectedHardwareKeepsTheGlSnapshotAndLogsFailedQueries) {
  kalvo::test::LogCapture capture;
  write("meminfo", "MemTotal:       1024 kB\n");
  HardwareSources sources{m_root / "no-dmi", m_root / "no-drm", m_root / "meminfo", 6};
  const GlDriverSnapshot gl{"4.5 (Core Profile) Mesa 22.3.6", "Mesa", "llvmpipe", 18446744073709550592ull};
  const auto hardware = collectHardwareInfo(gl, sources);
  EXPECT_EQ(hardware.gpuDriver, gl.version);
  EXPECT_EQ(hardware.gpuVendor, gl.vendor);
  EXPECT_EQ(hardware.gpuDevice, gl.renderer);
  EXPECT_EQ(hardware.videoMemory, 18446744073709550592ull);
  EXPECT_EQ(hardware.systemMemory, 1024u * 1024u);
  EXPECT_EQ(hardware.cpuCount, 6u);
  EXPECT_EQ(hardware.chassis, "?");
  EXPECT_TRUE(hardware.chassisIds.empty());
  EXPECT_TRUE(hardware.gpus.empty());
  EXPECT_TRUE(capture.contains(Level::Warning, "Hardware-Query error (chassis): Query execution failed. Error code = 0x2"));
  EXPECT_TRUE(capture.contains(Level::Warning, "Hardware-Query error (GPUs): Query execution failed. Error code = 0x2"));

  write("dmi/chassis_type", "9\n");
  write("drm/card0/device/uevent", "DRIVER=i915\n");
  const auto found = collectHardwareInfo(gl, {m_root / "dmi", m_root / "drm", m_root / "meminfo", 6});
  EXPECT_EQ(found.chassis, "notebook");
  EXPECT_EQ(found.chassisIds, std::vector<std::uint32_t>{9});
  ASSERT_EQ(found.gpus.size(), 1u);
  EXPECT_EQ(found.gpus[0].caption, "i915");
  EXPECT_EQ(found.gpus[0].availability, -1);
}

}  // namespace
}  // namespace kalvo::analytics
