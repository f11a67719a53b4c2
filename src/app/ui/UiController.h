#pragma once

// The standalone program's user interface: Dear ImGui drawn over the rendered frame in the GLFW
// window through the library's GLFW and OpenGL 3 back ends. The application creates it for each
// run and hands it to the engine, which owns it: the engine installs its input handler and loads
// it once the window exists, asks it which rectangle the 3D view may use and whether keyboard and
// mouse belong to the interface, and lets it draw once per frame after the renderer.
//
// The main menu, the status bar and the other windows are drawn through `UiPanels`; an empty
// panel draws nothing (a bar that draws nothing takes no height).
//
// Main thread only (the engine's), with the OpenGL context current from `load` to `shutdown`.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/ui/PreferencesViewModel.h"
#include "app/windows/ISceneRecordUpdates.h"
#include "engine/IUiController.h"
#include "gl/GpuDurationQuery.h"
#include "scenemodel/VersionInformation.h"

struct GLFWwindow;
struct ImFont;
struct ImFontConfig;

namespace pryden {

class ApplicationUpdater;
class ICommand;
class UiController;
struct EngineSettings;

// The parts of the interface drawn by their own windows. Each is called once per frame inside
// the interface's frame; any may be empty.
struct UiPanels {
  // Draw the bar and return its height in pixels (0 when nothing was drawn).
  std::function<float(UiController&, FrameInfo&)> mainMenu;
  std::function<float(UiController&, FrameInfo&)> statusBar;
  // Draw one frame of the window and return whether it stays open.
  std::function<bool(UiController&)> updateWindow;
  std::function<bool(UiController&)> sceneInformation;
  // Refreshes what the scene-information window shows; called once when the interface loads.
  std::function<void(UiController&)> refreshSceneInformation;
  // Only while the developer interface is enabled.
  std::function<void(UiController&, FrameInfo&)> developerWindow;
};

// "<major>.<minor>.<patch>", minor and patch with at least two digits, then " <suffix>" when there
// is one and " Preview" on the preview channel: 2021.01.03 rc1 Preview.
std::string formatTitleVersion(const shared::VersionInformation& version);
// The window title: the application name, a blank and formatTitleVersion.
std::string windowTitle(const shared::VersionInformation& version);

class UiController final : public IUiController {
public:
  // Below the font folder: the build copies them there from Debian's font packages.
  static constexpr const char* mainFontPath = "fonts/DroidSans.ttf";
  static constexpr const char* iconFontPath = "fonts/fontawesome-webfont.ttf";
  static constexpr const char* layoutFileName = "imgui.ini";

  // Builds the preferences model; touches neither the UI library nor OpenGL. The settings and the
  // updater (may be null) must outlive the controller.
  UiController(std::shared_ptr<EngineSettings> settings, shared::VersionInformation version,
               ApplicationUpdater* updater, PreferencesViewModel::PortChange portChange,
               PreferencesViewModel::UsageConsentChange usageConsentChange = {});
  ~UiController() override;
  UiController(const UiController&) = delete;
  UiController& operator=(const UiController&) = delete;

  // IUiController
  void load(PrydenEngine& engine) override;
  void shutdown() override;
  void onSceneUpdate(IPrydenScene* activeScene) override;
  void draw(FrameInfo& frameInfo) override;
  // Minimum (0, status bar height), maximum (width, height - menu bar height) of the display:
  // the GL viewport, origin bottom left. False (all zero) before the first frame and while the
  // display has no size.
  bool getViewportArea(ViewportArea& area) const override;
  bool wantCaptureKeyboard() const override;
  bool wantCaptureMouse() const override;
  void setupInputHandler(IWindowManager& window) override;
  IActivateSceneCommand* getActivateSceneCommand() override;

  // The interface of one frame, between the library's NewFrame and Render (the back ends are
  // driven by draw). Needs a library context.
  void drawInterface(FrameInfo& frameInfo);

  // Sets the library up on the engine's window: context, back ends, theme, layout file, fonts.
  // Split from load for tests that have a context but no window (`window` may be null: then no
  // back end is started).
  void setUpLibrary(GLFWwindow* window);
  // Adds the default font, the main font and the merged icon font, and builds the atlas.
  void loadFonts();
  // Where the font paths start: the executable's folder unless set (tests).
  void setFontFolder(std::filesystem::path folder) { m_fontFolder = std::move(folder); }
  // Adds a font file to the atlas; null (with "Could not load font file: <path>" logged) when it
  // does not exist or cannot be tested.
  static ImFont* loadFont(const std::filesystem::path& path, float sizePixels, const ImFontConfig* config,
                          const std::uint16_t* glyphRanges);

