/*
 * Tests the preferences model and the window drawn over it. The model copies the user settings in
 * on load and writes them back on store, except for the port, which it only hands to a callback.
 * The fixture records what both callbacks receive, and the window tests build on the same fixture,
 * driving ImGui frames by hand to follow a button press through to the settings.
 */
#include "app/ui/PreferencesViewModel.h"

#include <imgui_internal.h>
#include <gtest/gtest.h>

#include "detail/ImGuiFrame.h"
#include "settings/EngineSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

// ImGui derives the window's ID from the part starting at ### and shows only the part before it.
// The tests look the window up by this same string.
constexpr const char* windowName = "Preferences###preferences";

// The callbacks only append, so an empty vector proves that no call was made, and the contents
// show how many calls came and in which order.
class PreferencesViewModelTest : public ::testing::Test {
protected:
  PreferencesViewModelTest()
      : model(&settings, [this](std::int32_t port) { portChanges.push_back(port); },
              [this](bool agreed) { consentChanges.push_back(agreed); }) {}

  SettingsManager& user() { return settings.userSettings; }

  // The settings and both vectors are declared before the model because it keeps using them:
  // members are constructed in this order and destroyed in reverse.
  EngineSettings settings;
  std::vector<std::int32_t> portChanges;
  std::vector<bool> consentChanges;
  PreferencesViewModel model;
};

// The port is 0 until a load, a value that store refuses.
TEST_F(PreferencesViewModelTest, ConstructionValues) {
  EXPECT_EQ(model.networkPort, 0);
  EXPECT_TRUE(model.updateCheckEnabled);
  EXPECT_EQ(model.updateInterval, shared::UpdateInterval::Daily);
  EXPECT_FALSE(model.sendAnonymousUsage) << "usage data is opt-in";
}

TEST_F(PreferencesViewModelTest, LoadReadsTheUserSettingsThroughTheirOverrides) {
  model.load();
  EXPECT_EQ(model.networkPort, 61056);
  EXPECT_TRUE(model.updateCheckEnabled);
  EXPECT_EQ(model.updateInterval, shared::UpdateInterval::Daily);
  EXPECT_FALSE(model.sendAnonymousUsage);

  user().setInt("NetworkListeningPort", 5000);
  // The third argument makes this an override, which wins over the 5000 set just before.
  user().setInt("NetworkListeningPort", 6000, true);
  user().setBool("EnableUpdateCheck", false);
  user().setString("UpdateCheckInterval", "monthly");
  user().setBool("SendAnonymousUsage", true);
  model.load();
  EXPECT_EQ(model.networkPort, 6000) << "a port from the command line shows";
  EXPECT_FALSE(model.updateCheckEnabled);
  EXPECT_EQ(model.updateInterval, shared::UpdateInterval::Monthly);
  EXPECT_TRUE(model.sendAnonymousUsage);
}

TEST_F(PreferencesViewModelTest, StoreWritesTheSwitchesAndHandsOnOnlyAChangedPort) {
  model.load();
  model.updateInterval = shared::UpdateInterval::Weekly;
  model.sendAnonymousUsage = true;
  model.store();
  // Store compares the port with the loaded one, and 61056 has not changed since the load.
  EXPECT_TRUE(portChanges.empty()) << "an unchanged port does not restart the listener";
  EXPECT_EQ(user().getString("UpdateCheckInterval", ""), "weekly");
  EXPECT_TRUE(user().getBool("SendAnonymousUsage", false));
  EXPECT_EQ(consentChanges, std::vector<bool>{true});
  EXPECT_FALSE(user().hasJsonField("NetworkListeningPort")) << "the port is the listener's to store";

  model.networkPort = 7000;
  model.store();
  // The first store passed nothing on, so this single entry comes from the edit to 7000.
  EXPECT_EQ(portChanges, std::vector<std::int32_t>{7000});
}

TEST_F(PreferencesViewModelTest, PortsNoListenerCanOpenAreRefused) {
  kalvo::test::LogCapture log;
  model.load();
  // 0 and 65536 sit just outside the accepted range of 1 to 65535. The other two lie further out
  // on either side.
  for (const std::int32_t port : {0, -1, 65536, 70000}) {
    SCOPED_TRACE(port);
    model.networkPort = port;
    model.store();
    EXPECT_TRUE(log.contains("[Preferences] Refused network port " + std::to_string(port)));
  }
  EXPECT_TRUE(portChanges.empty());
  // The highest valid port goes through right after four refusals, so a refusal does not block
  // later stores.
  model.networkPort = 65535;
  model.store();
  EXPECT_EQ(portChanges, std::vector<std::int32_t>{65535});
}

// The edited 1234 survives the load, which shows that a detached model reads nothing, and the
// missing field shows that it writes nothing.
TEST_F(PreferencesViewModelTest, DetachedModelNeitherLoadsNorStores) {
  model.detach();
  model.networkPort = 1234;
  model.sendAnonymousUsage = true;
  model.load();
  EXPECT_EQ(model.networkPort, 1234);
  model.store();
  EXPECT_FALSE(user().hasJsonField("SendAnonymousUsage"));
  EXPECT_TRUE(portChanges.empty());
}

// Calling an empty std::function throws, so store has to check it first. The changed port is then
// lost: it is not written to the settings either, and getInt returns its fallback of 0.
TEST_F(PreferencesViewModelTest, EmptyPortChangeFunctionDropsAChangedPort) {
  PreferencesViewModel silent(&settings, {});
  silent.load();
  silent.networkPort = 7001;
  silent.store();
  EXPECT_EQ(user().getInt("NetworkListeningPort", 0), 0);
}

