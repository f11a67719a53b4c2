/*
 * Checks how requested volumetric grid settings become values that the hardware and memory can
 * take. A request stores groups and threads and marks the settings dirty. update() then limits
 * them against the given capabilities, writes the effective values and clears the mark. The grid
 * size per axis is the effective groups times the effective threads, so it is meaningful after an
 * update. Capabilities are filled in by hand, so no GL context is involved.
 */
#include "renderer/lights/VolumetricsDispatchSettings.h"

#include <gtest/gtest.h>

#include "settings/HardwareCapabilities.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

// The default group count is high enough that tests which leave it out are not limited by it.
HardwareCapabilities hardwareWith(std::int32_t invocations, std::array<std::uint32_t, 3> size,
                                  std::array<std::uint32_t, 3> count = {65535, 65535, 65535}) {
  HardwareCapabilities hardware;
  hardware.maxComputeWorkGroupInvocations = invocations;
  hardware.maxComputeWorkGroupSize = size;
  hardware.maxComputeWorkGroupCount = count;
  return hardware;
}

TEST(VolumetricsDispatchSettingsTest, ConstructionValuesGiveTheDefaultGridAfterUpdate) {
  VolumetricsDispatchSettings settings;
  EXPECT_TRUE(settings.dirty);
  EXPECT_EQ(settings.threadsPerDimension, 1u);
  EXPECT_EQ(settings.getGridSize(), (std::array<std::uint32_t, 3>{1, 1, 1}));
  settings.update(hardwareWith(1024, {1024, 1024, 64}));
  EXPECT_FALSE(settings.dirty);
  // The default request is 16, 16 and 32 groups with 8 threads: 16 * 8 = 128 and 32 * 8 = 256.
  // Before the update the effective values are 1, whatever was requested.
  EXPECT_EQ(settings.getGridSize(), (std::array<std::uint32_t, 3>{128, 128, 256}));
}

TEST(VolumetricsDispatchSettingsTest, ThreadLimitIsTheCubeRootOfTheInvocationsAndTheGroupSize) {
  struct Case {
    const char* name;
    std::int32_t invocations;
    std::array<std::uint32_t, 3> size;
    std::uint32_t limit;
  };
  // The limit is the largest n whose cube fits the invocations, capped by the group size. For 1024
  // it is 10, as 10^3 = 1000 fits and 11^3 = 1331 does not. The perfect cubes 512 and 1000 guard
  // against a floating-point root just below 8 or 10 being truncated to 7 or 9. A z size of 4 wins
  // over 10, and zero invocations still give 1.
  const Case cases[] = {{"1024 invocations", 1024, {1024, 1024, 64}, 10},
                        {"512 invocations (a perfect cube)", 512, {1024, 1024, 64}, 8},
                        {"1000 invocations", 1000, {1024, 1024, 64}, 10},
                        {"z size 4", 1024, {1024, 1024, 4}, 4},
                        {"no invocations reported", 0, {1024, 1024, 64}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VolumetricsDispatchSettings::threadLimit(hardwareWith(c.invocations, c.size)), c.limit);
  }
}

TEST(VolumetricsDispatchSettingsTest, ThreadsAboveTheLimitAreLoweredWithTheWarning) {
  kalvo::test::LogCapture log;
  VolumetricsDispatchSettings settings;
  settings.requestedThreadsPerDimension = 12;
  settings.update(hardwareWith(1024, {1024, 1024, 64}));
  EXPECT_EQ(settings.threadsPerDimension, 10u);
  // The cluster size uses the lowered threads: 16 groups * 10 = 160, not 16 * 12 = 192.
  EXPECT_EQ(settings.getClusterSize(0), 160u);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                           "Participating Media Threads Per Dimension 12:12:12:exceeds hardware limits 10:10:10"))
      << log.text();
}

TEST(VolumetricsDispatchSettingsTest, GroupsBeyondTheHardwareCountAreLoweredWithTheWarning) {
  kalvo::test::LogCapture log;
  VolumetricsDispatchSettings settings;
  settings.requestedGroups = {16, 70000, 32};
  // The count is tight on y alone, so 70000 drops to 40 while x and z keep their request. The
  // warning still lists the three axes.
  settings.update(hardwareWith(1024, {1024, 1024, 64}, {65535, 40, 65535}));
  EXPECT_EQ(settings.dispatchGroups, (std::array<std::uint32_t, 3>{16, 40, 32}));
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                           "Participating Media Dispatch Groups 16:70000:32 exceed hardware limits 65535:40:65535"))
      << log.text();
}

// Values from render settings and light records are not trusted: an empty grid or one of
// gigabytes is never created.
TEST(VolumetricsDispatchSettingsTest, OutsideValuesAreClampedToASaneGrid) {
  struct Case {
    const char* name;
    std::array<std::uint32_t, 3> groups;
    std::uint32_t threads;
    std::array<std::uint32_t, 3> expectedGroups;
    std::uint32_t expectedThreads;
  };
  // A zero is raised to 1 on its own axis, so {4, 0, 4} keeps its fours. The 60000 groups are
  // below the hardware count of 65535, so it is the cell limit that lowers them: 32 * 8 = 256 per
  // axis, or 16777216 cells. The last case has 256 * 256 * 128 = 8388608 cells and passes
  // unchanged.
  const Case cases[] = {
      {"zero groups and threads", {0, 0, 0}, 0, {1, 1, 1}, 1},
      {"one axis zero", {4, 0, 4}, 2, {4, 1, 4}, 2},
      {"huge groups", {60000, 60000, 60000}, 8, {32, 32, 32}, 8},
      {"big but allowed", {32, 32, 16}, 8, {32, 32, 16}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture log;
    VolumetricsDispatchSettings settings;
    settings.requestedGroups = c.groups;
    settings.requestedThreadsPerDimension = c.threads;
    settings.update(hardwareWith(1024, {1024, 1024, 64}));
    EXPECT_EQ(settings.dispatchGroups, c.expectedGroups);
    EXPECT_EQ(settings.threadsPerDimension, c.expectedThreads);
    const std::array<std::uint32_t, 3> grid = settings.getGridSize();
    // The first factor is widened to 64 bits so that the whole product is computed that way. In 32
    // bits a huge grid could wrap around to a small number and pass.
    EXPECT_LE(std::uint64_t{grid[0]} * grid[1] * grid[2], VolumetricsDispatchSettings::kMaxCells);
  }
}

TEST(VolumetricsDispatchSettingsTest, AnInvalidAxisGivesZeroWithAWarning) {
  kalvo::test::LogCapture log;
  VolumetricsDispatchSettings settings;
  // Axes run from 0 to 2, so 3 is the first invalid one. It yields 0 and a warning instead of
  // reading past the array.
  EXPECT_EQ(settings.getClusterSize(3), 0u);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Invalid dimension for cluster size: 3")) << log.text();
}

TEST(VolumetricsDispatchSettingsTest, RequestMarksDirtyOnlyOnAChange) {
  VolumetricsDispatchSettings settings;
  // New settings are dirty already, so the update is needed before a change in the mark can be
  // seen.
  settings.update(hardwareWith(1024, {1024, 1024, 64}));
  // These are the default values, so nothing changes and no rebuild is asked for. Raising one axis
  // from 32 to 64 below is enough to set the mark.
  EXPECT_FALSE(settings.request({16, 16, 32}, 8));
  EXPECT_FALSE(settings.dirty);
  EXPECT_TRUE(settings.request({16, 16, 64}, 8));
  EXPECT_TRUE(settings.dirty);
}

}  // namespace
}  // namespace pryden
