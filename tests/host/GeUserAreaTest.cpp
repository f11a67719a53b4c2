/*
 * Tests user areas, elements that draw themselves, with a dialog that has one picture in it.
 * Opening the dialog attaches the area and has it set itself up and report its smallest size. A
 * draw request to the host then leads to DrawMsg, whose draw calls are kept as a list that the
 * test can read. Area and dialog refer to each other, so the destruction of either one has to undo
 * the link.
 */
#include "host/gui/GeUserArea.h"

#include <gtest/gtest.h>

#include <memory>

#include "detail/DialogShape.h"
#include "detail/HostTest.h"
#include "host/draw/BaseBitmap.h"
#include "host/gui/GeDialog.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using GeUserAreaTest = test::ScenarioTest;

// Shows one bitmap over the rectangle it is given, as a banner does.
struct Picture : GeUserArea {
  // Owned by the area: made in Init and freed in the destructor. It is null before Init, which
  // GetMinSize allows for.
  BaseBitmap* bitmap = nullptr;
  // Read in Init, so a test has to change it before the dialog opens.
  Int32 bitmapWidth = 64;
  ~Picture() override { BaseBitmap::Free(bitmap); }
  Bool Init() override {
    bitmap = BaseBitmap::Alloc();
    return bitmap->Init(bitmapWidth, 16, 24) == kImageResultOk;
  }
  Bool GetMinSize(Int32& width, Int32& height) override {
    width = bitmap ? bitmap->GetWidth() : 0;
    height = bitmap ? bitmap->GetHeight() : 0;
    // A bitmap of width 0 counts as no size; the false answer leaves the min part out of the
    // printed element.
    return bitmap != nullptr && width > 0;
  }
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&) override {
    OffScreenOn();
    SetClippingRegion(x1, y1, x2, y2);
    // DrawMsg gets two corners, while DrawBitmap takes a corner and a size, hence the differences.
    // The source is the whole bitmap, so it is stretched to fill the rectangle.
    DrawBitmap(bitmap, x1, y1, x2 - x1, y2 - y1, 0, 0, bitmap->GetWidth(), bitmap->GetHeight(), kBitmapDrawCopy);
    DrawBorder(kBorderPlain, x1, y1, x2, y2);
  }
};

struct PictureDialog : GeDialog {
  // Not owned; the tests destroy area and dialog in either order.
  Picture* area;
  explicit PictureDialog(Picture* picture) : area(picture) {}
  Bool CreateLayout() override { return AddUserArea(1008, 0, 50, 50) && AttachUserArea(*area, 1008, 4); }
};

TEST_F(GeUserAreaTest, TheDrawCallIsGivenItsRectangleAndTheCallsInsideItAreRecorded) {
  Picture picture;
  PictureDialog dialog(&picture);
  ASSERT_TRUE(dialog.Open(kDialogAsync, 1));
  EXPECT_EQ(picture.dialog(), &dialog);
  EXPECT_EQ(picture.elementId(), 1008);
  EXPECT_EQ(test::shape(*dialog.findElement(1008)), "userarea 1008 f0 50x50 attach4 init min64x16");
  ASSERT_TRUE(host.drawUserArea(&dialog, 1008, 10, 20, 110, 60));
  const auto calls = picture.drawCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, UserAreaCall::Kind::OffScreenOn);
  EXPECT_EQ(calls[1].kind, UserAreaCall::Kind::ClippingRegion);
  EXPECT_EQ(std::vector<Int32>(calls[1].rect, calls[1].rect + 4), (std::vector<Int32>{10, 20, 110, 60}));
  const UserAreaCall& blit = calls[2];
  EXPECT_EQ(blit.kind, UserAreaCall::Kind::Bitmap);
  EXPECT_EQ(blit.bitmap, picture.bitmap);
  // Corner and size, unlike the two corners of the clipping call: 110 - 10 = 100 and 60 - 20 = 40.
  EXPECT_EQ(std::vector<Int32>(blit.rect, blit.rect + 4), (std::vector<Int32>{10, 20, 100, 40}));
  EXPECT_EQ(std::vector<Int32>(blit.source, blit.source + 4), (std::vector<Int32>{0, 0, 64, 16}));
  EXPECT_EQ(blit.mode, kBitmapDrawCopy);
  EXPECT_EQ(calls[3].kind, UserAreaCall::Kind::Border);
  EXPECT_EQ(calls[3].mode, kBorderPlain);
  // Each draw starts a new record.
  ASSERT_TRUE(host.drawUserArea(&dialog, 1008, 0, 0, 0, 0));
  EXPECT_EQ(picture.drawCalls().size(), 4u);
}

TEST_F(GeUserAreaTest, RectanglesAndBitmapsThatCannotBeDrawnAreRefused) {
  Picture picture;
  picture.bitmapWidth = 0;  // GetMinSize answers false
  PictureDialog dialog(&picture);
  ASSERT_TRUE(dialog.Open(kDialogAsync, 1));
  EXPECT_EQ(test::shape(*dialog.findElement(1008)), "userarea 1008 f0 50x50 attach4 init");
  EXPECT_FALSE(host.drawUserArea(&dialog, 1008, 10, 10, 5, 20));
  EXPECT_FALSE(host.drawUserArea(&dialog, 1009, 0, 0, 1, 1));
  kalvo::test::LogCapture log;
  GeUserArea area;
  // Each call has one bad argument: an end before the start, a missing bitmap, a negative target
  // width or a negative source height. None of them may leave an entry in the record.
  EXPECT_FALSE(area.SetClippingRegion(0, 10, 5, 5));
  EXPECT_FALSE(area.DrawBorder(kBorderPlain, 5, 0, 4, 0));
  EXPECT_FALSE(area.DrawBitmap(nullptr, 0, 0, 1, 1, 0, 0, 1, 1, kBitmapDrawCopy));
  EXPECT_FALSE(area.DrawBitmap(picture.bitmap, 0, 0, -1, 1, 0, 0, 1, 1, kBitmapDrawCopy));
  EXPECT_FALSE(area.DrawBitmap(picture.bitmap, 0, 0, 1, 1, 0, 0, 1, -1, kBitmapDrawCopy));
  EXPECT_TRUE(area.drawCalls().empty());
  EXPECT_TRUE(log.contains("[Host] GeUserArea::SetClippingRegion: (0, 10) to (5, 5) is no rectangle"));
  EXPECT_TRUE(log.contains("[Host] GeUserArea::DrawBitmap refused: a negative size"));
}

TEST_F(GeUserAreaTest, AnAreaDestroyedBeforeItsDialogLeavesNothingBehind) {
  auto picture = std::make_unique<Picture>();
  PictureDialog dialog(picture.get());
  ASSERT_TRUE(dialog.Open(kDialogAsync, 1));
  picture.reset();
  // The area's destructor has to clear this pointer, or the next draw would call into freed
  // memory.
  EXPECT_EQ(dialog.findElement(1008)->userArea, nullptr);
  EXPECT_FALSE(host.drawUserArea(&dialog, 1008, 0, 0, 10, 10));
  // And an area that outlives its dialog is detached.
  Picture survivor;
  {
    PictureDialog gone(&survivor);
    ASSERT_TRUE(gone.Open(kDialogAsync, 2));
  }
  EXPECT_EQ(survivor.dialog(), nullptr);
}

}  // namespace
}  // namespace kvhost
