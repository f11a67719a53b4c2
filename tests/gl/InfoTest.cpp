/*
 * Covers the parts of the driver information that work on plain input: vendor detection from a
 * string, version parsing, and the choice of video memory source per vendor. None of them needs a
 * GL context, because the strings are passed in and the memory queries go through an interface
 * that a test double implements. Unreadable input gives a neutral result, such as Unknown, version
 * 0.0.0 or -1, and not an exception.
 */
#include "gl/Info.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

TEST(InfoTest, DetectsVendorFromWholeWords) {
  // The long AMD company name stays Unknown because it contains neither "AMD" nor "ATI" as a word.
  // Where two vendors are named, Nvidia wins over Intel.
  const struct {
    const char* text;
    GpuVendor vendor;
  } cases[] = {
      {"NVIDIA Corporation", GpuVendor::Nvidia},
      {"ATI Technologies Inc.", GpuVendor::Amd},
      {"AMD", GpuVendor::Amd},
      {"Advanced Micro Devices, Inc.", GpuVendor::Unknown},
      {"Intel", GpuVendor::Intel},
      // "Corporation" holds "ati": it must not make these AMD.
      {"Intel Corporation", GpuVendor::Intel},
      {"Microsoft Corporation", GpuVendor::Unknown},
      {"Intel Open Source Technology Center", GpuVendor::Intel},
      {"NVIDIA and Intel", GpuVendor::Nvidia},
      {"Mesa/X.org", GpuVendor::Unknown},
      {"", GpuVendor::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Info::detectVendor(c.text), c.vendor);
  }
}

TEST(InfoTest, ParsesGlVersion) {
  // The text has to begin with major.minor. "4 Core" has no dot and the ES string starts with a
  // word, so both give zeros. The revision stays 0 in these cases.
  const struct {
    const char* text;
    GlVersion version;
  } cases[] = {
      {"4.5 (Core Profile) Mesa 22.3.6", {4, 5, 0}},
      {"4.5.0 NVIDIA 535.54", {4, 5, 0}},
      {"4.6", {4, 6, 0}},
      {"", {0, 0, 0}},
      {"4 Core", {0, 0, 0}},
      {"OpenGL ES 3.2", {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Info::parseGlVersion(c.text), c.version);
  }
}

TEST(InfoTest, MalformedVersionGivesZeroWithWarning) {
  // These have the dot but a part that is no usable number: a letter before it, a letter after it,
  // and a major version too large for a 32-bit int.
  for (const char* text : {"x.5 driver", "4.y", "99999999999.1"}) {
    SCOPED_TRACE(text);
    kalvo::test::LogCapture capture;
    EXPECT_EQ(Info::parseGlVersion(text), GlVersion{});
    EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, "Could not read the GL version"));
  }
}

// Answers the memory queries from plain fields. Availability and value are set separately, so a
// case can offer a value while denying the extension that would supply it.
class FakeVideoMemory : public IVideoMemorySource {
public:
  FakeVideoMemory() = default;
  FakeVideoMemory(bool nvx, std::optional<std::int64_t> nvxValue, bool amd, std::optional<std::uint64_t> amdValue)
      : hasNvx(nvx), nvxKb(nvxValue), hasAmd(amd), amdMb(amdValue) {}

  bool hasNvx = false;
  std::optional<std::int64_t> nvxKb;
  bool hasAmd = false;
  std::optional<std::uint64_t> amdMb;
  // Mutable because the query it counts is const.
  mutable int amdCalls = 0;

  bool hasNvxMemoryInfo() const override { return hasNvx; }
  std::optional<std::int64_t> getNvxTotalAvailableKb() const override { return nvxKb; }
  bool hasAmdGpuAssociation() const override { return hasAmd; }
  std::optional<std::uint64_t> getAmdFirstGpuRamMb() const override {
    ++amdCalls;
    return amdMb;
  }
};

TEST(InfoTest, VideoMemoryByVendor) {
  // Nvidia figures are already in kB and pass through, while AMD figures are in MB: 4096 becomes
  // 4096 * 1024 = 4194304 kB. A value behind a missing extension is ignored, and Intel and Unknown
  // give -1 even when both sources could answer.
  const struct {
    const char* label;
    GpuVendor vendor;
    FakeVideoMemory source;
    std::int64_t kb;
  } cases[] = {
      {"nvidia", GpuVendor::Nvidia, {true, 8 * 1024 * 1024, false, {}}, 8 * 1024 * 1024},
      {"nvidia query error", GpuVendor::Nvidia, {true, std::nullopt, false, {}}, -1},
      {"nvidia without extension", GpuVendor::Nvidia, {false, 1024, false, {}}, -1},
      {"amd", GpuVendor::Amd, {false, {}, true, 4096}, 4096 * 1024},
      {"amd without gpu", GpuVendor::Amd, {false, {}, true, std::nullopt}, -1},
      {"amd without extension", GpuVendor::Amd, {false, {}, false, 4096}, -1},
      {"intel", GpuVendor::Intel, {true, 1024, true, 1}, -1},
      {"unknown", GpuVendor::Unknown, {true, 1024, true, 1}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Info::getVideoMemoryKb(c.vendor, c.source), c.kb);
  }
}

TEST(InfoTest, AmdPathNeverCallsAbsentEntryPoints) {
  FakeVideoMemory source;
  source.hasAmd = false;
  EXPECT_EQ(Info::getVideoMemoryKb(GpuVendor::Amd, source), -1);
  // The result is -1 with or without the query, as the source holds no value, so the call count is
  // what proves the guard. Calling an entry point the driver lacks would crash.
  EXPECT_EQ(source.amdCalls, 0);
}

}  // namespace
}  // namespace quillo::gl
