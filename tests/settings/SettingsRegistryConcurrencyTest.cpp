#include "settings/SettingsRegistry.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "detail/RegistryFixture.h"
#include "settings/TraceSettings.h"

namespace pryden {
namespace {

class SettingsRegistryConcurrencyTest : public test::RegistryFixture {};

// A reader racing with registration and reset sees the object or the empty-entry outcome (here its
// fallback or the error), never an empty pointer or a freed object.
TEST_F(SettingsRegistryConcurrencyTest, ReadersRacingWithResetAlwaysGetALiveObject) {
  constexpr int rounds = 2000;
  std::atomic<bool> done{false};
  std::atomic<int> emptyResults{0};
  std::atomic<int> registered{0};
  std::atomic<int> fallbacks{0};
  std::atomic<int> errors{0};
  std::atomic<int> reads{0};
  const auto fallback = std::make_shared<TraceSettings>();
  fallback->openTraceViewer = false;

  std::thread reader([&] {
    while (!done.load()) {
      const auto settings = registry().get<TraceSettings>(fallback);
      if (!settings) {
        emptyResults.fetch_add(1);
      } else if (settings == fallback) {
        fallbacks.fetch_add(1);
      } else if (settings->openTraceViewer) {  // reads the object: it must still be alive
        registered.fetch_add(1);
      }
      try {
        (void)registry().get<TraceSettings>();
      } catch (const SettingsRegistryError&) {
        errors.fetch_add(1);
      }
      reads.fetch_add(1);
    }
  });
  // Until the reader has raced with enough of the swaps.
  for (int i = 0; i < rounds || reads.load() < rounds; ++i) {
    registry().registerSettings<SettingsKey::TraceSettings>();
    registry().reset();
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(emptyResults.load(), 0);
  EXPECT_GT(registered.load() + fallbacks.load(), 0);
}

}  // namespace
}  // namespace pryden
