#pragma once

#include <gtest/gtest.h>

#include "plugin/constants/ITrackedParameterWriter.h"
#include "plugin/constants/TrackedParameters.h"
#include "plugin/settings/DashboardSettingsObject.h"
#include "support/plugin/FakeLiveServices.h"
#include "support/plugin/FakeParseServices.h"
#include "support/plugin/PluginTest.h"

namespace pryden::test {

// The plug-in's resources, the dashboard's settings object registered and its writer installed as
// the module's start does, with the fakes of the rooms the dashboard reaches (final-render queries,
// the engine window).
class DashboardFixture : public PluginTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(loadPluginResources());
    ASSERT_TRUE(registerDashboardSettingsObject());
    resetTrackedParameters();
    TrackedParameterWriter::install(DashboardSettingsObject::trackedParameterWriter());
  }
  void TearDown() override {
    TrackedParameterWriter::install(nullptr);
    DashboardSettingsObject::releaseInstance();
    resetTrackedParameters();
    PluginTest::TearDown();
  }

  InstalledEngineWindowSwitch engineWindow;
  InstalledFinalRenderQueries queries;
};

}  // namespace pryden::test
