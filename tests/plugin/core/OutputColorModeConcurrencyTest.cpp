#include "plugin/core/OutputColorMode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/values/ColorProfile.h"

namespace pryden {
namespace {

// Final renders and material previews classify profiles on their own threads: the first
// classifications, made at once, all see the filled default texts.
TEST(OutputColorModeConcurrencyTest, FirstClassificationsOnSeveralThreadsAtOnce) {
  std::atomic<bool> go{false};
  std::vector<kvhost::Int32> kinds(8, -1);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) {
        std::this_thread::yield();
      }
      kinds[i] = colorProfileKind(i % 2 == 0 ? kvhost::ColorProfile::GetDefaultSRGB()
                                             : kvhost::ColorProfile::GetDefaultLinearGray());
    });
  }
  go = true;
  for (auto& thread : threads) {
    thread.join();
  }
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(kinds[i], i % 2 == 0 ? kProfileGamma : kProfileLinear);
  }
}

}  // namespace
}  // namespace pryden
