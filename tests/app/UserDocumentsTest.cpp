// The README against the program it describes.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

TEST(UserDocumentsTest, TheReadmeListsTheOptionsAsKalvoHelpPrintsThem) {
  const std::string readme =
      kalvo::test::ScratchFolder::read(std::filesystem::path(std::getenv("KALVO_TEST_DATA")) / "README.md");
  const auto section = readme.find("\n## The program's options\n");
  ASSERT_NE(section, std::string::npos);
  const auto open = readme.find("\n```\n", section);
  const auto close = readme.find("\n```\n", open + 5);
  ASSERT_NE(close, std::string::npos);
  const std::string shown = readme.substr(open + 5, close - open - 4);

  const std::string usage = usageText();
  const auto first = usage.find("  -port ");
  const auto last = usage.find("  -h, --help");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(shown, usage.substr(first, usage.find('\n', last) + 1 - first));
}

}  // namespace
}  // namespace pryden
