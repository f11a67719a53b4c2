/*
 * Pins down what the preference getters and setters answer in three situations: world preferences
 * unavailable, entry missing, and entry stored. A table drives the getters; separate tests cover
 * the boolean reader's default, the setters and the port override. Tests change the stored state
 * directly through the fixture's preferences() and then compare what the accessors return.
 * Availability is switched on the host, which hides the stored entries without erasing them.
 */
#include "plugin/settings/PreferenceAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/HostState.h"
#include "host/values/BaseContainer.h"
#include "plugin/constants/PreferenceIds.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using kvhost::BaseContainer;
using kvhost::GeData;
using kvhost::Int32;

class PreferenceAccessTest : public test::PluginTest {
protected:
  // The fallback for the shader thread count depends on the machine; with 8 hardware threads it is
  // the 6 expected in the table.
  void SetUp() override { host.setHardwareThreadCount(8); }
  void TearDown() override {
    // The override is kept outside the preference container, so it would outlive a test that
    // leaves 65100 set. -1 is what networkPortOverride() answers when none was set.
    setNetworkPortOverride(-1);
    PluginTest::TearDown();
  }
  // The plug-in's sub-container, made when missing.
  BaseContainer& preferences() {
    // World preferences have to be available here. The result refers to the container held inside
    // the world container, not to the temporary passed in, so writes through it are what the
    // accessors read next.
    BaseContainer& world = host.worldPreferences();
    if (world.GetContainerInstance(kPreferencePageId) == nullptr) {
      world.SetContainer(kPreferencePageId, BaseContainer());
    }
    return *world.GetContainerInstance(kPreferencePageId);
  }
};

// These overloads bring every accessor's result to a string, so one table can hold rows of
// different return types.
std::string text(bool value) { return value ? "true" : "false"; }
std::string text(Int32 value) { return std::to_string(value); }
// The quotes make an empty path visible as '' in the table and in failure output.
std::string text(const std::string& value) { return "'" + value + "'"; }
// Numbers are not padded: 05.03.2021 13::07:09 comes out as 2021-3-5 13:7:9.
std::string text(const kvhost::DateTime& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day) + " " +
         std::to_string(d.hour) + ":" + std::to_string(d.minute) + ":" + std::to_string(d.second);
}

