/*
 * Runs the preference accessors on threads other than the main one. The first test follows the
 * container from absent to made: a worker's read finds none and leaves none, the main thread's
 * read makes it, and a second worker then reads the port stored there. The second test keeps four
 * readers going while the main thread edits the page, and counts each value that was not among
 * those stored. Workers put their results into locals or atomics, and the checks on them run after
 * the join.
 */
#include "plugin/settings/PreferenceAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/values/BaseContainer.h"
#include "plugin/constants/PreferenceIds.h"
#include "plugin/settings/PrydenGlobalPreferences.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using kvhost::BaseContainer;
using kvhost::Int32;

using PreferenceAccessConcurrencyTest = test::PluginTest;

TEST_F(PreferenceAccessConcurrencyTest, OnlyTheMainThreadMakesTheContainerOtherThreadsOnlyLookItUp) {
  ASSERT_EQ(host.worldPreferences().GetContainerInstance(kPreferencePageId), nullptr);
  Int32 portOnWorker = 0;
  // Starts as true, and the port as 0, so a worker that assigned nothing would fail both checks
  // below.
  bool madeOnWorker = true;
  std::thread worker([&] {
    portOnWorker = getNetworkPort();
    const PreferenceLock lock;
    madeOnWorker = getPreferenceContainer(lock) != nullptr;
  });
  worker.join();
  EXPECT_EQ(portOnWorker, -1) << "answered as without a container";
  EXPECT_FALSE(madeOnWorker);
  EXPECT_EQ(host.worldPreferences().GetContainerInstance(kPreferencePageId), nullptr);
  EXPECT_EQ(getNetworkPort(), 0);  // the main thread makes it, empty
  BaseContainer* preferences = host.worldPreferences().GetContainerInstance(kPreferencePageId);
  ASSERT_NE(preferences, nullptr);
  preferences->SetInt32(kPrefNetworkPort, 61056);
  std::thread reader([&] { portOnWorker = getNetworkPort(); });
  reader.join();
  EXPECT_EQ(portOnWorker, 61056);
}

TEST_F(PreferenceAccessConcurrencyTest, ReadersOnFourThreadsSeeOnlyStoredValuesWhileThePageStores) {
  ASSERT_TRUE(registerPrydenGlobalPreferences());
  kvhost::BaseList2D* page = host.openPreferencePage(kPreferencePageId);  // every default in place
  ASSERT_NE(page, nullptr);
  const std::set<Int32> ports = {61056, 61001, 61002};
  const std::set<std::string> dates = {"01.01.2021 00::00:00", "02.01.2021 00::00:00"};
  // The default for this entry comes from the clock, so it is replaced with a known date before a
  // reader starts; otherwise its first reads would count as stray.
  ASSERT_TRUE(host.editParameter(page, kvhost::DescID(kPrefLastUpdateCheck), kvhost::GeData(*dates.begin())));
  std::atomic<bool> stop{false};
  std::atomic<int> strayValues{0};
  std::atomic<int> reads{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        if (ports.count(getNetworkPort()) == 0) {
          ++strayValues;
        }
        const kvhost::DateTime last = getLastUpdateCheck();
        // Text that does not parse reads as 2000-1-1, so a half-written date is counted here as
        // well as a wrong one.
        if (last.year != 2021 || last.month != 1 || (last.day != 1 && last.day != 2)) {
          ++strayValues;
        }
        // These two results are dropped; the calls only add more kinds of reads alongside the
        // stores.
        getStandalonePath();
        getShowLiveStatistics();
        ++reads;
      }
    });
  }
  // Runs at least 300 rounds and goes on until 100 reads are done, so slowly starting threads
  // still overlap with the stores. The port alternates: round 0 stores 61001, round 1 stores
  // 61002.
  for (int round = 0; round < 300 || reads.load() < 100; ++round) {
    ASSERT_TRUE(host.editParameter(page, kvhost::DescID(kPrefNetworkPort), kvhost::GeData(Int32{61001 + round % 2})));
    ASSERT_TRUE(host.editParameter(page, kvhost::DescID(kPrefLastUpdateCheck),
                                   kvhost::GeData(*std::next(dates.begin(), round % 2))));
    ASSERT_TRUE(host.editParameter(page, kvhost::DescID(kPrefShowLiveStatistics), kvhost::GeData(Int32{round % 2})));
  }
  // Must come before the joins, since the readers loop until they see it.
  stop = true;
  for (std::thread& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(strayValues.load(), 0);
}

}  // namespace
}  // namespace pryden
