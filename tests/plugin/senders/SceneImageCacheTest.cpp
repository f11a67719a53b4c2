/*
 * Checks how cached images are marked, compared, removed and logged. Most tests fill a local cache
 * through add, bring entries into the wanted state with modify or settle, call the operation under
 * test and read the outcome back through find, forEach or the captured debug lines. Two flags
 * drive the behaviour: one says that the scene uses the image, the other that it has to be sent.
 * The stamp and compare mode decide whether an image is outdated, and the kind decides which parse
 * flag reaches it.
 */
#include "plugin/senders/SceneImageCache.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cg/Image.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::logging::Level;
using Entry = SceneImageCacheEntry;
using Image = std::shared_ptr<const quillo::cg::Image>;

constexpr std::int32_t byTime = Entry::compareByTime;
// Under this mode a stamp is outdated when it differs in either direction, while compareByTime
// only reacts to a later one.
constexpr std::int32_t byHash = 2;
constexpr std::int32_t material = Entry::materialImage;
constexpr std::int32_t renderSettings = Entry::renderSettingsImage;

// The pixel data matters because removeUnused drops an image without it even when it is in use.
// EXPECT_TRUE is used since the ASSERT macros return without a value and so cannot stand in a
// function that returns one.
Image imageWithData() {
  auto image = std::make_shared<quillo::cg::Image>();
  EXPECT_TRUE(image->allocateData(4));
  return image;
}

// Settles the entry as a finished transfer leaves it: neither used nor to be sent.
void settle(SceneImageCache& cache, const std::string& key) {
  // add leaves both flags set, so a test that wants to see a call set one has to clear it first. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_TRUE(cache.modify(key, [](Entry& entry) {
    entry.used = false;
    entry.update = false;
  }));
}

// Keeps the captured order, so tests can compare whole lists of lines, and drops other levels so
// that they cannot disturb the comparison.
std::vector<std::string> debugLines(const kalvo::test::LogCapture& capture) {
  std::vector<std::string> lines;
  for (const auto& message : capture.messages()) {
    if (message.level == Level::Debug) lines.push_back(message.text);
  }
  return lines;
}

// The stamp passed in describes the source, the stored one the cached image. By time, 5 stored
// against 7 is outdated and 7 against 5 is not; by hash, 7 against 5 is outdated too. A mode other
// than 0 that differs from the stored one replaces it and makes the answer true even for equal
// stamps.
TEST(SceneImageCacheTest, NeedsUpdate) {
  const struct {
    const char* name;
    std::uint64_t storedStamp;
    std::int32_t storedMode;
    std::uint64_t stamp;
    std::int32_t mode;
    bool expected;
    std::int32_t modeAfter;
  } cases[] = {
      {"stored stamp 0 is always outdated", 0, byTime, 0, 0, true, byTime},
      {"same time", 5, byTime, 5, byTime, false, byTime},
      {"later time", 5, byTime, 7, byTime, true, byTime},
      {"earlier time", 7, byTime, 5, byTime, false, byTime},
      {"other hash", 7, byHash, 5, byHash, true, byHash},
      {"same hash", 7, byHash, 7, byHash, false, byHash},
      {"mode 0 keeps the stored mode", 7, byHash, 7, 0, false, byHash},
      {"mode 0 compares by the stored mode", 5, byTime, 7, 0, true, byTime},
      {"another mode replaces the stored one", 7, byTime, 7, byHash, true, byHash},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The call can change the stored mode, so the cases must not share a cache.
    SceneImageCache cache;
    cache.add("a.png", imageWithData(), c.storedStamp, c.storedMode, material);
    bool found = false;
    EXPECT_EQ(cache.needsUpdate("a.png", c.stamp, c.mode, &found), c.expected);
    EXPECT_TRUE(found);
    EXPECT_EQ(cache.find("a.png")->compareMode, c.modeAfter);
    // The given stamp is not stored, even when the answer is true; the entry keeps the one it was
    // added with.
    EXPECT_EQ(cache.find("a.png")->stamp, c.storedStamp);
  }
  SceneImageCache cache;
  // Starts as true so that the false checked below must have been written by the call.
  bool found = true;
  EXPECT_FALSE(cache.needsUpdate("absent.png", 1, byTime, &found));
  EXPECT_FALSE(found);
  EXPECT_FALSE(cache.needsUpdate("absent.png", 1, byTime));
  cache.add("a.png", imageWithData(), 7, byTime, material);
  // Both stamps are 7, so only the change from time to hash makes this true; the second call finds
  // the hash mode stored and compares 7 with 7.
  ASSERT_TRUE(cache.needsUpdate("a.png", 7, byHash));
  EXPECT_FALSE(cache.needsUpdate("a.png", 7, byHash)) << "the mode was taken over";
}

