// The README's worked REST example and its scene-folder instructions, run against the real
// program: what a user types is what the tests run.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/SceneCommands.h"
#include "detail/PngImage.h"
#include "support/KalvoProgram.h"

namespace {

using namespace std::chrono_literals;
using kalvo::test::KalvoProgramTest;
using kalvo::test::ScratchFolder;

constexpr const char* splashId = "6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7";
// The fixture renders the scene shown at start at this size.
constexpr int kWidth = 160;
constexpr int kHeight = 90;

std::filesystem::path sourceTree() { return std::filesystem::path(std::getenv("KALVO_TEST_DATA")); }

// The first fenced block (of the language) after the heading line, without its fences.
std::optional<std::string> blockUnder(const std::string& text, const std::string& heading,
                                      const std::string& language) {
  const auto at = text.find("\n" + heading + "\n");
  if (at == std::string::npos) {
    return std::nullopt;
  }
  const std::string fence = "\n```" + language + "\n";
  const auto open = text.find(fence, at);
  const auto close = open == std::string::npos ? open : text.find("\n```\n", open + fence.size());
  if (close == std::string::npos) {
    return std::nullopt;
  }
  return text.substr(open + fence.size(), close - open - fence.size() + 1);
}

std::string withPort(std::string script, int port) {
  const std::string documented = "localhost:61056";
  for (auto at = script.find(documented); at != std::string::npos; at = script.find(documented, at)) {
    script.replace(at, documented.size(), "localhost:" + std::to_string(port));
  }
  return script;
}

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

Rgb pixelAt(const quillo::cg::Image& image, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * image.channelCount;
  return {image.data()[at], image.data()[at + 1], image.data()[at + 2]};
}

bool isRed(const Rgb& c) { return c.r > 100 && c.r > 2 * c.g && c.r > 2 * c.b; }

class UserDocumentsGLTest : public KalvoProgramTest {
protected:
  // Runs a block of the README in a folder of its own with the interpreter; its output is kept
  // beside it for the failure message.
  int runBlock(const std::string& name, const std::string& interpreter, const std::string& script,
               std::string& output) {
    const auto folder = scratch.path() / name;
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder / "snapshot.png");
    std::ofstream(folder / "example") << script;
    const std::string command = "cd '" + folder.string() + "' && " + interpreter + " example > output.txt 2>&1";
    const int status = std::system(command.c_str());
    output = ScratchFolder::read(folder / "output.txt");
    return status;
  }

  // The snapshot the example wrote: the example scene at the scene's render size, the red
  // triangle in the middle and the scene around it.
  void expectTheDescribedPicture(const std::string& name) {
    const std::string bytes = ScratchFolder::read(scratch.path() / name / "snapshot.png");
    const auto image = kalvo::test::decodePng(bytes);
    ASSERT_TRUE(image) << name << " wrote no PNG";
    ASSERT_EQ(image->width, kWidth);
    ASSERT_EQ(image->height, kHeight);
    ASSERT_GE(image->channelCount, 3);
    const Rgb centre = pixelAt(*image, kWidth / 2, kHeight / 2);
    EXPECT_TRUE(isRed(centre)) << "centre " << centre.r << " " << centre.g << " " << centre.b;
    const Rgb corner = pixelAt(*image, 2, 2);
    EXPECT_FALSE(isRed(corner)) << "the triangle covers only the middle: " << corner.r << " " << corner.g << " "
                                << corner.b;
  }
};

TEST_F(UserDocumentsGLTest, TheReadmeRestExampleRunsAgainstTheProgramAndFetchesThePictureItDescribes) {
  const std::string readme = ScratchFolder::read(sourceTree() / "README.md");
  const auto curl = blockUnder(readme, "### With curl", "bash");
  const auto python = blockUnder(readme, "### With Python (standard library only)", "python");
  ASSERT_TRUE(curl.has_value() && python.has_value()) << "the README's worked example moved";
  ASSERT_NE(curl->find("localhost:61056"), std::string::npos);

  const int port = kalvo::test::unusedLoopbackPort();
  auto program = start("readme", port, lockName());
  ASSERT_EQ(kalvo::test::waitForHttp(port, "/pryden/v1/status/ping", 60s).status, 200) << program->output();

  std::string output;
  ASSERT_EQ(runBlock("curl", "bash -e -o pipefail", withPort(*curl, port), output), 0) << output
                                                                                        << program->output();
  EXPECT_NE(output.find("\"ApplicationInfo\""), std::string::npos) << "the ping answers: " << output;
  EXPECT_NE(output.find(splashId), std::string::npos) << "the scene list names the example scene: " << output;
  expectTheDescribedPicture("curl");

  ASSERT_EQ(runBlock("python", "python3", withPort(*python, port), output), 0) << output << program->output();
  EXPECT_NE(output.find(std::string(splashId) + " eevee_anchor"), std::string::npos) << output;
  expectTheDescribedPicture("python");

  (void)kalvo::test::httpGet(port, "/pryden/v1/status/closeRenderer", 5s);
  EXPECT_EQ(program->waitForExit(60s), std::optional<int>(0)) << program->output();
}

TEST_F(UserDocumentsGLTest, TheReadmesScenePathShowsTheExampleFolderThroughTheProgram) {
  // "./run.sh -scene docs/examples/quad" starts at the repository's folder.
  const int port = kalvo::test::unusedLoopbackPort();
  auto program = start("quad", port, lockName(), {},
                       {"-scene", (sourceTree() / "docs/examples/quad").string()});
  ASSERT_EQ(kalvo::test::waitForHttp(port, "/pryden/v1/status/ping", 60s).status, 200) << program->output();
  const std::string scene = std::string("/pryden/v1/scenes/") + pryden::commandLineSceneUuid;
  const auto snapshot = kalvo::test::httpGet(port, scene + "/renderSnapshot?target=1&targetId=0", 120s);
  ASSERT_EQ(snapshot.status, 200) << program->output();
  const auto image = kalvo::test::decodePng(snapshot.body);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, kWidth);
  EXPECT_EQ(image->height, kHeight);
  // The orange floor lit by the sun fills the middle; the blue-grey background the top.
  const Rgb floor = pixelAt(*image, kWidth / 2, kHeight * 3 / 5);
  const Rgb sky = pixelAt(*image, kWidth / 2, 2);
  EXPECT_GT(floor.r, floor.b + 60) << floor.r << " " << floor.g << " " << floor.b;
  EXPECT_GT(sky.b, sky.r) << sky.r << " " << sky.g << " " << sky.b;
  (void)kalvo::test::httpGet(port, "/pryden/v1/status/closeRenderer", 5s);
  EXPECT_EQ(program->waitForExit(60s), std::optional<int>(0)) << program->output();
}

}  // namespace
