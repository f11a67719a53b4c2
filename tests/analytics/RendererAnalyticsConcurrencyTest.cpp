/*
 * Runs the client against its real file transport to check that events from several threads all
 * reach the disk and that it can be destroyed while work is queued. The transport writes on its
 * own worker, so the tests poll the event file, one line per event, instead of expecting it to be
 * complete when a send call returns.
 */
#include "analytics/RendererAnalytics.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/FileTransport.h"
#include "detail/AnalyticsTestFolder.h"

namespace kalvo::analytics::renderer {
namespace {

// The client with its default file transport: callbacks, the hardware event and the permission
// checks run on the transport's worker while callers on several threads submit events.
class RendererAnalyticsConcurrencyTest : public test::AnalyticsTestFolder {
protected:
  AnalyticsOptions options() const {
    // No transport factory is set, which is what selects the file transport.
    AnalyticsOptions o;
    o.productionTitleId = "prod-title";
    o.localAppDataFolder = m_localAppData;
    return o;
  }

  std::filesystem::path eventsFile() const {
    return m_localAppData / "KALVO" / "pf_data" / "prod-title" / "orvel" / FileTransport::defaultFileName;
  }

  std::size_t lineCount() const {
    // A file that does not exist yet simply counts as 0 lines, so polling may start before the
    // first write.
    std::ifstream in(eventsFile());
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }

  bool waitForLines(std::size_t expected) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lineCount() < expected) {
      // The deadline turns a lost event into a failure after 20 seconds instead of an endless
      // loop.
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static pryden::shared::VersionInformation version() {
    pryden::shared::VersionInformation v;
    v.application = "orvel";
    return v;
  }
};

TEST_F(RendererAnalyticsConcurrencyTest, EventsFromSeveralThreadsAreAllWritten) {
  // Declared before the client, so it is destroyed after it: the worker may still call the
  // permission function, which holds a reference to this flag.
  std::atomic<bool> consent{true};
  RendererAnalytics analytics(options());
  analytics.init(AnalyticsHardwareInfo{}, version(), [&] { return consent.load(); });
  constexpr int threadCount = 4;
  constexpr int eventsPerThread = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&analytics, t] {
      for (int i = 0; i < eventsPerThread; ++i) {
        analytics.sendConnectorEvent(SourceToolInfo{"c4d", 2023, t, i}, ConnectorEvent{"tick", {{"n", i}}});
      }
    });
  }
  // Joining only proves that the events were submitted. The wait below then expects 4 * 25 + 1 =
  // 101 lines.
  for (auto& thread : threads) thread.join();
  // Every event plus the hardware report of the first start.
  EXPECT_TRUE(waitForLines(threadCount * eventsPerThread + 1)) << lineCount();
  EXPECT_TRUE(analytics.isLoggedIn());
}

TEST_F(RendererAnalyticsConcurrencyTest, DestructionWhileEventsAreQueuedIsClean) {
  for (int round = 0; round < 10; ++round) {
    std::atomic<bool> consent{true};
    auto analytics = std::make_unique<RendererAnalytics>(options());
    analytics->init(AnalyticsHardwareInfo{}, version(), [&] { return consent.load(); });
    std::thread sender([&] {
      for (int i = 0; i < 50; ++i) {
        analytics->sendConnectorEvent(SourceToolInfo{"c4d", 2023, 0, i}, ConnectorEvent{"tick", {}});
        if (i == 25) consent = false;  // the user changes their mind half-way
      }
    });
    // The sender uses the client through a reference and must be finished before the client is
    // destroyed.
    sender.join();
    analytics.reset();  // stops the worker; no callback may run afterwards
  }
  // The test has no value to compare; it passes when all ten rounds end without a crash or a hang.
  SUCCEED();
}

}  // namespace
}  // namespace kalvo::analytics::renderer
