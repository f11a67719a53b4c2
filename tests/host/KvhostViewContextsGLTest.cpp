// The kvhost program giving a document's views their OpenGL contexts (--view-contexts) and drawing
// the active view (--viewport).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/scenario/detail/ImageLibraryReader.h"
#include "module/TestModuleIds.h"
#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

namespace kvhost {
namespace {

// Unlike a fixture that always loads the test module, run() passes the arguments as they are, so a
// test names the plug-in itself when it needs one.
class KvhostProgramGLTest : public ::testing::Test {
protected:
  kalvo::test::ScratchFolder scratch;

  kalvo::test::ChildResult run(const std::vector<std::string>& arguments) {
    return kalvo::test::runChild(KVHOST_PROGRAM, arguments, scratch.path());
  }
  // The two views have different frame sizes, so an image of 64 by 32 can only be the active
  // view's. The context order puts the render view first.
  std::string document() {
    return scratch
        .write("views.json", R"({"format": "kvhost-document", "version": 1, "document": {"name": "Views",
            "views": {"active": {"frame": [64, 32]}, "render": {"frame": [4, 4, 36, 20]},
                      "contextOrder": ["render", "active"]}}})")
        .string();
  }
};

TEST_F(KvhostProgramGLTest, TheViewsGetContextsWithAndWithoutSharing) {
  const std::string file = document();
  for (const char* apiVersion : {"21200", "24000"}) {
    SCOPED_TRACE(apiVersion);
    const auto result = run({"--plugin", KVHOST_TEST_MODULE, "--document", file, "--interface-version", apiVersion,
                             "--view-contexts", "--capture", scratch.file("capture.json").string()});
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The error output must be empty, so even a warning with exit code 0 fails the test.
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(KvhostProgramGLTest, TheViewportImageIsWhatTheTestModulesHookClearedTheActiveViewTo) {
  const std::string file = document();
  // With the contexts made up front, and made by --viewport itself.
  for (const bool viewContexts : {true, false}) {
    SCOPED_TRACE(viewContexts);
    const std::string out = scratch.file("view.png").string();
    std::vector<std::string> arguments{"--plugin", KVHOST_TEST_MODULE, "--document", file, "--viewport", out};
    if (viewContexts) {
      arguments.push_back("--view-contexts");
    }
    const auto result = run(arguments);
    ASSERT_TRUE(result.exited);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ImageFilePixels image;
    ASSERT_EQ(detail::ImageLibraryReader().read(out, image), kImageResultOk);
    ASSERT_EQ(image.width, 64);  // the active view's frame
    ASSERT_EQ(image.height, 32);
    ASSERT_EQ(image.channels, 4);
    // Each step is one pixel of four bytes, and every pixel is checked, not a sample.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
      for (int c = 0; c < 4; ++c) {
        // A difference of 1 is allowed for rounding to 8 bits. The assertion stops at the first
        // wrong value, as a bad image could otherwise report 64 * 32 * 4 = 8192 of them.
        ASSERT_NEAR(image.pixels[i + c], test::kModuleClearColor[c], 1) << "pixel " << i / 4 << " channel " << c;
      }
    }
  }
}

TEST_F(KvhostProgramGLTest, ViewsWithoutADisplayEndTheRunNamingTheCause) {
  const std::string file = document();
  const char* display = std::getenv("DISPLAY");
  // The value is copied because setenv may invalidate the pointer from getenv. Afterwards that
  // pointer only tells whether the variable was set.
  const std::string previous = display != nullptr ? display : "";
  ASSERT_EQ(setenv("DISPLAY", ":9876", 1), 0);  // no X server there
  const auto result = run({"--document", file, "--view-contexts"});
  // The environment belongs to the whole test process, so it is restored before any assertion on
  // the result can leave the function.
  if (display != nullptr) {
    setenv("DISPLAY", previous.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_NE(result.err.find("kvhost: the OpenGL contexts of the views of " + file + " cannot be made"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace kvhost
