/*
 * Checks the interface controller without an engine or a real window: titles, viewport area,
 * fonts, theme, command ownership, preferences and input routing. A fixture supplies fresh
 * settings and a controller, and the tests drive ImGui directly, so no graphics backend is needed.
 * Where a frame is required the order is font folder, library setup, display size, NewFrame,
 * drawInterface, Render, and only then the queries. ImGui's current context is global rather than
 * part of the fixture, so tests that set up the library finish with shutdown, and others rely on
 * starting with no context.
 */
#include "app/ui/UiController.h"

#include <imgui.h>
#include <gtest/gtest.h>

#include "app/SceneCommands.h"
#include "detail/EngineFakes.h"
#include "detail/ImGuiFrame.h"
#include "settings/EngineSettings.h"
#include "settings/FrameInfo.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

// Keeps the numbers fixed at 2021, 1 and 3, so only the suffix and release channel vary between
// titles. The one-digit minor and patch make zero padding visible.
shared::VersionInformation version(std::string suffix, std::int32_t channel) {
  shared::VersionInformation record;
  record.application = "KALVO";
  record.major = 2021;
  record.minor = 1;
  record.patch = 3;
  record.build = "7e3b91c20";
  record.suffix = std::move(suffix);
  record.releaseChannel = channel;
  return record;
}

// Counts its own destruction.
class CountingCommand final : public ICommand {
public:
  // Holds a reference to the caller's counter, so that counter must still exist when the command
  // is destroyed.
  explicit CountingCommand(int& destroyed) : m_destroyed(destroyed) {}
  ~CountingCommand() override { ++m_destroyed; }
  bool execute() override { return true; }
  bool canExecute() const override { return true; }

private:
  int& m_destroyed;
};

class UiControllerTest : public ::testing::Test {
protected:
  std::shared_ptr<EngineSettings> settings = std::make_shared<EngineSettings>();
  // Initialised from settings, so it has to stay declared after it: members are built in
  // declaration order and destroyed in reverse.
  UiController controller{settings, version("", 4), nullptr, [](std::int32_t) {}};
};

TEST(UiControllerTitle, Versions) {
  struct Case {
    std::string suffix;
    std::int32_t channel;
    const char* title;
  };
  // The suffix comes before the channel word: "rc1" on channel 3 gives "rc1 Preview". Channels 4
  // and 2 add no word of their own, so "beta" on channel 2 shows just the suffix.
  const Case cases[] = {
      {"", 4, "KALVO 2021.01.03"},
      {"", 3, "KALVO 2021.01.03 Preview"},
      {"rc1", 3, "KALVO 2021.01.03 rc1 Preview"},
      {"beta", 2, "KALVO 2021.01.03 beta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(windowTitle(version(c.suffix, c.channel)), c.title);
  }
  // Two digits are a minimum width, not a limit: 12 stays 12 and 345 is not cut, while 1 and 3
  // above become 01 and 03.
  auto wide = version("", 4);
  wide.minor = 12;
  wide.patch = 345;
  EXPECT_EQ(formatTitleVersion(wide), "2021.12.345");
}

TEST_F(UiControllerTest, TitleWithoutEngineIsRefused) {
  kalvo::test::LogCapture log;
  std::vector<std::string> titles;
  controller.setTitleSink([&](const std::string& title) { titles.push_back(title); });
  controller.updateWindowTitle();
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "No Engine set!"));
  EXPECT_TRUE(titles.empty());
}

TEST_F(UiControllerTest, ViewportAreaIsInvalidWithoutAContextOrADisplay) {
  // Starts with a sum of 10, so a call that returned false without clearing the area would fail
  // the zero check below.
  ViewportArea area{1, 2, 3, 4};
  EXPECT_FALSE(controller.getViewportArea(area)) << "before the first frame";
  EXPECT_EQ(area.x0 + area.y0 + area.x1 + area.y1, 0.0f);

  controller.setFontFolder("/nonexistent");
  controller.setUpLibrary(nullptr);
  // GetIO needs a current context, so this can only follow setUpLibrary.
  ImGui::GetIO().DisplaySize = ImVec2(0.0f, 0.0f);
  area = ViewportArea{1, 2, 3, 4};
  EXPECT_FALSE(controller.getViewportArea(area)) << "a minimised window";
  EXPECT_EQ(area.x0 + area.y0 + area.x1 + area.y1, 0.0f);
  controller.shutdown();
}

