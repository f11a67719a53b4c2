/*
 * Covers what the manager does without a GL context: sorting names into kinds, reading image files
 * and keeping images in its cache. Each test starts with a temporary folder that holds one tiny
 * PNG, and names or loads are checked against it. Failures come back as null, false or zero, and
 * the tests capture the log to see which of them also warn. A load and the cache are separate
 * steps: an image is found by name only after addImage.
 */
#include "renderer/targets/ImageResourceManager.h"

#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/cg/Image.h"
#include "base/data/Folders.h"
#include "base/imageio/OpenImageLoader.h"
#include "detail/ImageFixtures.h"
#include "detail/TargetTestHelpers.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

namespace fs = std::filesystem;
using quillo::logging::Level;

class ImageResourceManagerTest : public testing::Test {
protected:
  // The folder must exist before the image is written. If the save fails, the fatal assertion in
  // SetUp keeps the test body from running on a missing file.
  void SetUp() override {
    fs::create_directories(m_folder / "sub");
    // Two rows: red on top, blue below, as the file stores them.
    const std::uint8_t pixels[] = {255, 0, 0, 0, 0, 255};
    ASSERT_TRUE(quillo::imageio::OpenImageLoader::saveImage((m_folder / "sub" / "tile.png").string(), pixels, 1, 2,
                                                            3, false, false, false));
  }
  // The data root is set through a free function and outlives the fixture. Left in place, it would
  // make later tests resolve relative names below this test's folder.
  void TearDown() override { quillo::data::setDataRoot(std::nullopt); }

  test::TempFolder m_folder;
};

TEST_F(ImageResourceManagerTest, NameKinds) {
  const std::string file = (m_folder / "sub" / "tile.png").string();
  const std::string folder = (m_folder / "sub").string();
  struct Case {
    const char* label;
    std::string name;
    bool isFile;
    bool isInternal;
    bool hasTime;
  };
  // A name counts as a file if it is a file URL or a path that exists. So a folder is one too,
  // though without a time, and a URL is one without any look at the disk. Bytes that are not valid
  // UTF-8 are dropped first: "tile\xff.png" becomes "tile.png" and is found. The dot matters in
  // the literal, since a hex digit right after \xff would be read as part of the escape.
  const Case cases[] = {
      {"empty", "", false, false, false},
      {"file URL, not looked up", "file:///nowhere/at/all.png", true, false, false},
      {"shader resource", "shader://scene/material/albedo", false, true, false},
      {"preset resource", "preset://checker", false, true, false},
      {"other scheme", "http://host/tile.png", false, false, false},
      {"existing file", file, true, false, true},
      {"folder", folder, true, false, false},
      {"missing file", (m_folder / "missing.png").string(), false, false, false},
      {"invalid UTF-8 dropped before the look-up", (m_folder / "sub" / "tile\xff.png").string(), true, false, true},
      {"invalid UTF-8 of a missing file", (m_folder / "gone\xc3.png").string(), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh capture for each row, so that a message is blamed on the right name. Not finding a
    // file is an ordinary answer and must not warn.
    kalvo::test::LogCapture capture;
    EXPECT_EQ(ImageResourceManager::isFile(c.name), c.isFile);
    EXPECT_EQ(ImageResourceManager::isInternalResource(c.name), c.isInternal);
    EXPECT_EQ(ImageResourceManager::getFileModificationTime(c.name) != 0, c.hasTime);
    EXPECT_TRUE(capture.messages().empty()) << capture.text();
  }
  // The time is the raw tick count of the file clock, not seconds. Zero is kept for "no time".
  EXPECT_EQ(ImageResourceManager::getFileModificationTime(file),
            static_cast<std::uint64_t>(fs::last_write_time(file).time_since_epoch().count()));
}

TEST_F(ImageResourceManagerTest, FileSystemErrorsAreLoggedAndAnswerFalse) {
  // A name longer than the system allows is neither "not found" nor a file.
  const std::string tooLong = (m_folder / std::string(300, 'a')).string();
  kalvo::test::LogCapture capture;
  EXPECT_FALSE(ImageResourceManager::isFile(tooLong));
  EXPECT_TRUE(capture.contains(Level::Warning, "Encountered filesystem IO error: ")) << capture.text();
  EXPECT_TRUE(capture.contains(Level::Warning, "while checking for existence of file: ")) << capture.text();
  // The time query turns the same error into 0 and does not throw.
  EXPECT_EQ(ImageResourceManager::getFileModificationTime(tooLong), 0u);
}

TEST_F(ImageResourceManagerTest, LoadsRelativeNamesBelowTheDataFolderBottomRowFirst) {
  quillo::data::setDataRoot(m_folder.path());
  ImageResourceManager manager;
  const auto image = manager.loadImage("sub/tile.png", false);
  ASSERT_NE(image, nullptr);
  const std::string absolute = (m_folder / "sub" / "tile.png").string();
  // The image is named by its absolute path, not by the relative name that was asked for. Cache
  // look-ups have to use that form.
  EXPECT_EQ(image->name, absolute);
  // The modification time serves as the version, so a file that is written again gets another
  // hash.
  EXPECT_EQ(image->modificationHash, ImageResourceManager::getFileModificationTime(absolute));
  ASSERT_EQ(image->width, 1);
  ASSERT_EQ(image->height, 2);
  ASSERT_EQ(image->channelCount, 3);
  // First row in memory is the file's bottom row (blue).
  EXPECT_EQ(image->data()[0], 0);
  EXPECT_EQ(image->data()[2], 255);
  // Byte 3 starts the second row, because a row is 1 pixel of 3 bytes without padding. Its 255 is
  // the red of the file's top row.
  EXPECT_EQ(image->data()[3], 255);
  // Loading does not fill the cache.
  EXPECT_EQ(manager.getImage(absolute), nullptr);
}

TEST_F(ImageResourceManagerTest, LoadFailures) {
  // Opening a FIFO for reading blocks until a writer comes, so a loader that opened it would hang
  // here instead of failing.
  ASSERT_EQ(mkfifo((m_folder / "pipe.png").c_str(), 0600), 0);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load.
  std::ofstream(m_folder / "broken.png") << "not an image";
  struct Case {
    const char* label;
    fs::path path;
    const char* message;
  };
  // A missing name is turned down before loading, with its own message. The other three exist and
  // pass that step, the folder included, and fail only in the load.
  const Case cases[] = {
      {"missing", m_folder / "missing.png", "Image name is not a filename or could not be located at: "},
      {"folder", m_folder / "sub", "Loading image failed! "},
      {"FIFO, never opened", m_folder / "pipe.png", "Loading image failed! "},
      {"undecodable", m_folder / "broken.png", "Loading image failed! "},
  };
  ImageResourceManager manager;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    kalvo::test::LogCapture capture;
    EXPECT_EQ(manager.loadImage(c.path, false), nullptr);
    EXPECT_TRUE(capture.contains(Level::Warning, std::string(c.message) + c.path.string())) << capture.text();
  }
}