  void setPanels(UiPanels panels) { m_panels = std::move(panels); }

  void setLoadSceneCommand(std::unique_ptr<ICommand> command);
  void setActivateSceneCommand(std::unique_ptr<ICommand> command);
  void setRemoveSceneCommand(std::unique_ptr<ICommand> command);
  ICommand* getLoadSceneCommand() const { return m_loadSceneCommand.get(); }
  ICommand* getActivateCommand() const { return m_activateSceneCommand.get(); }
  ICommand* getRemoveSceneCommand() const { return m_removeSceneCommand.get(); }
  // Where the developer window sends its edits of the active scene's records; null: nowhere.
  void setSceneRecordUpdates(std::unique_ptr<ISceneRecordUpdates> updates) { m_sceneRecordUpdates = std::move(updates); }
  ISceneRecordUpdates* getSceneRecordUpdates() const { return m_sceneRecordUpdates.get(); }
  // Deletes the three commands (load, activate, remove) and the scene-record updates, which all
  // reach the facade.
  void releaseCommands();

  bool isVSyncEnabled() const;
  bool isAlwaysOnTop() const;
  void toggleVSync();
  void setAlwaysOnTop(bool on);
  bool toggleAlwaysOnTop();

  // What the user confirmed in the preferences ("OK"), not an edit still open in the window.
  bool isSendAnonymousUsageEnabled() const { return m_preferences.isUsageConfirmed(); }
  // Refreshes the scene-information window's record (once at load).
  void updateSceneInformation();
  // Sets the window title; without engine logs "No Engine set!".
  void updateWindowTitle();
  // Where the title goes; the default sets the application window's title (none: nothing).
  void setTitleSink(std::function<void(const std::string&)> sink) { m_titleSink = std::move(sink); }
  // Hands a web address to the browser; empty text does nothing.
  void openInShell(const std::string& text) const;

  // State the menus and windows read and set.
  bool showSceneInformation = false;
  bool showPreferences = false;
  bool showUpdateWindow = false;
  bool isDeveloperUiEnabled() const { return m_developerUiEnabled; }
  float getMenuBarHeight() const { return m_menuBarHeight; }
  float getStatusBarHeight() const { return m_statusBarHeight; }
  const std::string& getVideoMemoryText() const { return m_videoMemoryText; }
  const std::filesystem::path& getLayoutFilePath() const { return m_layoutFilePath; }
  bool hasMainFont() const { return m_mainFont != nullptr; }
  bool isLoaded() const { return m_isLoaded; }
  PrydenEngine* getEngine() const { return m_engine; }
  PreferencesViewModel& preferences() { return m_preferences; }
  const std::shared_ptr<EngineSettings>& settings() const { return m_settings; }
  const shared::VersionInformation& version() const { return m_version; }
  ApplicationUpdater* updater() const { return m_updater; }
  // The interface's own GPU time of the last timed frame, nanoseconds (0 before one was timed).
  std::uint64_t getUiGpuNanoseconds() const {
    return m_uiGpuQuery.isInitialized() ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, m_uiGpuQuery.getDuration())) : 0;
  }

private:
  std::shared_ptr<EngineSettings> m_settings;
  shared::VersionInformation m_version;
  ApplicationUpdater* m_updater;
  PreferencesViewModel m_preferences;
  UiPanels m_panels;
  std::function<void(const std::string&)> m_titleSink;
  PrydenEngine* m_engine = nullptr;
  PreferencesViewModel* m_preferencesWindowModel = nullptr;
  bool m_developerUiEnabled = false;
  float m_menuBarHeight = 0.0f;
  float m_statusBarHeight = 0.0f;
  ImFont* m_mainFont = nullptr;
  bool m_isLoaded = false;
  bool m_hasContext = false;
  bool m_hasBackEnds = false;
  quillo::gl::GpuDurationQuery m_uiGpuQuery;
  std::filesystem::path m_fontFolder;
  std::filesystem::path m_layoutFilePath;
  // The library keeps a pointer to the layout file's name: it lives as long as the controller.
  std::string m_layoutFileText;
  std::string m_videoMemoryText;
  std::unique_ptr<ICommand> m_loadSceneCommand;
  std::unique_ptr<ICommand> m_activateSceneCommand;
  std::unique_ptr<ICommand> m_removeSceneCommand;
  std::unique_ptr<ISceneRecordUpdates> m_sceneRecordUpdates;
};

}  // namespace pryden