TEST_F(PreferenceAccessTest, EachAccessorAnswersItsColumnsForNoContainerAMissingEntryAndStoredValues) {
  struct Stored {
    GeData value;
    std::string expected;
  };
  // The answers without a container and without an entry are separate columns because they can
  // differ: the port gives -1 for the first and 0 for the second.
  struct Row {
    const char* accessor;
    Int32 id;
    std::function<std::string()> read;
    std::string unavailable;
    std::string missing;
    std::vector<Stored> stored;
  };
  // Each on/off preference shares the same answers: false without a container or entry, and true
  // for any stored number but 0, as the 5 shows. The function pointer is captured by value because
  // the row outlives this call.
  const auto boolRow = [](const char* name, Int32 id, bool (*read)()) {
    return Row{name, id, [read] { return text(read()); }, "false", "false",
               {{Int32{1}, "true"}, {Int32{0}, "false"}, {Int32{5}, "true"}}};
  };
  // Ids are written as plain numbers, so an accessor that reads a different entry fails its row.
  // Some rows map a stored choice to a value: interval choices 0 to 3 read as 1 to 4, and 7 falls
  // back to 2; preview choices 1 to 4 read as 128, 256, 512 and 1024, and 0 or 5 gives -1.
  const std::vector<Row> rows = {
      {"getNetworkPort", 11001, [] { return text(getNetworkPort()); }, "-1", "0", {{Int32{65100}, "65100"}}},
      {"getLiveUpdateInterval", 11002, [] { return text(getLiveUpdateInterval()); }, "40", "0",
       {{Int32{5}, "5"}, {Int32{1000}, "1000"}}},
      {"getStandalonePath", 11003, [] { return text(getStandalonePath()); }, "''", "''",
       {{kvhost::Filename("/opt/KALVO/Kalvo"), "'/opt/KALVO/Kalvo'"}, {GeData("/opt/KALVO/Kalvo"), "''"}}},
      boolRow("getAutoStartStandaloneDefault", 11004, &getAutoStartStandaloneDefault),
      boolRow("getCloseStandaloneOnExit", 11005, &getCloseStandaloneOnExit),
      boolRow("getAutoUpdateCheck", 11101, &getAutoUpdateCheck),
      {"getUpdateCheckInterval", 11102, [] { return text(getUpdateCheckInterval()); }, "1", "1",
       {{Int32{0}, "1"}, {Int32{1}, "2"}, {Int32{2}, "3"}, {Int32{3}, "4"}, {Int32{7}, "2"}}},
      {"getLastUpdateCheck", 11103, [] { return text(getLastUpdateCheck()); }, "2000-1-1 0:0:0", "2000-1-1 0:0:0",
       {{GeData("05.03.2021 13::07:09"), "2021-3-5 13:7:9"}, {Int32{7}, "2000-1-1 0:0:0"},
        {GeData("last week"), "2000-1-1 0:0:0"}}},
      {"getUpdateChannel", 11104, [] { return text(getUpdateChannel()); }, "4", "4",
       {{Int32{1}, "0"}, {Int32{2}, "1"}, {Int32{7}, "4"}}},
      {"getMaterialPreviewSize", 11201, [] { return text(getMaterialPreviewSize()); }, "512", "-1",
       {{Int32{0}, "-1"}, {Int32{1}, "128"}, {Int32{2}, "256"}, {Int32{3}, "512"}, {Int32{4}, "1024"}, {Int32{5}, "-1"}}},
      {"getShaderRenderThreadCount", 11202, [] { return text(getShaderRenderThreadCount()); }, "6", "0",
       {{Int32{3}, "3"}}},
      boolRow("getClearSceneBeforeFinalRender", 11301, &getClearSceneBeforeFinalRender),
      boolRow("getAlternateShaderBake", 11302, &getAlternateShaderBake),
      boolRow("getShowLiveStatistics", 11304, &getShowLiveStatistics),
      boolRow("getAnalyticsSwitch", 11401, &getAnalyticsSwitch),
      {"getRendererSelection", 90010, [] { return text(getRendererSelection()); }, "0", "0",
       {{Int32{0}, "0"}, {Int32{1}, "1"}, {Int32{5}, "1"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.accessor);
    host.setWorldPreferencesAvailable(false);
    EXPECT_EQ(row.read(), row.unavailable) << "container unavailable";
    host.setWorldPreferencesAvailable(true);
    // Empties the container but keeps it, so the next read meets a missing entry and not a missing
    // container.
    preferences().FlushAll();
    EXPECT_EQ(row.read(), row.missing) << "entry missing";
    for (const Stored& stored : row.stored) {
      // Each value replaces the one before under the same id, so no flush is needed in between.
      preferences().SetData(row.id, stored.value);
      EXPECT_EQ(row.read(), stored.expected) << "stored";
    }
  }
}

// The reader has a bool and an Int32 form. Without a container the Int32 default 7 comes back as
// it is, while with a container the result is reduced to 0 or 1, so a stored 3 reads as 1.
TEST_F(PreferenceAccessTest, TheBooleanReaderAnswersItsDefaultOnlyWithoutAContainer) {
  host.setWorldPreferencesAvailable(false);
  EXPECT_TRUE(getPreferenceBool(11304, true));
  EXPECT_EQ(getPreferenceBool(11304, Int32{7}), 7);  // unchanged
  host.setWorldPreferencesAvailable(true);
  EXPECT_FALSE(getPreferenceBool(11304, true)) << "a missing entry reads 0";
  EXPECT_EQ(getPreferenceBool(11304, Int32{7}), 0);
  preferences().SetInt32(11304, 3);
  EXPECT_TRUE(getPreferenceBool(11304, false));
  EXPECT_EQ(getPreferenceBool(11304, Int32{7}), 1);
}

TEST_F(PreferenceAccessTest, WritersStoreOneEntryAndNothingWithoutAContainer) {
  // The setters run before preferences() is first called, so the container has to be made by them
  // and not by the helper.
  setRendererSelection(1);
  setLastUpdateCheck(kvhost::DateTime{2021, 3, 5, 13, 7, 9});
  setPreferenceBool(11304, true);
  setPreferenceInt(11002, 120);
  EXPECT_EQ(preferences().GetInt32(90010), 1);
  // The date is kept as text with a doubled colon after the hour, the same form
  // getLastUpdateCheck() parses.
  EXPECT_EQ(preferences().GetString(11103).utf8(), "05.03.2021 13::07:09");
  // On/off values are stored as integers and not as a boolean type.
  EXPECT_EQ(preferences().GetType(11304), kvhost::kDataInt32);
  EXPECT_EQ(preferences().GetInt32(11304), 1);
  EXPECT_EQ(preferences().GetInt32(11002), 120);
  // Both setters now have nowhere to write. The old 120 and 1 must still be there once the
  // container is reachable again.
  host.setWorldPreferencesAvailable(false);
  setPreferenceInt(11002, 250);
  setRendererSelection(0);
  host.setWorldPreferencesAvailable(true);
  EXPECT_EQ(preferences().GetInt32(11002), 120);
  EXPECT_EQ(preferences().GetInt32(90010), 1);
}

TEST_F(PreferenceAccessTest, APortOverrideAboveZeroWinsOverTheStoredPort) {
  preferences().SetInt32(11001, 61056);
  EXPECT_EQ(networkPortOverride(), -1);
  struct Case {
    Int32 override;
    Int32 port;
  };
  // Only an override above zero counts: 65100 is answered itself, while 0 and -5 fall through to
  // the stored 61056.
  for (const Case c : {Case{65100, 65100}, Case{0, 61056}, Case{-5, 61056}}) {
    SCOPED_TRACE(c.override);
    setNetworkPortOverride(c.override);
    EXPECT_EQ(getNetworkPort(), c.port);
    EXPECT_EQ(preferences().GetInt32(11001), 61056) << "the preference is never changed by it";
  }
  // With no container the port would read -1, so getting 65100 shows that the override is looked
  // at first.
  setNetworkPortOverride(65100);
  host.setWorldPreferencesAvailable(false);
  EXPECT_EQ(getNetworkPort(), 65100) << "checked before the container";
}

}  // namespace
}  // namespace pryden
