/*
 * Exercises a user area that shows one image file, through the calls it makes on its drawing
 * surface. Init loads the file, GetMinSize reports the bitmap's size, and DrawMsg issues
 * off-screen drawing, clipping, the bitmap and the border in that order. The tests separate three
 * states: a loaded image, a bitmap left empty by a failed load, and no bitmap at all, where the
 * bitmap call drops out.
 */
#include "plugin/core/BitmapUserArea.h"

#include <gtest/gtest.h>

#include "detail/ImageFiles.h"
#include "host/scenario/HostScenario.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

using kvhost::UserAreaCall;

// Copies a fixed array into a vector, because EXPECT_EQ does not compare plain arrays by their
// contents.
std::vector<kvhost::Int32> four(const kvhost::Int32 (&values)[4]) { return {values, values + 4}; }

class BitmapUserAreaTest : public ::testing::Test {
protected:
  kalvo::test::ScratchFolder folder;
  kvhost::HostScenario host;
};

TEST_F(BitmapUserAreaTest, MeasuresItsImageAndDrawsItOverTheWholeRectangle) {
  const auto path = folder.file("banner.png");
  test::writePng(path, 40, 10);
  BitmapUserArea area(kvhost::Filename(path.string().c_str()));
  // Starts at -1 so that the 0 seen after the refused call must have been written by GetMinSize.
  kvhost::Int32 width = -1;
  kvhost::Int32 height = -1;
  EXPECT_FALSE(area.GetMinSize(width, height));  // nothing loaded yet
  EXPECT_EQ(width, 0);
  ASSERT_TRUE(area.Init());
  EXPECT_TRUE(area.GetMinSize(width, height));
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 10);

  area.DrawMsg(5, 7, 85, 27, kvhost::BaseContainer());
  const auto calls = area.drawCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, UserAreaCall::Kind::OffScreenOn);
  EXPECT_EQ(calls[1].kind, UserAreaCall::Kind::ClippingRegion);
  EXPECT_EQ(four(calls[1].rect), (std::vector<kvhost::Int32>{5, 7, 85, 27}));
  ASSERT_EQ(calls[2].kind, UserAreaCall::Kind::Bitmap);
  // The bitmap fills the rectangle: 80 × 20 from (5, 7), not up to its far corner's coordinates.
  EXPECT_EQ(four(calls[2].rect), (std::vector<kvhost::Int32>{5, 7, 80, 20}));
  EXPECT_EQ(four(calls[2].source),
            (std::vector<kvhost::Int32>{0, 0, 40, 10}));
  EXPECT_EQ(calls[2].mode, kvhost::kBitmapDrawCopy);
  EXPECT_NE(calls[2].bitmap, nullptr);
  EXPECT_EQ(calls[3].kind, UserAreaCall::Kind::Border);
  EXPECT_EQ(calls[3].mode, kvhost::kBorderPlain);
  EXPECT_EQ(four(calls[3].rect), (std::vector<kvhost::Int32>{5, 7, 85, 27}));
}

TEST_F(BitmapUserAreaTest, AMissingImageFailsInitAndMeasuresNothing) {
  BitmapUserArea area(kvhost::Filename(folder.file("missing.png").string().c_str()));
  EXPECT_FALSE(area.Init());
  kvhost::Int32 width = -1;
  kvhost::Int32 height = -1;
  EXPECT_TRUE(area.GetMinSize(width, height));  // the empty bitmap is kept
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  area.DrawMsg(0, 0, 10, 10, kvhost::BaseContainer());
  const auto calls = area.drawCalls();
  ASSERT_EQ(calls.size(), 4u);
  ASSERT_EQ(calls[2].kind, UserAreaCall::Kind::Bitmap);
  // Source width and height are 0, yet the bitmap call is still made.
  EXPECT_EQ(calls[2].source[2], 0);
  EXPECT_EQ(calls[2].source[3], 0);
}

TEST_F(BitmapUserAreaTest, WithoutABitmapNothingButTheFrameIsDrawn) {
  // Must come before Init, which otherwise leaves an empty bitmap behind even for a missing file,
  // as the test above shows.
  host.refuseBitmapAllocation();
  BitmapUserArea area(kvhost::Filename(folder.file("missing.png").string().c_str()));
  EXPECT_FALSE(area.Init());
  kvhost::Int32 width = -1;
  kvhost::Int32 height = -1;
  EXPECT_FALSE(area.GetMinSize(width, height));
  area.DrawMsg(0, 0, 10, 10, kvhost::BaseContainer());
  const auto calls = area.drawCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].kind, UserAreaCall::Kind::Border);
}

}  // namespace
}  // namespace pryden
