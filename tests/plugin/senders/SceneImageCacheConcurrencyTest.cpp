/*
 * Runs three threads against one shared cache, one adding, one walking and one marking and
 * removing, so that a race or a deadlock can show while they overlap. The adding thread sets the
 * length of the run: the other two loop until it clears an atomic flag. The closing checks start
 * after all three are joined.
 */
#include "plugin/senders/SceneImageCache.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/cg/Image.h"

namespace pryden {
namespace {

// A live update, a final render's document copy and a material preview reach one cache at once.
TEST(SceneImageCacheConcurrencyTest, AddingWalkingAndPruningAtOnce) {
  SceneImageCache cache;
  auto image = std::make_shared<quillo::cg::Image>();
  ASSERT_TRUE(image->allocateData(16));
  constexpr int rounds = 400;
  std::atomic<bool> isAdding{true};
  std::thread adding([&] {
    for (int i = 0; i < rounds; ++i) {
      // With 40 names over 400 rounds each name is added ten times, so adds replace entries as
      // well as create them. The last argument alternates between kinds 0 and 1.
      cache.add("texture-" + std::to_string(i % 40) + ".png", i % 3 == 0 ? nullptr : image, i + 1,
                SceneImageCacheEntry::compareByTime, i % 2);
      (void)cache.needsUpdate("texture-" + std::to_string((i + 7) % 40) + ".png", i, 0);
      cache.markUsed("texture-" + std::to_string((i + 3) % 40) + ".png");
    }
    isAdding = false;
  });
  std::thread walking([&] {
    while (isAdding) {
      cache.forEach([](std::shared_ptr<const quillo::cg::Image>, std::int32_t&, bool& update, bool&,
                       std::uint64_t& stamp) {
        update = false;
        ++stamp;
      });
      std::uint64_t stamp = 0;
      (void)cache.getImageForUpdate("texture-1.png", stamp);
      (void)cache.find("texture-5.png");
    }
  });
  std::thread pruning([&] {
    while (isAdding) {
      cache.markUnusedForParseFlags(0x80);
      (void)cache.markUsedAndCheck("texture-2.png", 1);
      cache.removeUnused(0x84);
    }
  });
  adding.join();
  walking.join();
  pruning.join();
  // Kinds 0 and 1 are both covered by 0x84, so nothing may survive this, however the threads
  // interleaved.
  cache.markAllUnused();
  cache.removeUnused(0x84);
  int left = 0;
  cache.forEach([&](std::shared_ptr<const quillo::cg::Image>, std::int32_t&, bool&, bool&, std::uint64_t&) { ++left; });
  EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace pryden