TEST_F(UiControllerTest, ViewportAreaLeavesOutTheMenuAndStatusBars) {
  controller.setFontFolder("/nonexistent");
  controller.setUpLibrary(nullptr);
  ImGui::GetIO().DisplaySize = ImVec2(1280.0f, 720.0f);
  ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  UiPanels panels;
  // Each panel returns the height it used, and that is what the viewport area is reduced by.
  panels.mainMenu = [](UiController&, FrameInfo&) { return 32.0f; };
  panels.statusBar = [](UiController&, FrameInfo&) { return 30.0f; };
  controller.setPanels(std::move(panels));
  FrameInfo frameInfo;
  ImGui::NewFrame();
  // Must run between NewFrame and Render, because panels may issue widgets only inside a frame.
  // The bar heights gathered here are still used by getViewportArea after the frame has ended.
  controller.drawInterface(frameInfo);
  ImGui::Render();

  ViewportArea area;
  ASSERT_TRUE(controller.getViewportArea(area));
  EXPECT_EQ(area.x0, 0.0f);
  EXPECT_EQ(area.y0, 30.0f) << "the status bar is at the bottom, where GL's origin is";
  EXPECT_EQ(area.x1, 1280.0f);
  // The menu bar takes its 32 from the top: 720 - 32 = 688. With the status bar's 30 at the
  // bottom, 658 rows remain for the scene.
  EXPECT_EQ(area.y1, 688.0f);
  controller.shutdown();
}

TEST_F(UiControllerTest, EmptyPanelsTakeNoRoom) {
  controller.setFontFolder("/nonexistent");
  controller.setUpLibrary(nullptr);
  ImGui::GetIO().DisplaySize = ImVec2(320.0f, 240.0f);
  FrameInfo frameInfo;
  // Both windows are requested although no panels were set, so drawInterface has to clear the
  // flags itself.
  controller.showUpdateWindow = true;
  controller.showSceneInformation = true;
  ImGui::NewFrame();
  controller.drawInterface(frameInfo);
  ImGui::Render();
  ViewportArea area;
  ASSERT_TRUE(controller.getViewportArea(area));
  EXPECT_EQ(area.y0, 0.0f);
  EXPECT_EQ(area.y1, 240.0f);
  EXPECT_FALSE(controller.showUpdateWindow) << "a window nobody draws is closed";
  EXPECT_FALSE(controller.showSceneInformation);
  controller.shutdown();
}

TEST_F(UiControllerTest, MissingFontsAreLoggedAndTheBuiltInFontIsUsed) {
  kalvo::test::LogCapture log;
  kalvo::test::ScratchFolder empty;
  controller.setFontFolder(empty.path());
  controller.setUpLibrary(nullptr);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                           "Could not load font file: " + (empty.path() / "fonts/DroidSans.ttf").string()));
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                           "Could not load font file: " + (empty.path() / "fonts/fontawesome-webfont.ttf").string()));
  EXPECT_FALSE(controller.hasMainFont());
  // ImGui asserts in NewFrame when the font atlas is not built, so the fallback has to leave a
  // usable atlas.
  EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1) << "only the built-in font";
  controller.shutdown();
}

TEST_F(UiControllerTest, UnreadableFontFolderIsLoggedNotThrown) {
  kalvo::test::LogCapture log;
  kalvo::test::ScratchFolder scratch;
  // A path through a regular file: testing it fails with "not a directory".
  const auto file = scratch.write("plain", "x");
  controller.setFontFolder(file);
  // The std::filesystem calls that take no error_code report failures by throwing, and such an
  // exception must not escape the setup.
  EXPECT_NO_THROW(controller.setUpLibrary(nullptr));
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Could not load font file: "));
  EXPECT_FALSE(controller.hasMainFont());
  controller.shutdown();
}