TEST_F(PreferencesViewModelTest, IntervalChoices) {
  EXPECT_EQ(updateIntervalChoices(), (std::vector<std::string>{"On Startup", "Daily", "Weekly", "Monthly"}));
  struct Case {
    int index;
    shared::UpdateInterval interval;
  };
  const Case cases[] = {{0, shared::UpdateInterval::EveryStart},
                        {1, shared::UpdateInterval::Daily},
                        {2, shared::UpdateInterval::Weekly},
                        {3, shared::UpdateInterval::Monthly}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(updateIntervalForChoice(c.index), c.interval);
    EXPECT_EQ(choiceForUpdateInterval(c.interval), c.index);
  }
  // Indexes on either side of the list, -1 and 4, fall back to Daily. The value 9, which matches
  // no known interval, likewise falls back to Daily's index, 1.
  EXPECT_EQ(updateIntervalForChoice(-1), shared::UpdateInterval::Daily);
  EXPECT_EQ(updateIntervalForChoice(4), shared::UpdateInterval::Daily);
  EXPECT_EQ(choiceForUpdateInterval(static_cast<shared::UpdateInterval>(9)), 1);
}

// The window itself, driven by hand: the buttons and the close box are found by hovering.
class PreferencesWindowTest : public PreferencesViewModelTest {
protected:
  kalvo::test::ImGuiFrame imgui{800.0f, 600.0f};
  bool isOpen = true;
  // The window function returns whether the window stays open. Once it returns false, the
  // remaining frames of a click skip the drawing, so the window does not appear again and reload
  // the model.
  std::function<void()> draw = [this] {
    if (isOpen) {
      isOpen = drawPreferencesWindow(&model);
    }
  };

  // Opens the window afresh (it reloads the model when it appears).
  void open() {
    isOpen = true;
    imgui.frame(draw);
    // ImGui tests hovering against the windows of the frame before, so the window has to be drawn
    // once more before anything in it can be found.
    imgui.frame(draw);
  }
  // Finds the item by its label and clicks it. A failed ASSERT leaves only this helper, not the
  // calling test, which carries on to its own checks.
  void press(const std::string& idLabel) {
    const auto item = imgui.findItem(windowName, idLabel, draw);
    ASSERT_TRUE(item.has_value()) << idLabel;
    imgui.click(*item, draw);
  }
};

TEST_F(PreferencesWindowTest, NullModelDrawsNothing) {
  // Starts as true, so that the false checked below must come from the call.
  bool result = true;
  imgui.frame([&] { result = drawPreferencesWindow(nullptr); });
  EXPECT_FALSE(result);
  EXPECT_EQ(ImGui::FindWindowByName(windowName), nullptr);
}

TEST_F(PreferencesWindowTest, OkStoresTheEditsAndCloses) {
  open();
  // The edits go straight into the model in place of its widgets. They survive the frames drawn by
  // press because only an appearing window reloads the model.
  model.updateInterval = shared::UpdateInterval::Weekly;
  model.sendAnonymousUsage = true;
  press("OK");
  EXPECT_FALSE(isOpen);
  EXPECT_EQ(user().getString("UpdateCheckInterval", ""), "weekly");
  EXPECT_TRUE(user().getBool("SendAnonymousUsage", false));
  EXPECT_TRUE(model.isUsageConfirmed());
}

TEST_F(PreferencesWindowTest, CancelThrowsTheEditsAway) {
  open();
  model.updateInterval = shared::UpdateInterval::Weekly;
  model.sendAnonymousUsage = true;
  press("Cancel");
  EXPECT_FALSE(isOpen);
  // The field must be absent, not merely hold the old value. The model itself is back at the
  // loaded values too, so no edit lingers in it.
  EXPECT_FALSE(user().hasJsonField("UpdateCheckInterval"));
  EXPECT_EQ(model.updateInterval, shared::UpdateInterval::Daily);
  EXPECT_FALSE(model.sendAnonymousUsage);
  EXPECT_TRUE(consentChanges.empty());
}

TEST_F(PreferencesWindowTest, CloseBoxStoresNothingAndTheNextOpeningShowsTheStoredValues) {
  user().setBool("SendAnonymousUsage", true);
  open();
  ASSERT_TRUE(model.sendAnonymousUsage);
  model.sendAnonymousUsage = false;
  // ImGui's own label for the close box in a window's title bar.
  press("#CLOSE");
  EXPECT_FALSE(isOpen);
  EXPECT_TRUE(user().getBool("SendAnonymousUsage", false)) << "the file keeps the stored answer";
  EXPECT_TRUE(model.isUsageConfirmed()) << "an unconfirmed edit does not change the consent";
  EXPECT_TRUE(consentChanges.empty());

  // Changed while the window is closed, so the model can show it only if opening loads again.
  user().setString("UpdateCheckInterval", "monthly");
  open();
  EXPECT_TRUE(model.sendAnonymousUsage);
  EXPECT_EQ(model.updateInterval, shared::UpdateInterval::Monthly) << "reloaded from the settings";
}

TEST_F(PreferencesWindowTest, ComboShowsTheStoredIntervalAndAnUnknownWordBecomesDaily) {
  user().setString("UpdateCheckInterval", "fortnightly");
  open();
  EXPECT_EQ(model.updateInterval, shared::UpdateInterval::Daily);
  // The load leaves the unknown word in the settings; it is OK that replaces it with "daily".
  press("OK");
  EXPECT_EQ(user().getString("UpdateCheckInterval", ""), "daily");
}

}  // namespace
}  // namespace pryden
