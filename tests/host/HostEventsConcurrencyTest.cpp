/*
 * Exercises the special-event queue across threads: workers post, and a registered message plug-in
 * collects what the pump hands over. Posting merely queues an event; delivery needs a later pump
 * on the main thread, either through the scenario or from its timer loop. Delivered events leave
 * the pending count but stay in the record of posted events, which the merging check reads
 * afterwards.
 */
#include "host/threads/HostEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "detail/HostTest.h"
#include "host/MessageIds.h"
#include "host/plugins/MessageData.h"
#include "host/plugins/Registration.h"
#include "host/services/HostFacts.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using HostEventsTest = test::ScenarioTest;

constexpr Int32 kDispatch = 2739366;
constexpr Int32 kPreviewSwitch = 2751320;

struct Delivery {
  Int32 id;
  UInt p1;
  UInt p2;
  bool onMainThread;
};

// Notes the thread of each delivery along with its data, so the tests can tell where the message
// arrived. The two parameters travel as void pointers in the container and are cast back to
// integers.
class Recorder : public MessageData {
public:
  Bool CoreMessage(Int32 id, const BaseContainer& message) override {
    deliveries.push_back({id, reinterpret_cast<UInt>(message.GetVoid(BFM_CORE_PAR1)),
                          reinterpret_cast<UInt>(message.GetVoid(BFM_CORE_PAR2)), IsMainThread()});
    // An unset std::function throws when called, hence the check. The delivery is already stored
    // when the hook runs, so a hook that posts does not disturb it.
    if (onDelivery) {
      onDelivery(id);
    }
    return true;
  }

  std::vector<Delivery> deliveries;
  std::function<void(Int32)> onDelivery;
};

Recorder* registerRecorder() {
  auto* recorder = new Recorder;
  EXPECT_TRUE(RegisterMessagePlugin(1000001, "Recorder", 0, recorder));
  return recorder;
}

// Four threads post one event of each id, with the thread's number in the parameters.
void postFromFourThreads() {
  std::vector<std::thread> threads;
  for (UInt t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      SpecialEventAdd(kDispatch, t, 100 + t);
      SpecialEventAdd(kPreviewSwitch, 10 + t, 200 + t);
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
}

TEST_F(HostEventsTest, EventsFromFourThreadsArriveOnTheMainPumpOnePerEventOrMerged) {
  Recorder* recorder = registerRecorder();
  postFromFourThreads();
  // Four threads with two events each leave eight pending.
  EXPECT_EQ(HostEvents::pendingCount(), 8u);
  EXPECT_TRUE(recorder->deliveries.empty()) << "nothing arrives before the pump";

  EXPECT_EQ(host.pumpEvents(), 8);
  ASSERT_EQ(recorder->deliveries.size(), 8u);
  std::vector<std::pair<UInt, UInt>> dispatch, preview;
  for (const Delivery& d : recorder->deliveries) {
    EXPECT_TRUE(d.onMainThread);
    (d.id == kDispatch ? dispatch : preview).push_back({d.p1, d.p2});
  }
  // The threads interleave freely, so the arrival order is not fixed and both lists are sorted
  // before comparing.
  std::sort(dispatch.begin(), dispatch.end());
  std::sort(preview.begin(), preview.end());
  EXPECT_EQ(dispatch, (std::vector<std::pair<UInt, UInt>>{{0, 100}, {1, 101}, {2, 102}, {3, 103}}));
  EXPECT_EQ(preview, (std::vector<std::pair<UInt, UInt>>{{10, 200}, {11, 201}, {12, 202}, {13, 203}}));
  EXPECT_EQ(host.pumpEvents(), 0) << "a pump delivers each event once";

  // Merged: one message per id, with the parameters of the first event of that id.
  host.setEventMerging(true);
  recorder->deliveries.clear();
  postFromFourThreads();
  EXPECT_EQ(host.pumpEvents(), 2);
  ASSERT_EQ(recorder->deliveries.size(), 2u);
  const auto first = [&](Int32 id) {
    const auto events = HostEvents::events();
    // The record still holds the eight events of the first round, so the search covers just the
    // last eight. The result is returned by value because the local list ends with the lambda.
    return *std::find_if(events.end() - 8, events.end(), [&](const HostEvent& e) { return e.value == id; });
  };
  for (const Delivery& d : recorder->deliveries) {
    SCOPED_TRACE(d.id);
    EXPECT_EQ(d.p1, first(d.id).p1);
    EXPECT_EQ(d.p2, first(d.id).p2);
  }
  EXPECT_NE(recorder->deliveries[0].id, recorder->deliveries[1].id);
}

TEST_F(HostEventsTest, AnEventPostedDuringDeliveryArrivesAtTheNextPump) {
  Recorder* recorder = registerRecorder();
  recorder->onDelivery = [](Int32 id) {
    // Reacting to one id alone keeps the follow-up event from posting another in turn.
    if (id == kDispatch) {
      SpecialEventAdd(kPreviewSwitch, 1, 2);
    }
  };
  SpecialEventAdd(kDispatch);
  EXPECT_EQ(host.pumpEvents(), 1);
  ASSERT_EQ(recorder->deliveries.size(), 1u);
  EXPECT_EQ(HostEvents::pendingCount(), 1u);
  EXPECT_EQ(host.pumpEvents(), 1);
  ASSERT_EQ(recorder->deliveries.size(), 2u);
  EXPECT_EQ(recorder->deliveries[1].id, kPreviewSwitch);
  EXPECT_EQ(recorder->deliveries[1].p1, 1u);
  EXPECT_EQ(recorder->deliveries[1].p2, 2u);

  // The timers' main loop pumps too.
  SpecialEventAdd(kDispatch, 5, 6);
  host.runTimers(2);
  // The hook is still installed, so the dispatch event brings a preview event after it: 2 + 2 = 4
  // deliveries.
  EXPECT_EQ(recorder->deliveries.size(), 4u);
}

TEST_F(HostEventsTest, APumpOffTheMainThreadDeliversNothing) {
  Recorder* recorder = registerRecorder();
  SpecialEventAdd(kDispatch);
  kalvo::test::LogCapture log;
  // Starts at -1 so that the 0 below must come from the pump. The join comes before the read, so
  // the worker's write is visible.
  Int32 sent = -1;
  std::thread([&] { sent = HostEvents::pump(); }).join();
  EXPECT_EQ(sent, 0);
  EXPECT_TRUE(log.contains("[Host] the special events are delivered on the main thread only"));
  EXPECT_TRUE(recorder->deliveries.empty());
  EXPECT_EQ(HostEvents::pendingCount(), 1u);
}

}  // namespace
}  // namespace kvhost
