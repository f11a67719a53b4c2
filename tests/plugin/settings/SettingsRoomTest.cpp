/*
 * Follows the settings room through one start and end. While it runs, setting a tracked parameter
 * also writes into the dashboard object; after the end the writer slot is empty and a set logs an
 * error instead. The object has to be registered before the start.
 */
#include "plugin/settings/SettingsRoom.h"

#include <gtest/gtest.h>

#include "host/nodes/BaseObject.h"
#include "plugin/constants/TrackedParameters.h"
#include "plugin/core/InstallSlot.h"
#include "plugin/settings/DashboardSettingsObject.h"
#include "support/LogCapture.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

class SettingsRoomTest : public test::PluginTest {
protected:
  void TearDown() override {
    // Tracked parameters are shared beyond a test, so the 1080 and 900 set here must not reach the
    // next one.
    resetTrackedParameters();
    PluginTest::TearDown();
  }
};

// Also answers false for a slot name that is not listed.
bool isInstalled(const std::string& slot) {
  for (const InstallSlotState& state : InstallSlots::states()) {
    if (state.name == slot) {
      return state.isInstalled;
    }
  }
  return false;
}

TEST_F(SettingsRoomTest, ItsStartLetsTrackedParametersWriteIntoTheDashboardAndItsEndStopsThem) {
  ASSERT_TRUE(registerDashboardSettingsObject());
  SettingsRoom::start();
  EXPECT_TRUE(isInstalled("ITrackedParameterWriter"));
  kvhost::BaseObject* dashboard = DashboardSettingsObject::instance();
  ASSERT_NE(dashboard, nullptr);
  trackedLive().fixedHeight.set(1080);
  EXPECT_EQ(dashboard->GetDataInstance()->GetInt32(30040), 1080);

  SettingsRoom::end();
  EXPECT_FALSE(isInstalled("ITrackedParameterWriter"));
  // Has to exist before the set, whose error line it collects.
  kalvo::test::LogCapture log;
  trackedLive().fixedHeight.set(900);
  EXPECT_TRUE(log.contains("[Slots] ERROR: ITrackedParameterWriter was used before settings installed it"))
      << log.text();
  expectUninstalledUse({"ITrackedParameterWriter"});
  // The settings object went with the end: a new one starts from its initial values, the set
  // after the end reached none.
  EXPECT_EQ(DashboardSettingsObject::instance()->GetDataInstance()->GetInt32(30040), 720);
  // The check above made a new object after the room had ended, so the test releases it itself.
  DashboardSettingsObject::releaseInstance();
}

}  // namespace
}  // namespace pryden