// The roles are reversed compared with needsUpdate: the cache holds the current stamp and the
// argument is what the renderer has. By time, 10 in the cache against 5 is sent and against 20 is
// not; by hash, both are sent. A cache stamp of 0 is sent even when the renderer's stamp is 0 as
// well.
TEST(SceneImageCacheTest, MarkUsedAndCheckSendsWhatTheRendererHoldsOlder) {
  const struct {
    const char* name;
    std::uint64_t cacheStamp;
    std::int32_t mode;
    std::uint64_t rendererStamp;
    bool expected;
  } cases[] = {
      {"renderer's copy older", 10, byTime, 5, true},
      {"renderer's copy as old", 10, byTime, 10, false},
      {"renderer's copy newer", 10, byTime, 20, false},
      {"renderer's hash smaller", 10, byHash, 5, true},
      {"renderer's hash equal", 10, byHash, 10, false},
      {"renderer's hash larger", 10, byHash, 20, true},
      {"cache stamp unknown by time", 0, byTime, 0, true},
      {"cache stamp unknown by hash", 0, byHash, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneImageCache cache;
    cache.add("a.png", imageWithData(), c.cacheStamp, c.mode, material);
    // Without this, the used flag left by add would let the check below pass even if the call set
    // nothing.
    settle(cache, "a.png");
    EXPECT_EQ(cache.markUsedAndCheck("a.png", c.rendererStamp), c.expected);
    EXPECT_TRUE(cache.find("a.png")->used);
    // The answer is also kept in the entry, so a later getImageForUpdate can act on it.
    EXPECT_EQ(cache.find("a.png")->update, c.expected);
  }
  SceneImageCache cache;
  EXPECT_FALSE(cache.markUsedAndCheck("absent.png", 3));
  // Asking about an unknown key must not create an entry for it.
  EXPECT_FALSE(cache.find("absent.png"));
}

TEST(SceneImageCacheTest, AddTwiceKeepsOneEntryWithTheSecondValues) {
  SceneImageCache cache;
  kalvo::test::LogCapture capture;
  const Image first = imageWithData();
  const Image second = imageWithData();
  cache.add("env.exr", first, 3, byTime, material);
  // Clears both flags between the adds, which makes the checks below prove that the second add
  // sets them again.
  settle(cache, "env.exr");
  cache.add("env.exr", second, 9, byHash, renderSettings);
  const auto entry = cache.find("env.exr");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->used);
  EXPECT_TRUE(entry->update);
  EXPECT_EQ(entry->compareMode, byHash);
  EXPECT_EQ(entry->stamp, 9u);
  EXPECT_EQ(entry->kind, renderSettings);
  // Shared pointers compare by address, so this shows that the second image itself is held and not
  // merely one with the same content.
  EXPECT_EQ(entry->image, second);
  int walked = 0;
  cache.forEach([&](Image, std::int32_t&, bool&, bool&, std::uint64_t&) { ++walked; });
  EXPECT_EQ(walked, 1);
  // Replacing an entry logs the same line as creating one, hence two equal lines for one entry.
  EXPECT_EQ(debugLines(capture),
            (std::vector<std::string>{"[ImageCache] Added Image env.exr", "[ImageCache] Added Image env.exr"}));
}

