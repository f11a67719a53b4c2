#pragma once

#include <gtest/gtest.h>

#include "plugin/constants/TrackedParameters.h"
#include "plugin/settings/DashboardSettingsObject.h"
#include "plugin/settings/SettingsRoom.h"
#include "support/plugin/FakeLiveServices.h"
#include "support/plugin/FakeParseServices.h"
#include "support/plugin/PluginTest.h"

namespace pryden::test {

// The dashboard's tests (settings room and shell): the plug-in's resources, the dashboard's settings
// object registered and the settings room started as the module's start does, with the fakes of the
// rooms the dashboard reaches (final-render queries, the engine window). Header only: the tests
// that use it link the settings room and testsupport_parsing.
class DashboardFixture : public PluginTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(loadPluginResources());
    ASSERT_TRUE(registerDashboardSettingsObject());
    resetTrackedParameters();
    SettingsRoom::start();
  }
  void TearDown() override {
    SettingsRoom::end();
    resetTrackedParameters();
    PluginTest::TearDown();
  }

  InstalledEngineWindowSwitch engineWindow;
  InstalledFinalRenderQueries queries;
};

}  // namespace pryden::test
