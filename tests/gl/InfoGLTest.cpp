/*
 * Checks the driver report against the context it is read from. Exact strings differ between
 * machines, so the tests assert lower bounds, or compare the assembled report with the single
 * getters it is built from. The report has two sections of variable length, supported shader
 * versions and extensions, and the position of what follows is computed from their sizes.
 */
#include "gl/Info.h"

#include <algorithm>

#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

using InfoGLTest = kalvo::test::GlTestContext;

bool hasLine(const std::vector<std::string>& lines, const std::string& prefix) {
  // rfind with position 0 can match at the start alone, which makes it a prefix test.
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST_F(InfoGLTest, ReadsTheDriver) {
  EXPECT_FALSE(Info::getVendorName().empty());
  EXPECT_FALSE(Info::getRenderer().empty());
  const GlVersion version = Info::getGlVersion();
  // Major and minor are folded into one number, so 4.5 becomes 45 and 4.6 becomes 46.
  EXPECT_GE(version.major * 10 + version.minor, 45);
  EXPECT_EQ(version.revision, 0);
  EXPECT_FALSE(Info::getSupportedShadingLanguageVersions().empty());
  EXPECT_GT(Info::getMaxTextureSize(), 0);
  EXPECT_GT(Info::getMaxTessellationLevel(), 0);
  int units[7] = {};
  Info::getTextureImageUnits(units[0], units[1], units[2], units[3], units[4], units[5], units[6]);
  for (int count : units) {
    EXPECT_GT(count, 0);
  }
}

TEST_F(InfoGLTest, ExtensionMatchIsExactAndCaseSensitive) {
  const auto extensions = Info::getExtensions();
  ASSERT_FALSE(extensions.empty());
  const std::string name = extensions.front();
  EXPECT_TRUE(Info::isExtensionSupported(name));
  // One character short: a search for the name as a substring of the extension list would wrongly
  // accept it.
  EXPECT_FALSE(Info::isExtensionSupported(name.substr(0, name.size() - 1)));
  std::string lower = name;
  // The unsigned char parameter matters, as std::tolower is undefined for negative char values.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_FALSE(Info::isExtensionSupported(lower));
  EXPECT_FALSE(Info::isExtensionSupported(""));
}

TEST_F(InfoGLTest, SoftwareRasteriserHasNoVideoMemoryFigure) {
  if (Info::getVendor() != GpuVendor::Unknown) {
    GTEST_SKIP() << "not running on a vendor-less driver: " << Info::getVendorName();
  }
  EXPECT_EQ(Info::getVideoMemoryKb(), -1);
  // The unknown marker -1 goes through the kB to byte conversion as well, so callers of the byte
  // getter must test for a negative value, not for -1.
  EXPECT_EQ(Info::getVideoMemoryBytes(), -1024);
  EXPECT_FALSE(hasLine(Info::getInfos(), "VRAM: "));
}

TEST_F(InfoGLTest, ReportLinesInOrder) {
  // The argument is in kB: 3145733 / 1024 gives 3072 MB and the 5 kB remainder is dropped.
  const auto lines = Info::getInfos(3 * 1024 * 1024 + 5);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Vendor: " + Info::getVendorName());
  EXPECT_EQ(lines[1], "Renderer: " + Info::getRenderer());
  EXPECT_EQ(lines[2], "VRAM: 3072 MB");
  EXPECT_EQ(lines[3], "Version: " + Info::getVersion());
  EXPECT_EQ(lines[4], "Shader Version: " + Info::getShadingLanguageVersion());
  EXPECT_EQ(lines[5], "Supported Shader Versions:");
  // Six fixed lines, 0 to 5, come before the list of shader versions.
  const std::size_t extensionsAt = 6 + Info::getSupportedShadingLanguageVersions().size();
  ASSERT_GT(lines.size(), extensionsAt);
  EXPECT_EQ(lines[extensionsAt], "Extensions:");
  const std::size_t limitsAt = extensionsAt + 1 + Info::getExtensions().size();
  // The tail has ten lines: two limits, the texture unit heading and seven unit counts.
  ASSERT_EQ(lines.size(), limitsAt + 10);
  EXPECT_EQ(lines[limitsAt], "Max-Tessellation: " + std::to_string(Info::getMaxTessellationLevel()));
  EXPECT_EQ(lines[limitsAt + 1], "Max-Texture-Size: " + std::to_string(Info::getMaxTextureSize()));
  EXPECT_EQ(lines[limitsAt + 2], "Texture-Units:");
  EXPECT_EQ(lines[limitsAt + 3].rfind("  Vertex: ", 0), 0u);
  EXPECT_EQ(lines[limitsAt + 9].rfind("  Total: ", 0), 0u);

  // Zero and negative sizes count as unknown and leave the line out.
  EXPECT_FALSE(hasLine(Info::getInfos(0), "VRAM: "));
  EXPECT_FALSE(hasLine(Info::getInfos(-1), "VRAM: "));
}

TEST_F(InfoGLTest, LogInfosWritesEveryLine) {
  // Capturing has to begin before the report is logged.
  kalvo::test::LogCapture capture;
  Info::logInfos();
  const auto lines = Info::getInfos();
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), lines.size());
  EXPECT_EQ(messages.front().level, quillo::logging::Level::Info);
  EXPECT_NE(messages.front().text.find(lines.front()), std::string::npos);
}

}  // namespace
}  // namespace quillo::gl
