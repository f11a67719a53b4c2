/*
 * Lets three threads read the tracked live parameters while the main thread changes them, and
 * counts the values that nobody had set. The writer alternates between loading a stored container
 * and setting values directly, so both ways of writing overlap with the reads.
 */
#include "plugin/constants/TrackedParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/values/BaseContainer.h"
#include "support/plugin/FakeLiveServices.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

class TrackedParametersConcurrencyTest : public test::PluginTest {
protected:
  void TearDown() override {
    // The parameters outlive a single test, so they are reset here, while the fixture's installed
    // services still exist.
    resetTrackedParameters();
    PluginTest::TearDown();
  }
  test::InstalledParameterWriter writer;
  test::InstalledEngineWindowSwitch engineWindow;
};

// The scene hook's evaluations, the final render and the viewport read the values while the main
// thread sets and loads them.
TEST_F(TrackedParametersConcurrencyTest, ReadersSeeOnlyValuesThatWereSetWhileTheMainThreadSetsAndLoads) {
  TrackedLiveParameters& p = trackedLive();
  std::atomic<bool> stop{false};
  std::atomic<int> strays{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const kvhost::Int32 width = p.fixedWidth.value();
        const kvhost::Int32 previous = p.fixedWidth.previous();
        const double factor = p.resolutionFactor.value();
        // Each value is checked by itself, because a reader may see the new width with the old
        // factor. The accepted values must also cover the state before the first write, as the
        // readers start earlier.
        if ((width != 1280 && width != 1920) || (previous != 1280 && previous != 1920) ||
            (factor != 1.0 && factor != 0.5)) {
          ++strays;
        }
        p.meshes.isLiveUpdateEnabled();
        p.showEngineWindow.value();
      }
    });
  }
  kvhost::BaseContainer stored;
  stored.SetInt32(30030, 1920);
  stored.SetFloat(30020, 0.5);
  stored.SetInt32(20040, 1);
  for (int round = 0; round < 2000; ++round) {
    if (round % 2 == 0) {
      for (IParam* param : trackedParameters()) {
        param->load(stored);
      }
    } else {
      p.fixedWidth.set(1280);
      p.resolutionFactor.set(1.0);
      p.meshes.set(3);
      p.showEngineWindow.set(false);
    }
  }
  // Has to be set before the joins, as the readers loop until they see it.
  stop = true;
  for (std::thread& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(strays.load(), 0);
}

}  // namespace
}  // namespace pryden
