/*
 * Builds small trees of device files in a scratch folder and checks what two readers make of them:
 * one sums the cards' memory use, the other lists the cards with their drivers. Both readers take
 * the root folder as an argument, which lets each test lay out cards of its own. The two suites
 * are aliases of one fixture, so they share its file writer but are reported under separate names.
 */
#include "platform/GpuMemoryCounterSource.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/DisplayAdapters.h"
#include "support/ScratchFolder.h"

namespace quillo::platform {
namespace {

// A stand-in for /sys/class/drm with the cards a test describes.
class DrmFolder : public testing::Test {
protected:
  void write(const std::string& relative, const std::string& contents) {
    const auto file = m_root / relative;
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream is closed at the end of this statement, so the contents are written out
    // before a reader opens the file.
    std::ofstream(file) << contents;
  }

  kalvo::test::ScratchFolder m_scratch;
  const std::filesystem::path& m_root = m_scratch.path();
};

using DrmGpuMemoryCounterSourceTest = DrmFolder;
using DisplayAdaptersTest = DrmFolder;

TEST_F(DrmGpuMemoryCounterSourceTest, NoCardsOrNoMemoryFilesMeanUnknown) {
  EXPECT_TRUE(DrmGpuMemoryCounterSource(m_root / "absent").sample().empty());
  // An empty vector stands for "unknown", which differs from a measured use of 0.
  EXPECT_TRUE(DrmGpuMemoryCounterSource(m_root).sample().empty());
  write("card0/device/vendor", "0x8086\n");  // a driver that publishes no memory use
  write("card0-HDMI-A-1/status", "connected\n");
  EXPECT_TRUE(DrmGpuMemoryCounterSource(m_root).sample().empty());
}

TEST_F(DrmGpuMemoryCounterSourceTest, MemoryUseIsSummedOverTheCards) {
  write("card0/device/mem_info_vram_used", "1073741824\n");
  write("card0/device/mem_info_gtt_used", "1048576\n");
  write("card1/device/mem_info_vram_used", "512\n");  // no GTT file: counts 0
  write("card1-DP-1/device/mem_info_vram_used", "999999\n");  // a connector, not a card
  write("card2/device/mem_info_vram_used", "garbage\n");
  // Video memory comes first: 1073741824 + 512 = 1073742336, with nothing from the connector or
  // from card2's unreadable number. GTT memory follows, 1048576 from card0 alone.
  EXPECT_EQ(DrmGpuMemoryCounterSource(m_root).sample(), (std::vector<double>{1073742336.0, 1048576.0}));
}

TEST_F(DisplayAdaptersTest, AdaptersNameTheirDriverAndIds) {
  write("card0/device/vendor", "0x1002\n");
  write("card0/device/device", "0x73bf\n");
  write("card0/device/boot_vga", "1\n");
  write("card1/device/vendor", "0x10de\n");
  write("card1/device/device", "0x2204\n");
  write("card1/device/boot_vga", "0\n");
  std::filesystem::create_directories(m_root / "drivers" / "amdgpu");
  // The driver's name is taken from the link's target, hence "amdgpu" for card0; card1 has no such
  // link and is listed with an unknown driver.
  std::filesystem::create_directory_symlink(m_root / "drivers" / "amdgpu", m_root / "card0/device/driver");
  const auto adapters = displayAdapters(m_root);
  ASSERT_EQ(adapters.size(), 2u);
  // The ids lose their 0x and the line break: "0x1002\n" and "0x73bf\n" give [1002:73bf].
  EXPECT_EQ(adapters[0].description, "amdgpu [1002:73bf]");
  EXPECT_TRUE(adapters[0].isPrimary);
  EXPECT_EQ(adapters[1].description, "unknown driver [10de:2204]");
  EXPECT_FALSE(adapters[1].isPrimary);
  EXPECT_TRUE(displayAdapters(m_root / "absent").empty());
}

}  // namespace
}  // namespace quillo::platform
