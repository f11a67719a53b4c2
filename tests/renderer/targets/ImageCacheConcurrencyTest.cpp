#include "renderer/targets/ImageCache.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/cg/Image.h"
#include "detail/ImageFixtures.h"

namespace pryden {
namespace {

// REST threads upload and list while the render thread looks up, decodes and collects: every
// answer must be an image of the name asked for, and nothing may race (run under ThreadSanitizer).
TEST(ImageCacheConcurrencyTest, ThreadsAddingAndLookingUp) {
  ImageCache cache;
  constexpr int names = 8;
  constexpr int rounds = 2000;
  const auto nameOf = [](int i) { return "shader://scene/" + std::to_string(i % names); };
  std::atomic<int> wrongAnswers{0};
  std::atomic<bool> adding{true};

  std::vector<std::thread> uploaders;
  std::vector<std::vector<std::shared_ptr<quillo::cg::Image>>> held(3);
  for (int t = 0; t < 3; ++t) {
    uploaders.emplace_back([&, t] {
      for (int i = 0; i < rounds; ++i) {
        auto image = test::makeImage(nameOf(i + t), static_cast<std::uint64_t>(i % 5));
        (void)cache.addImage(image);
        // Keep some alive so lookups find them; let others expire.
        if (i % 3 == 0) {
          held[t].push_back(std::move(image));
          if (held[t].size() > 16) {
            held[t].erase(held[t].begin());
          }
        }
        if (i % 97 == 0) {
          (void)cache.removeImage(nameOf(i));
        }
        (void)cache.getLiveImageNames();
      }
    });
  }
  std::thread renderThread([&] {
    int i = 0;
    while (adding.load()) {
      const std::string name = nameOf(i++);
      for (const auto& image : {cache.getImage(name), cache.getDecodedImage(name)}) {
        if (image && image->name != name) {
          ++wrongAnswers;
        }
      }
      if (i % 50 == 0) {
        cache.collectGarbage();
      }
    }
  });
  for (auto& thread : uploaders) {
    thread.join();
  }
  adding = false;
  renderThread.join();

  EXPECT_EQ(wrongAnswers.load(), 0);
  cache.collectGarbage();
  // Every live name is one that somebody still holds.
  for (const auto& name : cache.getLiveImageNames()) {
    EXPECT_NE(cache.getImage(name), nullptr) << name;
  }
  held.clear();
  cache.collectGarbage();
  EXPECT_TRUE(cache.getLiveImageNames().empty());
}

}  // namespace
}  // namespace pryden
