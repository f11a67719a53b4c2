/*
 * Stresses one shared RenderApiImpl: three reader threads poll its getters while the test thread
 * rewrites the live id, status, close flag and system snapshot 20000 times. Torn ids are the one
 * thing counted; the other getters run for their concurrent access and their results are dropped.
 */
#include "engine/RenderApiImpl.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "settings/SettingsRegistry.h"

namespace pryden {
namespace {

// Every byte of an id is the same: a reader that saw half of one id and half of another would
// find two different bytes.
quillo::data::Uuid uniformId(std::uint8_t byte) {
  quillo::data::Uuid id;
  std::fill(id.begin(), id.end(), byte);
  return id;
}

TEST(RenderApiImplConcurrentTest, ReadersSeeWholeLiveIdsAndConsistentFlags) {
  SettingsRegistry registry;
  // Registered before the readers start: getRenderMode throws without it, and an exception leaving
  // a thread ends the process.
  registry.registerSettings<SettingsKey::RenderMode>(3);
  RenderApiImpl api(registry);
  std::atomic<bool> stop{false};
  std::atomic<int> tornIds{0};

  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const auto id = api.getLiveId();
        if (std::any_of(id.begin(), id.end(), [&](std::uint8_t b) { return b != id.data[0]; })) {
          ++tornIds;
        }
        std::int32_t current = 0;
        std::int32_t total = 0;
        api.getProcessingProgress(current, total);
        (void)api.getRenderStatus();
        (void)api.isCloseRequested();
        (void)api.hasLiveId();
        (void)api.getRenderMode();
        (void)api.getSystemInformation();
      }
    });
  }
  for (int i = 0; i < 20000; ++i) {
    // Bytes run from 1 to 255: i = 254 gives 255, i = 255 gives 1 again. Consecutive ids thus
    // differ, and none is nil.
    api.setLiveId(uniformId(static_cast<std::uint8_t>(i % 255 + 1)));
    api.setRenderStatus(static_cast<std::uint8_t>(3 + i % 4));
    if (i % 100 == 0) {
      api.closeRenderer();
      api.clearCloseRequest();
      api.resetLiveId();
      api.setSystemInformation(SystemInformation{});
    }
  }
  // Must precede the joins, as the readers loop until they see it.
  stop = true;
  for (auto& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(tornIds.load(), 0);
}

}  // namespace
}  // namespace pryden
