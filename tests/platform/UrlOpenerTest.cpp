/*
 * Tests how a web address reaches the desktop's xdg-open, and which addresses are kept from it.
 * The fixture puts a small script of that name on PATH; the script writes its arguments to a file,
 * so the tests can see what was passed or that nothing was. Refusals are checked through the
 * return value and the log. The last test swaps in a recording opener and then returns to the
 * script.
 */
#include "platform/UrlOpener.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "detail/Probe.h"
#include "platform/fakes/RecordingUrlOpener.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace quillo::platform {
namespace {

using kalvo::test::ScratchFolder;

// A stand-in "xdg-open" first on a private PATH writes down the arguments it was given, one a line.
class UrlOpenerTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(m_scratch.path().empty());
    // The script writes to a temporary name and renames it at the end, so a test that sees the
    // .args file can read it at once.
    const auto opener = m_scratch.write(
        "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"; mv \"$0.tmp\" \"$0.args\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    if (const char* path = std::getenv("PATH")) {
      m_savedPath = path;
    }
    // The relative entry comes first to show that the search gets past it. The saved PATH stays at
    // the end because the script itself needs mv.
    setenv("PATH", ("relative/folder:" + m_scratch.path().string() + ":" + m_savedPath).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", m_savedPath.c_str(), 1); }

  std::filesystem::path arguments() const { return m_scratch.file("xdg-open.args"); }

  ScratchFolder m_scratch;
  std::string m_savedPath;
};

TEST_F(UrlOpenerTest, XdgOpenGetsTheAddressAsItsOneArgument) {
  // The address is full of characters that a shell acts on: &, $( ), ;, backticks and |.
  const std::string url = "http://127.0.0.1:61056/pryden/v1/debug/viewTrace/?trace=a%20b&x=$(touch%20injected);`id`|cat";
  ASSERT_TRUE(openUrl(url));
  // The script runs as a process of its own, so its output is waited for.
  ASSERT_TRUE(kalvo::test::waitForFile(arguments()));
  EXPECT_EQ(ScratchFolder::read(arguments()), url + "\n");
  EXPECT_FALSE(std::filesystem::exists("injected"));
}

TEST_F(UrlOpenerTest, OnlyWebAddressesAreHandedOver) {
  struct Case {
    const char* url;
    bool isOpenable;
  };
  // The scheme may be in capitals, but something must follow the slashes, and a space or line
  // break anywhere rules the address out.
  const Case cases[] = {
      {"https://downloads.kalvo-renderer.com/k.deb", true},
      {"HTTP://localhost:5000/", true},
      {"http://", false},
      {"", false},
      {"file:///etc/passwd", false},
      {"/home/user/script.sh", false},
      {"--help", false},
      {"javascript:alert(1)", false},
      {"http://host/a b", false},
      {"http://host/\nsecond line", false},
      {"ftp://host/file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(isOpenableUrl(c.url), c.isOpenable);
    if (!c.isOpenable) {
      kalvo::test::LogCapture log;
      EXPECT_FALSE(openUrl(c.url));
      EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "is not an http or https address")) << log.text();
    }
  }
  // The two valid addresses were only given to isOpenableUrl, so no row may have started the
  // script.
  EXPECT_FALSE(std::filesystem::exists(arguments()));
}

TEST_F(UrlOpenerTest, NoXdgOpenOnPathIsReported) {
  setenv("PATH", "relative/folder", 1);
  kalvo::test::LogCapture log;
  EXPECT_FALSE(openUrl("https://kalvo-renderer.com/"));
  EXPECT_TRUE(log.contains("no xdg-open on PATH")) << log.text();
  EXPECT_EQ(findOnPath("xdg-open"), std::filesystem::path());
}

TEST_F(UrlOpenerTest, RecordingOpenerTakesTheAddressesWhileItIsInstalled) {
  {
    RecordingUrlOpener recorder;
    EXPECT_TRUE(openUrl("https://one/"));
    recorder.setAnswer(false);
    // The recorder takes even a text that is no address and returns the answer it was set to.
    EXPECT_FALSE(openUrl("not an address"));
    EXPECT_EQ(recorder.addresses(), (std::vector<std::string>{"https://one/", "not an address"}));
  }
  EXPECT_FALSE(std::filesystem::exists(arguments()));
  ASSERT_TRUE(openUrl("https://two/"));
  ASSERT_TRUE(kalvo::test::waitForFile(arguments()));
  EXPECT_EQ(ScratchFolder::read(arguments()), "https://two/\n");
}

}  // namespace
}  // namespace quillo::platform