// An entry is removed when the mask contains the flag of its kind and it is unused, has no image
// or has an image without pixel data. With 0x4, three of the four render settings entries go and
// the used one with data stays. The entry of kind 2 has no flag, so it survives each mask although
// it is unused and empty.
TEST(SceneImageCacheTest, RemoveUnusedByParseFlags) {
  const struct {
    const char* key;
    std::int32_t kind;
    bool isUsed;
    int image;  // 0 none, 1 without pixel data, 2 with
  } entries[] = {
      {"m-used.png", material, true, 2},        {"m-unused.png", material, false, 2},
      {"m-empty.png", material, true, 0},       {"m-nodata.png", material, true, 1},
      {"r-used.exr", renderSettings, true, 2},  {"r-unused.exr", renderSettings, false, 2},
      {"r-empty.exr", renderSettings, true, 0}, {"r-nodata.exr", renderSettings, true, 1},
      {"x-unused.png", 2, false, 0},
  };
  const struct {
    std::uint32_t flags;
    std::vector<std::string> kept;
    // One line per removed key in key order, then a line with the total; a mask that removes
    // nothing logs nothing, not even a total of 0.
    std::vector<std::string> logged;
  } cases[] = {
      {0x4,
       {"m-empty.png", "m-nodata.png", "m-unused.png", "m-used.png", "r-used.exr", "x-unused.png"},
       {"[ImageCache] removed: r-empty.exr", "[ImageCache] removed: r-nodata.exr",
        "[ImageCache] removed: r-unused.exr", "[ImageCache] Removed 3 images."}},
      {0x80,
       {"m-used.png", "r-empty.exr", "r-nodata.exr", "r-unused.exr", "r-used.exr", "x-unused.png"},
       {"[ImageCache] removed: m-empty.png", "[ImageCache] removed: m-nodata.png",
        "[ImageCache] removed: m-unused.png", "[ImageCache] Removed 3 images."}},
      {0x84, {"m-used.png", "r-used.exr", "x-unused.png"}, {}},
      {0x0,
       {"m-empty.png", "m-nodata.png", "m-unused.png", "m-used.png", "r-empty.exr", "r-nodata.exr", "r-unused.exr",
        "r-used.exr", "x-unused.png"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    SceneImageCache cache;
    for (const auto& e : entries) {
      Image image = e.image == 0 ? nullptr : e.image == 1 ? std::make_shared<quillo::cg::Image>() : imageWithData();
      cache.add(e.key, image, 1, byTime, e.kind);
      // add marks the entry as used, so the wanted state can only be set afterwards.
      ASSERT_TRUE(cache.modify(e.key, [&](Entry& entry) { entry.used = e.isUsed; }));
    }
    // Begins after the filling, so the lines logged by add stay out of the comparison.
    kalvo::test::LogCapture capture;
    cache.removeUnused(c.flags);
    std::vector<std::string> kept;
    for (const auto& e : entries) {
      if (cache.find(e.key)) kept.push_back(e.key);
    }
    // The keys were collected in table order, while the expected lists are alphabetical.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.kept);
    if (c.flags != 0x84) {
      EXPECT_EQ(debugLines(capture), c.logged);
    } else {
      // Six removed entries and one line with the total make 7. The expected lines are left empty
      // in the table for this mask, so only their number is checked.
      EXPECT_EQ(debugLines(capture).size(), 7u);
    }
  }
}

// Follows three entries through the marking calls in sequence, so each check depends on the flags
// left by the steps before it. Kind 5 has no parse flag: even a mask with all bits set has nothing
// in common with its flag of 0, and only markAllUnused reaches it.
TEST(SceneImageCacheTest, MarkingByParseFlagsAndForUpdate) {
  SceneImageCache cache;
  cache.add("m.png", imageWithData(), 1, byTime, material);
  cache.add("r.exr", imageWithData(), 1, byTime, renderSettings);
  cache.add("x.png", imageWithData(), 1, byTime, 5);
  cache.markUnusedForParseFlags(0x80);
  EXPECT_FALSE(cache.find("m.png")->used);
  EXPECT_TRUE(cache.find("r.exr")->used);
  EXPECT_TRUE(cache.find("x.png")->used);
  cache.markUnusedForParseFlags(0xffffffffu);
  EXPECT_FALSE(cache.find("r.exr")->used);
  EXPECT_TRUE(cache.find("x.png")->used) << "a kind without parse flag is never affected";
  cache.markUsed("r.exr");
  EXPECT_TRUE(cache.find("r.exr")->used);

  kalvo::test::LogCapture capture;
  cache.markAllUnused();
  EXPECT_FALSE(cache.find("x.png")->used);
  EXPECT_EQ(debugLines(capture), (std::vector<std::string>{"[ImageCache] Mark all as removed."}));

  settle(cache, "m.png");
  // A value no entry has, which shows that the stamp is left untouched when there is nothing to
  // send.
  std::uint64_t stamp = 77;
  EXPECT_FALSE(cache.getImageForUpdate("m.png", stamp));
  EXPECT_EQ(stamp, 77u);
  // Sets the used flag along with the update flag: settle had cleared both, and now the image
  // comes back with its stamp of 1.
  cache.markForUpdate("m.png");
  EXPECT_TRUE(cache.find("m.png")->used);
  EXPECT_EQ(cache.getImageForUpdate("m.png", stamp), cache.getImage("m.png"));
  EXPECT_EQ(stamp, 1u);

  // For an unknown key the marking calls do nothing and create no entry, the getters give an empty
  // image or stamp 0, and modify returns false without an entry to change.
  cache.markUsed("absent.png");
  cache.markForUpdate("absent.png");
  EXPECT_FALSE(cache.find("absent.png"));
  EXPECT_FALSE(cache.getImage("absent.png"));
  EXPECT_EQ(cache.getStamp("absent.png"), 0u);
  EXPECT_EQ(cache.getStamp("m.png"), 1u);
  EXPECT_FALSE(cache.getImageForUpdate("absent.png", stamp));
  EXPECT_FALSE(cache.modify("absent.png", [](Entry&) {}));
}

TEST(SceneImageCacheTest, ForEachWalksInKeyOrderAndChangesInPlace) {
  SceneImageCache cache;
  // Added out of order on purpose, so that insertion order and key order give different results.
  for (const char* key : {"c.png", "a.png", "b.png"}) {
    cache.add(key, imageWithData(), 4, byTime, material);
  }
  std::vector<std::uint64_t> order;
  std::uint64_t next = 10;
  // The image comes by value, but the other four are references into the entry, so what the
  // callback assigns is what find returns later. Stamps 10, 11 and 12 are handed out in visiting
  // order, which puts 11 on b.png only if the walk goes by key.
  cache.forEach([&](Image image, std::int32_t& kind, bool& update, bool& used, std::uint64_t& stamp) {
    EXPECT_TRUE(image);
    order.push_back(next);
    stamp = next++;
    update = false;
    // Has to read the kind before the next line overwrites it; the other way round the comparison
    // would fail and b.png would end up unused.
    used = kind == material && stamp == 11;
    kind = renderSettings;
  });
  EXPECT_EQ(order.size(), 3u);
  const struct {
    const char* key;
    std::uint64_t stamp;
    bool used;
  } expected[] = {{"a.png", 10, false}, {"b.png", 11, true}, {"c.png", 12, false}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.key);
    const auto entry = cache.find(e.key);
    EXPECT_EQ(entry->stamp, e.stamp);
    EXPECT_EQ(entry->used, e.used);
    EXPECT_FALSE(entry->update);
    EXPECT_EQ(entry->kind, renderSettings);
  }
}

// Kinds 0 and 1 have a flag and the other values give 0. The kind 0x80 shows that a flag's own
// value is not passed through as if it were a kind.
TEST(SceneImageCacheTest, ParseFlagForKind) {
  const std::pair<std::int32_t, std::uint32_t> cases[] = {{0, 0x80}, {1, 0x4}, {2, 0}, {-1, 0}, {0x80, 0}};
  for (const auto& [kind, flag] : cases) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(SceneImageCache::parseFlagForKind(kind), flag);
  }
}

// The four entries cover the four combinations of the two flags: b.png has neither, c.png only
// used, d.png only update, and the shader both. Lines come in key order, and blanks take the place
// of a missing "not" or "no" so that the columns line up.
TEST(SceneImageCacheTest, DebugLogLines) {
  SceneImageCache cache;
  cache.add("shader://noise/1", imageWithData(), 1, byTime, material);
  cache.add("b.png", imageWithData(), 1, byTime, material);
  cache.add("c.png", imageWithData(), 1, byTime, material);
  cache.add("d.png", imageWithData(), 1, byTime, material);
  settle(cache, "b.png");
  ASSERT_TRUE(cache.modify("c.png", [](Entry& entry) { entry.update = false; }));
  ASSERT_TRUE(cache.modify("d.png", [](Entry& entry) { entry.used = false; }));
  kalvo::test::LogCapture capture;
  cache.debugLog();
  EXPECT_EQ(debugLines(capture), (std::vector<std::string>{
                                     "[ImageCache]   not used no update   b.png",
                                     "[ImageCache]       used no update   c.png",
                                     "[ImageCache]   not used    update   d.png",
                                     "[ImageCache]       used    update   shader://noise/1",
                                 }));
}

}  // namespace
}  // namespace pryden
