/*
 * Checks that plug-in events reach the analytics instance together with a record of the host tool.
 * That record is shared state: the first reported event fills it from the host version, and later
 * events reuse it until it is reset. The tests install a recording instance and read back what was
 * sent.
 */
#include "plugin/core/PluginUsageEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "analytics/RendererAnalyticsInstance.h"
#include "host/scenario/HostScenario.h"
#include "support/plugin/RecordingAnalytics.h"

namespace pryden {
namespace {

using test::RecordingAnalytics;

class PluginUsageEventsTest : public ::testing::Test {
protected:
  // The record outlives a single test, so it is cleared before and after; otherwise a version from
  // an earlier test would be sent again.
  void SetUp() override { resetAnalyticsHostInfo(); }
  void TearDown() override {
    kalvo::analytics::releaseRendererAnalytics();
    resetAnalyticsHostInfo();
  }
  kvhost::HostScenario host;
};

TEST_F(PluginUsageEventsTest, TheHostRecordComesFromTheHostVersion) {
  struct Case {
    kvhost::Int32 version;
    int major;
    int minor;
  };
  // The last three digits are the minor version as a number, so 21007 gives 21 and 7, without the
  // zeros.
  for (const auto& c : {Case{21200, 21, 200}, Case{21999, 21, 999}, Case{21007, 21, 7}}) {
    SCOPED_TRACE(c.version);
    // Without the reset the second case would still send 21 and 200 from the first.
    resetAnalyticsHostInfo();
    // "?" and -1 mark a record that is not filled yet.
    EXPECT_EQ(analyticsHostInfo().id, "?");
    EXPECT_EQ(analyticsHostInfo().major, -1);
    host.setHostVersion(c.version);
    auto recorder = std::make_shared<RecordingAnalytics>();
    kalvo::analytics::installRendererAnalytics(recorder);
    reportPluginEvent({"check_update", {}});
    ASSERT_EQ(recorder->sent.size(), 1u);
    const HostToolInfo& sent = recorder->sent[0].host;
    EXPECT_EQ(sent.id, "c4d");
    EXPECT_EQ(sent.major, c.major);
    EXPECT_EQ(sent.minor, c.minor);
    EXPECT_EQ(sent.patch, 0);
    EXPECT_TRUE(isAnalyticsHostInfoFilled());
  }
}

TEST_F(PluginUsageEventsTest, EventsReachTheAnalyticsInstanceOnceItRunsWithTheRecordFilledOnce) {
  host.setHostVersion(21200);
  // Before the analytics client starts the do-nothing instance takes the event.
  reportPluginEvent({"open_dashboard", {{"AlreadyOpen", false}}});
  // The record is filled even though no client has started.
  EXPECT_TRUE(isAnalyticsHostInfoFilled());

  auto recorder = std::make_shared<RecordingAnalytics>();
  kalvo::analytics::installRendererAnalytics(recorder);
  host.setHostVersion(22000);  // the record stays as first filled
  // The explicit string and int32 types select the alternatives that std::get asks for below.
  ConnectorEvent event{"c4d_to_kv_mat", {{"Zeta", std::string("z")}, {"Mode", true}, {"Count", std::int32_t{3}}}};
  reportPluginEvent(event);
  reportPluginEvent({"print_scene_info", {}});
  ASSERT_EQ(recorder->sent.size(), 2u);
  EXPECT_EQ(recorder->sent[0].host.minor, 200);
  EXPECT_EQ(recorder->sent[1].host.minor, 200);
  EXPECT_EQ(recorder->sent[0].event.name, "c4d_to_kv_mat");
  std::vector<std::string> order;
  for (const auto& [name, value] : recorder->sent[0].event.attributes) {
    order.push_back(name);
  }
  // Attributes arrive sorted by name, not in the order Zeta, Mode, Count in which they were given.
  EXPECT_EQ(order, (std::vector<std::string>{"Count", "Mode", "Zeta"}));
  EXPECT_EQ(std::get<bool>(recorder->sent[0].event.attributes.at("Mode")), true);
  EXPECT_EQ(std::get<std::int32_t>(recorder->sent[0].event.attributes.at("Count")), 3);
  EXPECT_EQ(recorder->sent[1].event.name, "print_scene_info");
}

}  // namespace
}  // namespace pryden