TEST_F(UiControllerTest, PackagedFontsLoadAndTheIconsMergeIntoTheMainFont) {
  const std::filesystem::path folder = KALVO_APP_FONT_FOLDER;
  if (!std::filesystem::exists(folder / UiController::mainFontPath) ||
      !std::filesystem::exists(folder / UiController::iconFontPath)) {
    GTEST_SKIP() << "the font packages are not installed";
  }
  controller.setFontFolder(folder);
  controller.setUpLibrary(nullptr);
  ASSERT_TRUE(controller.hasMainFont());
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  // ImGui's merge mode adds glyphs to the preceding font instead of creating one; icons loaded
  // separately would make the size 3.
  ASSERT_EQ(atlas.Fonts.Size, 2) << "the built-in font and the main font with the icons merged into it";
  const ImFont* main = atlas.Fonts[1];
  // The plain FindGlyph returns a fallback glyph for a missing character, which would hide icons
  // that were not merged.
  EXPECT_NE(main->FindGlyphNoFallback(0xf015), nullptr) << "an icon glyph (home)";
  EXPECT_NE(main->FindGlyphNoFallback('A'), nullptr);
  EXPECT_EQ(main->FontSize, 16.0f);
  controller.shutdown();
}

TEST_F(UiControllerTest, ThemeAndLayoutFile) {
  // Set before setUpLibrary, since the layout file's path is derived from this folder.
  settings->settingsFolder = "/home/someone/.local/share/KALVO";
  controller.setFontFolder("/nonexistent");
  controller.setUpLibrary(nullptr);
  const ImGuiStyle& style = ImGui::GetStyle();
  struct Case {
    ImGuiCol slot;
    ImVec4 color;
  };
  const Case cases[] = {{ImGuiCol_Text, {0.94f, 0.94f, 0.94f, 1.0f}},
                        {ImGuiCol_MenuBarBg, {0.19f, 0.19f, 0.19f, 1.0f}},
                        {ImGuiCol_CheckMark, {0.98f, 0.59f, 0.12f, 1.0f}},
                        {ImGuiCol_ModalWindowDimBg, {0.8f, 0.8f, 0.8f, 0.35f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(style.Colors[c.slot].x, c.color.x);
    EXPECT_EQ(style.Colors[c.slot].w, c.color.w);
  }
  EXPECT_EQ(style.FramePadding.x, 3.0f);
  EXPECT_EQ(style.FramePadding.y, 4.0f);
  EXPECT_EQ(style.IndentSpacing, 20.0f);
  EXPECT_EQ(style.WindowRounding, 5.0f);
  EXPECT_EQ(style.FrameRounding, 3.0f);
  EXPECT_EQ(style.GrabRounding, 3.0f);
  // ImGui stores only the pointer for IniFilename, so the string behind it has to live as long as
  // the context uses it.
  EXPECT_STREQ(ImGui::GetIO().IniFilename, "/home/someone/.local/share/KALVO/imgui.ini");
  controller.shutdown();
}

TEST_F(UiControllerTest, ShutdownWithoutLoadDoesNothing) {
  controller.shutdown();
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
  EXPECT_FALSE(controller.isLoaded());
}

TEST_F(UiControllerTest, CommandsAreOwnedAndReplaced) {
  int destroyed = 0;
  controller.setActivateSceneCommand(std::make_unique<CountingCommand>(destroyed));
  auto second = std::make_unique<ActivateSceneCommand>(nullptr);
  // Taken before the move, which leaves second null.
  ICommand* secondPointer = second.get();
  controller.setActivateSceneCommand(std::move(second));
  EXPECT_EQ(destroyed, 1) << "the first activate command is deleted";
  EXPECT_EQ(controller.getActivateCommand(), secondPointer);
  EXPECT_NE(controller.getActivateSceneCommand(), nullptr) << "the engine's view of the same command";

  controller.setLoadSceneCommand(std::make_unique<CountingCommand>(destroyed));
  controller.setRemoveSceneCommand(std::make_unique<CountingCommand>(destroyed));
  // Releasing here matters for the counter too: the controller belongs to the fixture and outlives
  // the local destroyed, which the counting commands increment when deleted. The replaced command
  // made it 1, and the load and remove commands bring it to 3; the second activate command is not
  // counted.
  controller.releaseCommands();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(controller.getLoadSceneCommand(), nullptr);
  EXPECT_EQ(controller.getActivateCommand(), nullptr);
  EXPECT_EQ(controller.getActivateSceneCommand(), nullptr);
  EXPECT_EQ(controller.getRemoveSceneCommand(), nullptr);
}

TEST_F(UiControllerTest, UsagePermissionIsWhatTheUserConfirmed) {
  settings->userSettings.setBool("SendAnonymousUsage", true);
  controller.preferences().load();
  EXPECT_TRUE(controller.isSendAnonymousUsageEnabled());
  // Changes only the edited copy. The permission follows at store, so it reads true, still true,
  // then false.
  controller.preferences().sendAnonymousUsage = false;
  EXPECT_TRUE(controller.isSendAnonymousUsageEnabled()) << "an edit not confirmed with OK";
  controller.preferences().store();
  EXPECT_FALSE(controller.isSendAnonymousUsageEnabled());
}

TEST_F(UiControllerTest, WindowSwitchesWithoutEngineAreOff) {
  EXPECT_FALSE(controller.isVSyncEnabled());
  EXPECT_FALSE(controller.isAlwaysOnTop());
  EXPECT_FALSE(controller.toggleAlwaysOnTop());
  controller.toggleVSync();
  EXPECT_FALSE(controller.isVSyncEnabled());
}


TEST_F(UiControllerTest, PreferencesAreNotDrawnBeforeTheInterfaceLoaded) {
  controller.setFontFolder("/nonexistent");
  controller.setUpLibrary(nullptr);
  ImGui::GetIO().DisplaySize = ImVec2(320.0f, 240.0f);
  controller.showPreferences = true;
  FrameInfo frameInfo;
  ImGui::NewFrame();
  controller.drawInterface(frameInfo);
  ImGui::Render();
  EXPECT_FALSE(controller.showPreferences) << "the window has no model to edit yet";
  controller.shutdown();
}


// Keeps the handler the interface installs.
class HandlerWindow final : public test::FakeWindow {
public:
  HandlerWindow(test::Journal& journal, test::FakeClock& clock) : FakeWindow(journal, clock) {}
  // Takes ownership, so installing another handler would delete the earlier one.
  void setInputHandler(std::unique_ptr<InputHandler> handler) override { installed = std::move(handler); }
  std::unique_ptr<InputHandler> installed;
};

TEST_F(UiControllerTest, InputHandlerAsksTheInterfaceWhetherItWantsTheInput) {
  test::Journal journal;
  test::FakeClock clock;
  HandlerWindow window(journal, clock);
  // Installed before any context exists and kept throughout, so its callbacks must look up the
  // context on each call rather than remember it from installation.
  controller.setupInputHandler(window);
  ASSERT_NE(window.installed, nullptr);
  ASSERT_TRUE(window.installed->wantsKeyboard && window.installed->wantsMouse);
  EXPECT_FALSE(window.installed->wantsKeyboard()) << "without a context nothing is wanted";
  // Events before the interface loaded have no library state to feed and are dropped.
  window.installed->onKey(nullptr, 65, 0, 1, 0);
  window.installed->onCharacter(nullptr, 'a');

  controller.setFontFolder("/nonexistent");
  controller.setUpLibrary(nullptr);
  // Set by hand because no frame runs here; NewFrame would compute both flags itself. Opposite
  // values show that each callback reads its own flag.
  ImGui::GetIO().WantCaptureKeyboard = true;
  ImGui::GetIO().WantCaptureMouse = false;
  EXPECT_TRUE(window.installed->wantsKeyboard());
  EXPECT_FALSE(window.installed->wantsMouse());
  controller.shutdown();
}

}  // namespace
}  // namespace pryden
