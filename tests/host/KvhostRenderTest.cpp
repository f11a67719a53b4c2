// kvhost --render, run as a child process with the test module's video posts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/scenario/detail/ImageLibraryReader.h"
#include "module/TestModuleIds.h"
#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

namespace kvhost {
namespace {

// Each test owns a scratch folder, and the three helpers work in sequence: document() writes the
// input, run() starts the child process, and read() loads an image the child left behind. The
// tests judge the program by its exit code, its two output streams and its files.
class KvhostRenderTest : public ::testing::Test {
protected:
  kalvo::test::ScratchFolder scratch;

  // The test module goes in front of the caller's arguments, because the video post types the
  // documents name come from that module.
  kalvo::test::ChildResult run(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"--plugin", KVHOST_TEST_MODULE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return kalvo::test::runChild(KVHOST_PROGRAM, all, scratch.path());
  }
  // A document whose active render data has `entries` (container entries) and the video post.
  std::string document(const std::string& entries, Int32 videoPost = test::kModuleGradientPost) {
    // The entries are pasted into the JSON as raw text, so they must be objects separated by
    // commas. An empty string gives an empty container. Every call uses the same file name, so a
    // document has to be used before the next call.
    return scratch
        .write("render.json",
               R"({"format": "kvhost-document", "version": 1, "document": {"name": "Render", "renderData": [
                   {"ref": "Final", "container": {"entries": [)" + entries +
                   R"(]}, "videoPosts": [{"type": )" + std::to_string(videoPost) +
                   R"(}]}], "active": {"renderData": "Final"}}})")
        .string();
  }
  // A failed read is recorded with the path, but the image is returned all the same. Callers
  // therefore assert its size or channels before they index the pixels.
  static ImageFilePixels read(const std::filesystem::path& path) {
    ImageFilePixels image;
    EXPECT_EQ(detail::ImageLibraryReader().read(path.string(), image), kImageResultOk) << path;
    return image;
  }
};

// Width 4 and height 3, as a bare list without brackets so that a case can append more entries
// after a comma.
constexpr const char* kFourByThree =
    R"({"id": 5008, "type": "int32", "value": 4}, {"id": 5009, "type": "int32", "value": 3})";

TEST_F(KvhostRenderTest, TheGradientsTopRowComesFirstAndTheDepthBufferIsWrittenBesideIt) {
  const std::string out = scratch.file("frame.png").string();
  const auto result = run({"--document", document(kFourByThree), "--render", out});
  ASSERT_TRUE(result.exited);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "render result 0 OK\n");

  const ImageFilePixels image = read(out);
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 3);
  ASSERT_EQ(image.channels, 4);
  EXPECT_EQ(image.bitsPerChannel, 8);
  // Red runs down the rows (0, 127, 255), green across (0, 85, 170, 255): the 8-bit values unchanged.
  for (Int32 y = 0; y < 3; ++y) {
    for (Int32 x = 0; x < 4; ++x) {
      // Rows lie one after the other with four bytes a pixel: x 3, y 2 starts at (2 * 4 + 3) * 4 =
      // 44, the last pixel of 48 bytes.
      const UChar* p = &image.pixels[(y * 4 + x) * 4];
      // Integer division cuts the middle row's 127.5 to 127, which is the value expected in the
      // file.
      EXPECT_EQ(p[0], 255 * y / 2) << x << "," << y;
      EXPECT_EQ(p[1], 255 * x / 3) << x << "," << y;
      EXPECT_EQ(p[2], 0);
      EXPECT_EQ(p[3], 255);
    }
  }
  // The depth buffer (type 100, id 0) holds the row number: 0 in the top row, clamped to 1 below.
  const ImageFilePixels depth = read(scratch.file("frame.100-0.png"));
  ASSERT_EQ(depth.channels, 1);
  EXPECT_EQ(depth.bitsPerChannel, 16);
  // Twelve pixels of two bytes make 24 bytes. The size is asserted before the bytes are read as
  // 16-bit words.
  ASSERT_EQ(depth.pixels.size(), 4u * 3u * 2u);
  const auto* words = reinterpret_cast<const std::uint16_t*>(depth.pixels.data());
  EXPECT_EQ(words[0], 0);
  // A row is four words long, so word 4 is the first pixel of the second row. Its depth of 1
  // becomes the largest 16-bit value.
  EXPECT_EQ(words[4], 65535);
}

// Both ends of the range are rendered, so 3:4 gives two frames. The four-digit number stands
// before the extension, and before the depth buffer's own suffix.
TEST_F(KvhostRenderTest, SeveralFramesCarryTheirNumberAndAnExrKeepsTheFloats) {
  const std::string out = scratch.file("seq.exr").string();
  const auto result = run({"--document", document(kFourByThree), "--render", out, "--frames", "3:4"});
  ASSERT_TRUE(result.exited);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* name : {"seq.0003.exr", "seq.0004.exr", "seq.0003.100-0.exr", "seq.0004.100-0.exr"}) {
    EXPECT_TRUE(std::filesystem::exists(scratch.file(name))) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  const ImageFilePixels depth = read(scratch.file("seq.0004.100-0.exr"));
  ASSERT_TRUE(depth.isFloat);
  ASSERT_EQ(depth.pixels.size(), 4u * 3u * 4u);
  const auto* values = reinterpret_cast<const float*>(depth.pixels.data());
  // Index 8 starts the third row.
  EXPECT_FLOAT_EQ(values[2 * 4], 2.0f);  // the last row's number, unclamped
}

// Two numbers are kept apart here: the render result 2, which is printed, and the process's exit
// code 8.
TEST_F(KvhostRenderTest, AFailingVideoPostEndsTheRunWithItsResultAndWritesNothing) {
  const std::string out = scratch.file("failed.png").string();
  const auto result = run({"--document", document(kFourByThree, test::kModuleFailingPost), "--render", out});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 8);
  EXPECT_EQ(result.out, "render result 2 ASSETMISSING\n");
  EXPECT_NE(result.err.find("ended with result 2 (ASSETMISSING)"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(KvhostRenderTest, BadInputEndsTheRunWithAClearMessage) {
  // The message is a fragment to be found in the error output. The entries are a std::string
  // because one case joins two pieces.
  struct Case {
    const char* name;
    std::string entries;
    std::vector<std::string> options;
    int exitCode;
    const char* message;
  };
  const std::string good = scratch.file("out.png").string();
  // The exit codes fall into three groups: 1 for options that are refused, 8 for a render data
  // that cannot start, and 9 for an image that cannot be written.
  const Case cases[] = {
      {"a render data without a resolution", "", {"--render", good}, 8, "cannot start: "},
      {"a render data of no height", R"({"id": 5008, "type": "int32", "value": 4})", {"--render", good}, 8,
       "cannot start: "},
      {"a frame range given backwards", kFourByThree, {"--render", good, "--frames", "5:2"}, 1,
       "--frames 5:2: the last frame lies before the first"},
      {"a frame range of the render data ending before its start",
       std::string(kFourByThree) + R"(, {"id": 5016, "type": "int32", "value": 2},
           {"id": 5017, "type": "time", "value": {"numerator": 5.0, "denominator": 1.0}},
           {"id": 5018, "type": "time", "value": {"numerator": 2.0, "denominator": 1.0}})",
       {"--render", good}, 8, "cannot start: "},
      {"a malformed frame range", kFourByThree, {"--render", good, "--frames", "2-5"}, 1, "--frames takes <first>:<last>"},
      {"an image type that cannot be written", kFourByThree, {"--render", scratch.file("out.bmp").string()}, 1,
       "--render takes a .png or .exr file"},
      {"a folder that does not exist", kFourByThree, {"--render", scratch.file("none/out.png").string()}, 9,
       "cannot be written"},
      {"frames without a render", kFourByThree, {"--frames", "1:2"}, 1, "--frames needs --render"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments{"--document", document(c.entries)};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const auto result = run(arguments);
    // A child ended by a signal stops the whole table here, while a wrong code or message lets the
    // later cases run.
    ASSERT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_NE(result.err.find(std::string("kvhost: ")), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(good));
  }
}

}  // namespace
}  // namespace kvhost
