#include "host/services/ContentBrowser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/imageio/OpenImageLoader.h"
#include "detail/HostTest.h"
#include "host/draw/BaseBitmap.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace kvhost {
namespace {

using ContentBrowserTest = test::ScenarioTest;

// The bytes of a 2 × 1 PNG with a red and a blue pixel.
std::vector<unsigned char> pngBytes() {
  // saveImage writes to a path, so the PNG goes through a scratch file and is read back. The
  // returned vector owns its bytes and does not depend on the folder.
  kalvo::test::ScratchFolder folder;
  const std::uint8_t pixels[] = {255, 0, 0, 0, 0, 255};
  const auto path = folder.file("item.png");
  EXPECT_TRUE(quillo::imageio::OpenImageLoader::saveImage(path.string(), pixels, 2, 1, 3, false, false, false));
  const std::string text = kalvo::test::ScratchFolder::read(path);
  return {text.begin(), text.end()};
}

TEST_F(ContentBrowserTest, PresetNamesAreBrowserPaths) {
  struct Case {
    const char* text;
    bool browser;
  };
  for (const Case& c : {Case{"preset://tex/wood.png", true}, Case{"/textures/wood.png", false},
                        Case{"tex/preset://wood.png", false}, Case{"preset:/wood.png", false}, Case{"", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Filename(c.text).IsBrowserUrl(), c.browser);
  }
  Filename name("/textures/wood.png");
  // The flag can be set by hand on a name without the prefix, but SetString derives it again from
  // the new text, so "/plain.png" below clears it.
  name.SetBrowserUrl(true);
  EXPECT_TRUE(name.IsBrowserUrl());
  name.SetString("preset://a/b.png");
  EXPECT_TRUE(name.IsBrowserUrl());
  EXPECT_TRUE(name.GetDirectory().IsBrowserUrl());
  name.SetString("/plain.png");
  EXPECT_FALSE(name.IsBrowserUrl());
}

TEST_F(ContentBrowserTest, ItemsAreFoundWithTheirDateAndMissingOnesAreNot) {
  const DateTime date{2026, 11, 3, 14, 5, 9};
  const auto bytes = pngBytes();
  ASSERT_TRUE(host.registerBrowserItem(Filename("preset://tex/wood.png"), bytes, date));

  const BrowserPath found(Filename("preset://tex/wood.png"));
  const auto item = ContentBrowser::FindItem(found);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(found.Exists());
  EXPECT_EQ(item->GetModificationDate(), date);
  EXPECT_EQ(item->GetPath(), Filename("preset://tex/wood.png"));
  EXPECT_EQ(item->bytes(), bytes);

  const BrowserPath missing(Filename("preset://tex/oak.png"));
  EXPECT_EQ(ContentBrowser::FindItem(missing), nullptr);
  EXPECT_FALSE(missing.Exists());
  Filename plain("/tex/wood.png");
  EXPECT_EQ(ContentBrowser::FindItem(BrowserPath(plain)), nullptr) << "a name without the browser flag";

  // The host's loader reads a browser path from the item.
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  ASSERT_EQ(bitmap->Init(Filename("preset://tex/wood.png")), kImageResultOk);
  EXPECT_EQ(bitmap->GetWidth(), 2);
  UInt16 r = 0, g = 0, b = 0;
  bitmap->GetPixel(1, 0, &r, &g, &b);
  // The second pixel was written as 0, 0, 255, so this also shows that channels keep their order
  // and 8-bit range.
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(bitmap->sourceFile(), Filename("preset://tex/wood.png"));
  kalvo::test::LogCapture log;
  EXPECT_EQ(bitmap->Init(Filename("preset://tex/oak.png")), kImageResultNoSuchFile);
  EXPECT_TRUE(log.contains("no such item in the content browser")) << log.text();
  BaseBitmap::Free(bitmap);

  // Refused names; a reset forgets the items and removes their files.
  EXPECT_FALSE(host.registerBrowserItem(Filename("/tex/wood.png"), bytes, date));
  EXPECT_TRUE(log.contains("[Host] ContentBrowser: \"/tex/wood.png\" is no browser path")) << log.text();
  // The path is copied before the reset so that the file can still be looked for afterwards.
  const std::string file = item->localFile();
  EXPECT_TRUE(std::filesystem::exists(file));
  ContentBrowser::reset();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(found.Exists());
}

}  // namespace
}  // namespace kvhost
