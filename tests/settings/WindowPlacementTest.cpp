/*
 * Checks how a window's position and display options are read from settings stores.
 * WindowPlacement::fromSettings needs the four edges in the store's JSON and a caller-supplied
 * test that says whether a monitor shows the rectangle; otherwise it returns null.
 * storeWindowPlacement writes the same keys back, which closes the round trip.
 * DisplaySettings::readFromSettings draws on two stores, application and user, and takes each
 * tested field from just one of them.
 */
#include "settings/WindowPlacement.h"

#include <vector>

#include <gtest/gtest.h>

#include "settings/DisplaySettings.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsManager.h"

namespace pryden {
namespace {

// Two monitors side by side, the secondary left of the primary: (-1920, 0) .. (0, 1080) and
// (0, 0) .. (1920, 1080).
bool onDualMonitors(const WindowPlacement& p) {
  const struct {
    int left, top, right, bottom;
  } monitors[] = {{-1920, 0, 0, 1080}, {0, 0, 1920, 1080}};
  for (const auto& m : monitors) {
    // Right and bottom edges are exclusive, so rectangles that merely touch do not overlap. A
    // window from -1000 to 0 is on the left monitor, but for the primary one its right edge fails
    // 0 > 0.
    if (p.left < m.right && p.right > m.left && p.top < m.bottom && p.bottom > m.top) {
      return true;
    }
  }
  return false;
}

// Leaves WindowState unset, so a caller that cares about it must add it. The arguments go left,
// top, right, bottom, not position and size.
SettingsManager storeWith(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  SettingsManager user;
  user.setInt("WindowLeft", left);
  user.setInt("WindowTop", top);
  user.setInt("WindowRight", right);
  user.setInt("WindowBottom", bottom);
  return user;
}

// The empty and inside-out rectangles must be turned down by fromSettings itself, because
// onDualMonitors accepts them. For {500, 500, 100, 100} on the primary monitor, 500 < 1920 and 100
// > 0 hold across, and 500 < 1080 and 100 > 0 hold down. The window above every monitor is left to
// the monitor test: its bottom edge fails -100 > 0.
TEST(WindowPlacementTest, StoredPlacementsAreTakenWhenAMonitorShowsThem) {
  const struct {
    const char* name;
    WindowPlacement stored;
    bool accepted;
  } cases[] = {
      {"primary monitor", {100, 50, 1124, 818, 1}, true},
      {"one pixel", {0, 0, 1, 1, 1}, true},
      {"maximised on the left edge", {-8, -8, 1928, 1048, 3}, true},
      {"wholly on the left monitor", {-1800, 100, -200, 900, 1}, true},
      {"left monitor, right edge at 0", {-1000, 0, 0, 700, 1}, true},
      {"above every monitor", {0, -900, 800, -100, 1}, false},
      {"right of every monitor", {2000, 0, 2800, 600, 1}, false},
      {"empty rectangle", {100, 100, 100, 400, 1}, false},
      {"turned inside out", {500, 500, 100, 100, 1}, false},
      {"the missing-key defaults", {-1, -1, -1, -1, 8}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsManager user = storeWith(c.stored.left, c.stored.top, c.stored.right, c.stored.bottom);
    user.setInt("WindowState", c.stored.showState);
    const auto placement = WindowPlacement::fromSettings(user, onDualMonitors);
    ASSERT_EQ(placement != nullptr, c.accepted);
    if (placement) {
      EXPECT_EQ(*placement, c.stored);
    }
  }
}

TEST(WindowPlacementTest, MissingKeysOverridesAndNoMonitorsGiveNothing) {
  EXPECT_FALSE(WindowPlacement::fromSettings(SettingsManager(), onDualMonitors));
  SettingsManager partial = storeWith(10, 10, 500, 500);
  // One missing edge is enough to reject the placement, even with the other three stored.
  partial.remove("WindowLeft");
  EXPECT_FALSE(WindowPlacement::fromSettings(partial, onDualMonitors));

  // Only the JSON counts: an override alone is no stored placement.
  SettingsManager overridden;
  for (const char* key : {"WindowLeft", "WindowTop", "WindowRight", "WindowBottom"}) {
    overridden.setInt(key, 100, true);
  }
  EXPECT_FALSE(WindowPlacement::fromSettings(overridden, onDualMonitors));

  const SettingsManager stored = storeWith(10, 10, 500, 500);
  // A test that rejects every rectangle stands for a system without a usable monitor.
  EXPECT_FALSE(WindowPlacement::fromSettings(stored, [](const WindowPlacement&) { return false; }));
  // With no monitor test supplied the result is null as well, not a call through an empty
  // function.
  EXPECT_FALSE(WindowPlacement::fromSettings(stored, {}));
}

// Unlike the four edges, the state is optional, and 8 takes its place when the key is absent.
TEST(WindowPlacementTest, WithoutAStateTheWindowShowsWithoutActivation) {
  const auto placement = WindowPlacement::fromSettings(storeWith(10, 20, 30, 40), onDualMonitors);
  ASSERT_TRUE(placement);
  EXPECT_EQ(placement->showState, 8);
}

// The rectangle has negative coordinates but lies on the left monitor, so onDualMonitors accepts
// it when it is read back.
TEST(WindowPlacementTest, StoringRoundTripsAndAnEmptyPlacementRemovesTheKeys) {
  SettingsManager user;
  user.setBool("WindowVsync", false);
  const auto placement = std::make_shared<WindowPlacement>(WindowPlacement{-1900, -20, -100, 1000, 3});
  user.storeWindowPlacement(placement);
  EXPECT_EQ(user.toJsonText(),
            R"({"WindowBottom":1000,"WindowLeft":-1900,"WindowRight":-100,"WindowState":3,"WindowTop":-20,"WindowVsync":false})");
  const auto back = WindowPlacement::fromSettings(user, onDualMonitors);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *placement);

  // Storing an empty placement removes all five window keys, so an old position cannot return at
  // the next read. The unrelated WindowVsync stays.
  user.storeWindowPlacement({});
  EXPECT_EQ(user.toJsonText(), R"({"WindowVsync":false})");
}

TEST(DisplaySettingsTest, EmptyStoresGiveTheDefaultWindow) {
  const EngineSettings stores;
  DisplaySettings display;
  // These values are set beforehand to show that reading overwrites the whole struct. The result
  // must equal a fresh DisplaySettings apart from the four fields set on expected below.
  display.samples = 4;
  display.depthBits = 24;
  display.stencilBits = 8;
  DisplaySettings::readFromSettings(display, stores);
  DisplaySettings expected;
  expected.width = 1024;
  expected.height = 768;
  expected.title = "KALVO";
  expected.vsync = true;
  EXPECT_EQ(display, expected);
  EXPECT_FALSE(WindowPlacement::fromSettings(stores.userSettings, onDualMonitors));
}

// Gives the application and user stores different values for the same key, so a read from the
// wrong one shows: the width must be 800 and not 1, and vsync must be false although the
// application store says true.
TEST(DisplaySettingsTest, EachFieldComesFromItsStore) {
  EngineSettings stores;
  SettingsManager& app = stores.applicationSettings;
  SettingsManager& user = stores.userSettings;
  app.setInt("WindowWidth", 800);
  app.setInt("WindowHeight", 600);
  app.setBool("WindowFullscreen", true);
  // Display settings are read through the normal getters, so an override counts here, unlike for a
  // stored window placement.
  app.setBool("WindowHidden", true, true);  // a command-line override
  app.setString("AppVersion", "Kalvo v1.02.03");
  app.setInt("RefreshRate", 60);
  user.setBool("WindowAlwaysOnTop", true);
  user.setBool("WindowVsync", false);
  // Keys in the wrong store are not read.
  user.setInt("WindowWidth", 1);
  app.setBool("WindowVsync", true);

  DisplaySettings display;
  DisplaySettings::readFromSettings(display, stores);
  EXPECT_EQ(display.width, 800);
  EXPECT_EQ(display.height, 600);
  EXPECT_TRUE(display.fullscreen);
  EXPECT_TRUE(display.hidden);
  EXPECT_EQ(display.title, "Kalvo v1.02.03");
  EXPECT_EQ(display.refreshRate, 60);
  EXPECT_TRUE(display.alwaysOnTop);
  EXPECT_FALSE(display.vsync);
}

// The setting is compared with 1 and not treated as a truth value, so 2 and -1 leave the debug
// context off just as 0 does.
TEST(DisplaySettingsTest, OnlyDebugContextOneAsksForADebugContext) {
  for (const auto& [value, expected] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, false}, {-1, false}}) {
    SCOPED_TRACE(value);
    EngineSettings stores;
    stores.applicationSettings.setInt("DebugContext", value);
    DisplaySettings display;
    DisplaySettings::readFromSettings(display, stores);
    EXPECT_EQ(display.debugContext, expected);
  }
}

}  // namespace
}  // namespace pryden
