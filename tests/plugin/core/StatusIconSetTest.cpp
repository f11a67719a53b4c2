/*
 * Checks the shared set of status icons, which loads images from the plug-in's resource folder and
 * keeps them. An icon is loaded on first request or by a preload, and later requests return the
 * same bitmap. A failed load is logged but not remembered, so the next request tries again. After
 * a release each request gives null.
 */
#include "plugin/core/StatusIconSet.h"

#include <gtest/gtest.h>

#include "detail/ImageFiles.h"
#include "host/draw/BaseBitmap.h"
#include "host/scenario/HostScenario.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

using quillo::logging::Level;

// The plug-in folder is a scratch folder whose "res" holds what each test puts there.
class StatusIconSetTest : public ::testing::Test {
protected:
  void SetUp() override {
    host.setPluginFolder(kvhost::Filename(plugin.path().string().c_str()));
    // The release in TearDown leaves a set that returns null even for files that exist, so it has
    // to be rebuilt for each test.
    StatusIconSet::rebuild();
  }
  void TearDown() override { StatusIconSet::release(); }

  std::filesystem::path resource(const std::string& name) const { return plugin.path() / "res" / name; }

  kalvo::test::ScratchFolder plugin;
  kvhost::HostScenario host;
};

TEST_F(StatusIconSetTest, IconsLoadFromTheResourceFolderAndAreGoneAfterRelease) {
  for (const char* name : StatusIconSet::kFileNames) {
    test::writePng(resource(name), 4, 4);
  }
  StatusIconSet::preload();
  for (kvhost::Int32 index = 0; index < StatusIconSet::kCount; ++index) {
    SCOPED_TRACE(index);
    const kvhost::BaseBitmap* icon = StatusIconSet::get(index);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 4);
    EXPECT_EQ(icon->sourceFile().GetString().utf8(), resource(StatusIconSet::kFileNames[index]).string());
    EXPECT_EQ(StatusIconSet::get(index), icon);  // kept, not loaded again
  }
  // Index 5 is the first one past the end; out-of-range requests give null.
  for (kvhost::Int32 index : {-1, 5, 7}) {
    EXPECT_EQ(StatusIconSet::get(index), nullptr);
  }
  StatusIconSet::release();
  // The files are still on disk, so null here comes from the release and not from a failed load.
  for (kvhost::Int32 index = -1; index <= StatusIconSet::kCount; ++index) {
    EXPECT_EQ(StatusIconSet::get(index), nullptr);
  }
}

TEST_F(StatusIconSetTest, AMissingFileIsReportedAndLoadsOnceItIsThere) {
  kalvo::test::LogCapture log;
  // Nothing was preloaded, so this request itself tries to load the file.
  EXPECT_EQ(StatusIconSet::get(2), nullptr);
  EXPECT_TRUE(log.contains(Level::Warning, "Could not locate BitmapResource: " + resource("status-live.png").string()))
      << log.text();
  const auto records = log.messages();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().function, "pryden::BitmapResource::get");

  test::writePng(resource("status-live.png"));
  EXPECT_NE(StatusIconSet::get(2), nullptr);
}

TEST_F(StatusIconSetTest, ADamagedFileIsReportedWithTheHostsCodeAndRetried) {
  kalvo::test::LogCapture log;
  const auto path = resource("status-error.png");
  test::writePng(path);
  const std::string png = kalvo::test::ScratchFolder::read(path);
  // The first 40 bytes cover the PNG signature (8) and the header chunk (25), so the file still
  // starts like an image and fails on its content, with code -5.
  plugin.write("res/status-error.png", png.substr(0, 40) + std::string(100, '\x5a'));
  EXPECT_EQ(StatusIconSet::get(1), nullptr);
  EXPECT_TRUE(log.contains(Level::Warning, "Error while loading BitmapResource: " + path.string() + " (-5)"))
      << log.text();

  // Putting the original bytes back is enough; no rebuild is needed after a failure.
  plugin.write("res/status-error.png", png);
  EXPECT_NE(StatusIconSet::get(1), nullptr);
}

}  // namespace
}  // namespace pryden