TEST_F(ImageResourceManagerTest, HostPathsOpenOnlyFilesBelowTheTextureRoots) {
  test::TempFolder elsewhere;
  const std::uint8_t pixels[] = {1, 2, 3};
  ASSERT_TRUE(quillo::imageio::OpenImageLoader::saveImage((elsewhere / "other.png").string(), pixels, 1, 1, 3, false,
                                                          false, false));
  ImageResourceManager manager;
  // From here on only files below this one folder may be opened through loadHostImage.
  manager.getTextureRoots().setRoots({m_folder.path()});

  // The URL prefix is taken off, so the image carries the plain path as its name.
  const auto inside = manager.loadHostImage("file://" + (m_folder / "sub" / "tile.png").string(), false);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->name, (m_folder / "sub" / "tile.png").string());

  kalvo::test::LogCapture capture;
  EXPECT_EQ(manager.loadHostImage((elsewhere / "other.png").string(), false), nullptr);
  EXPECT_TRUE(capture.contains(Level::Warning, "outside the texture folders")) << capture.text();
  // As text this path begins with the allowed root, but "sub/../.." climbs to the root's parent
  // and then goes down into the other folder. Comparing prefixes without resolving the dots would
  // accept it.
  EXPECT_EQ(manager.loadHostImage((m_folder / "sub" / ".." / ".." / elsewhere.path().filename() / "other.png").string(),
                                  false),
            nullptr);

  // The same path loads once its folder is a root, so the refusal above came from the roots and
  // not from the file.
  manager.getTextureRoots().addRoot(elsewhere.path());
  EXPECT_NE(manager.loadHostImage((elsewhere / "other.png").string(), false), nullptr);
}

TEST_F(ImageResourceManagerTest, CacheOperationsGuardEmptyInput) {
  ImageResourceManager manager;
  EXPECT_FALSE(manager.addImage(nullptr));
  EXPECT_EQ(manager.getImage(""), nullptr);
  EXPECT_EQ(manager.getDecodedImage(""), nullptr);
  // A name with a scheme is simply a cache key here; no file stands behind it.
  const auto image = test::makeImage("shader://scene/a", 3);
  EXPECT_TRUE(manager.addImage(image));
  EXPECT_EQ(manager.getImage("shader://scene/a"), image);
  EXPECT_EQ(manager.getDecodedImage("shader://scene/a"), image);
  // The very same object comes back, so no copy is made for this image.
  EXPECT_EQ(ImageResourceManager::decodeImage(image), image);
  EXPECT_TRUE(manager.removeImage("shader://scene/a"));
  EXPECT_EQ(&ImageResourceManager::getInstance(), &ImageResourceManager::getInstance());
}

}  // namespace
}  // namespace pryden
