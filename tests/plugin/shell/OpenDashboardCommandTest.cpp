/*
 * Runs the command that opens the dashboard, through the host as a menu or saved layout would. A
 * run opens the dialog if it is closed and sends an analytics event telling whether it was already
 * open. Restoring a layout opens the same dialog at its saved place. A recording analytics object
 * stands in for the real one so that the events can be read.
 */
#include "plugin/shell/OpenDashboardCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "analytics/RendererAnalyticsInstance.h"
#include "host/gui/DialogRegistry.h"
#include "host/plugins/Registration.h"
#include "plugin/constants/PluginIds.h"
#include "support/plugin/DashboardFixture.h"
#include "support/plugin/RecordingAnalytics.h"

namespace pryden {
namespace {

class OpenDashboardCommandTest : public test::DashboardFixture {
protected:
  void SetUp() override {
    DashboardFixture::SetUp();
    // Installed before a command can run, as each run sends an event; it is released before the
    // base fixture goes.
    kalvo::analytics::installRendererAnalytics(analytics);
    ASSERT_TRUE(registerOpenDashboardCommand());
  }
  void TearDown() override {
    kalvo::analytics::releaseRendererAnalytics();
    DashboardFixture::TearDown();
  }
  // Valid only after SetUp has registered the command, because the looked-up pointer is
  // dereferenced unchecked.
  static const OpenDashboardCommand& command() {
    return *static_cast<OpenDashboardCommand*>(kvhost::PluginRegistry::findCommand(kOpenDashboardCommandId));
  }
  // Shared with the installed analytics, so the test can still read what was sent through its own
  // pointer.
  std::shared_ptr<test::RecordingAnalytics> analytics = std::make_shared<test::RecordingAnalytics>();
};

TEST_F(OpenDashboardCommandTest, TheCommandIsRegisteredWithItsTexts) {
  const auto registration = kvhost::PluginRegistry::find(kOpenDashboardCommandId);
  ASSERT_TRUE(registration.has_value());
  EXPECT_EQ(registration->kind, kvhost::PluginKind::Command);
  EXPECT_EQ(registration->name.utf8(), "Kalvo Dashboard");
  EXPECT_FALSE(registration->help.IsEmpty());
  EXPECT_EQ(registration->flags, 0x10000000);
}

TEST_F(OpenDashboardCommandTest, TheCommandOpensTheDashboardOnceAndReportsWhetherItWasOpen) {
  ASSERT_TRUE(host.runCommand(kOpenDashboardCommandId));
  kvhost::GeDialog* dialog = host.findDialog(kOpenDashboardCommandId, 0);
  // The host must find the very dialog the command owns, not a second one.
  ASSERT_EQ(dialog, &command().dialog());
  const kvhost::DialogPlacement& placement = dialog->placement();
  EXPECT_EQ(placement.type, 20);
  EXPECT_EQ(placement.pluginId, kOpenDashboardCommandId);
  EXPECT_EQ(placement.x, -1);
  EXPECT_EQ(placement.y, -1);
  EXPECT_EQ(placement.width, 400);
  EXPECT_EQ(placement.height, 400);
  EXPECT_EQ(placement.subId, 0);
  // Counted after the first run, so an equal count shows that the second run made no further
  // dialog calls.
  const std::size_t calls = kvhost::DialogRegistry::calls().size();
  ASSERT_TRUE(host.runCommand(kOpenDashboardCommandId));
  EXPECT_EQ(kvhost::DialogRegistry::calls().size(), calls) << "nothing opened again";
  ASSERT_EQ(analytics->sent.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const ConnectorEvent& event = analytics->sent[i].event;
    EXPECT_EQ(event.name, "open_dashboard");
    ASSERT_EQ(event.attributes.size(), 1u);
    // The first run finds the dashboard closed and sends false; the second, with i at 1, finds it
    // open and sends true.
    EXPECT_EQ(std::get<bool>(event.attributes.at("AlreadyOpen")), i == 1);
  }
}

TEST_F(OpenDashboardCommandTest, ASavedLayoutReopensTheDashboard) {
  // The saved record carries the id 4711, which does not match the command, so the restore is
  // turned down.
  EXPECT_FALSE(host.restoreLayout(kOpenDashboardCommandId, {4711, 0, 10, 20, 300, 200})) << "another dialog's";
  ASSERT_TRUE(host.restoreLayout(kOpenDashboardCommandId, {kOpenDashboardCommandId, 0, 10, 20, 300, 200}));
  kvhost::GeDialog* dialog = host.findDialog(kOpenDashboardCommandId, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->placement().x, 10);
  // Restoring has to build the layout too, not just place an empty window.
  EXPECT_EQ(dialog->layout().title.utf8(), "Kalvo");
}

}  // namespace
}  // namespace pryden
