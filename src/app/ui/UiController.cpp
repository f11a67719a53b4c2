/*
 * Puts a Dear ImGui interface over the rendered frame and manages its whole life. load gathers the
 * startup state and calls setUpLibrary, which ends in loadFonts. After that, draw brackets
 * drawInterface with the library's frame calls, and shutdown takes the library down again. The bar
 * heights returned by the panels in one frame are kept and become the rectangle that
 * getViewportArea reports. m_hasContext and m_hasBackEnds guard the library calls, so input and
 * drawing requests that come before load or after shutdown have no effect. The scene commands are
 * owned here and can be released separately from the library.
 */
#include "app/ui/UiController.h"

#include <array>
#include <iomanip>
#include <sstream>
#include <system_error>
#include <utility>

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "app/ApplicationUpdater.h"
#include "app/SceneCommands.h"
#include "app/windows/DeveloperWindowModel.h"
#include "base/data/qRuntimeLogger.h"
#include "engine/GlfwWindowManager.h"
#include "engine/GpuMemoryMonitor.h"
#include "engine/PrydenEngine.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsRegistry.h"
#include "settings/TraceSettings.h"
#include "gl/Info.h"
#include "logging/Log.h"
#include "platform/Folders.h"
#include "platform/UrlOpener.h"

namespace pryden {

namespace {

// One override of the theme: slot is the index into ImGuiStyle::Colors, so the order of the
// table's rows does not matter.
struct ThemeColor {
  ImGuiCol slot;
  ImVec4 color;
};

// The library's dark style with these colours over it; slots not listed keep the dark values.
const std::array<ThemeColor, 48> themeColors = {{
    {ImGuiCol_Text, {0.94f, 0.94f, 0.94f, 1.0f}},
    {ImGuiCol_TextDisabled, {0.5f, 0.5f, 0.5f, 1.0f}},
    {ImGuiCol_WindowBg, {0.24f, 0.24f, 0.24f, 1.0f}},
    {ImGuiCol_ChildBg, {1.0f, 1.0f, 1.0f, 0.04f}},
    {ImGuiCol_PopupBg, {0.19f, 0.19f, 0.19f, 1.0f}},
    {ImGuiCol_Border, {0.31f, 0.31f, 0.31f, 1.0f}},
    {ImGuiCol_BorderShadow, {0.0f, 0.0f, 0.0f, 0.0f}},
    {ImGuiCol_FrameBg, {0.16f, 0.16f, 0.16f, 1.0f}},
    {ImGuiCol_FrameBgHovered, {0.31f, 0.31f, 0.31f, 1.0f}},
    {ImGuiCol_FrameBgActive, {0.39f, 0.39f, 0.39f, 1.0f}},
    {ImGuiCol_TitleBg, {0.19f, 0.19f, 0.19f, 1.0f}},
    {ImGuiCol_TitleBgActive, {0.35f, 0.35f, 0.35f, 1.0f}},
    {ImGuiCol_TitleBgCollapsed, {0.2f, 0.2f, 0.2f, 1.0f}},
    {ImGuiCol_MenuBarBg, {0.19f, 0.19f, 0.19f, 1.0f}},
    {ImGuiCol_ScrollbarBg, {0.19f, 0.19f, 0.19f, 1.0f}},
    {ImGuiCol_ScrollbarGrab, {0.31f, 0.31f, 0.31f, 1.0f}},
    {ImGuiCol_ScrollbarGrabHovered, {1.0f, 1.0f, 1.0f, 0.5f}},
    {ImGuiCol_ScrollbarGrabActive, {0.98f, 0.59f, 0.12f, 1.0f}},
    {ImGuiCol_CheckMark, {0.98f, 0.59f, 0.12f, 1.0f}},
    {ImGuiCol_SliderGrab, {0.47f, 0.47f, 0.47f, 1.0f}},
    {ImGuiCol_SliderGrabActive, {1.0f, 1.0f, 1.0f, 0.5f}},
    {ImGuiCol_Button, {0.35f, 0.35f, 0.35f, 1.0f}},
    {ImGuiCol_ButtonHovered, {1.0f, 1.0f, 1.0f, 0.38f}},
    {ImGuiCol_ButtonActive, {0.98f, 0.59f, 0.12f, 1.0f}},
    {ImGuiCol_Header, {0.41f, 0.41f, 0.41f, 1.0f}},
    {ImGuiCol_HeaderHovered, {1.0f, 1.0f, 1.0f, 0.38f}},
    {ImGuiCol_HeaderActive, {0.98f, 0.59f, 0.12f, 1.0f}},
    {ImGuiCol_Separator, {0.43f, 0.43f, 0.5f, 0.5f}},
    {ImGuiCol_SeparatorHovered, {0.98f, 0.59f, 0.12f, 0.64f}},
    {ImGuiCol_SeparatorActive, {0.98f, 0.59f, 0.12f, 1.0f}},
    {ImGuiCol_ResizeGrip, {0.35f, 0.35f, 0.35f, 0.5f}},
    {ImGuiCol_ResizeGripHovered, {0.35f, 0.35f, 0.35f, 0.77f}},
    {ImGuiCol_ResizeGripActive, {0.75f, 0.75f, 0.75f, 0.95f}},
    {ImGuiCol_Tab, {0.35f, 0.35f, 0.35f, 1.0f}},
    {ImGuiCol_TabHovered, {1.0f, 1.0f, 1.0f, 0.38f}},
    {ImGuiCol_TabActive, {0.5f, 0.5f, 0.5f, 1.0f}},
    {ImGuiCol_TabUnfocused, {0.08f, 0.08f, 0.08f, 0.97f}},
    {ImGuiCol_TabUnfocusedActive, {0.39f, 0.39f, 0.39f, 1.0f}},
    {ImGuiCol_PlotLines, {0.61f, 0.61f, 0.61f, 1.0f}},
    {ImGuiCol_PlotLinesHovered, {1.0f, 0.43f, 0.35f, 1.0f}},
    {ImGuiCol_PlotHistogram, {0.98f, 0.59f, 0.12f, 1.0f}},
    {ImGuiCol_PlotHistogramHovered, {1.0f, 0.78f, 0.52f, 1.0f}},
    {ImGuiCol_TextSelectedBg, {0.75f, 0.75f, 0.75f, 0.35f}},
    {ImGuiCol_DragDropTarget, {0.98f, 0.59f, 0.12f, 1.0f}},
    {ImGuiCol_NavHighlight, {0.26f, 0.59f, 0.98f, 1.0f}},
    {ImGuiCol_NavWindowingHighlight, {1.0f, 1.0f, 1.0f, 0.7f}},
    {ImGuiCol_NavWindowingDimBg, {0.8f, 0.8f, 0.8f, 0.2f}},
    {ImGuiCol_ModalWindowDimBg, {0.8f, 0.8f, 0.8f, 0.35f}},
}};

// The icon font's glyphs: zero-terminated pairs of first and last code point.
constexpr std::array<ImWchar, 3> iconGlyphRanges = {0xf000, 0xf2e0, 0};

// Needs a style whose colours are already filled, as only the listed slots are written. The frame
// padding set here is the base value that drawInterface doubles for most windows.
void applyTheme(ImGuiStyle& style) {
  for (const auto& entry : themeColors) {
    style.Colors[entry.slot] = entry.color;
  }
  style.FramePadding = ImVec2(3.0f, 4.0f);
  style.IndentSpacing = 20.0f;
  style.WindowRounding = 5.0f;
  style.FrameRounding = 3.0f;
  style.GrabRounding = 3.0f;
}

void setApplicationWindowTitle(const std::string& title) {
  if (GLFWwindow* window = GlfwWindowManager::applicationWindow()) {
    glfwSetWindowTitle(window, title.c_str());
  }
}

}  // namespace

// The field width lasts for one output only, so it is set again before the patch number. It is a
// minimum and cuts nothing off: 2024, 5 and 12 give 2024.05.12, and a minor of 123 would be
// written whole.
std::string formatTitleVersion(const shared::VersionInformation& version) {
  std::ostringstream text;
  text << version.major << '.' << std::setw(2) << std::setfill('0') << version.minor << '.' << std::setw(2)
       << std::setfill('0') << version.patch;
  if (!version.suffix.empty()) {
    text << ' ' << version.suffix;
  }
  if (version.releaseChannel == 3) {
    text << " Preview";
  }
  return text.str();
}

std::string windowTitle(const shared::VersionInformation& version) {
  return version.application + " " + formatTitleVersion(version);
}

// m_preferences takes its raw pointer from m_settings, not from the parameter, which has been
// moved from by then. This relies on m_settings being declared before m_preferences; that order
// also makes the settings pointer outlive the model on destruction.
UiController::UiController(std::shared_ptr<EngineSettings> settings, shared::VersionInformation version,
                           ApplicationUpdater* updater, PreferencesViewModel::PortChange portChange,
                           PreferencesViewModel::UsageConsentChange usageConsentChange)
    : m_settings(std::move(settings)),
      m_version(std::move(version)),
      m_updater(updater),
      m_preferences(m_settings.get(), std::move(portChange), std::move(usageConsentChange)),
      m_titleSink(setApplicationWindowTitle),
      m_fontFolder(quillo::platform::executableFolder()) {}

// The commands go first, while the other members still exist. shutdown returns at once if the
// engine has already called it.
UiController::~UiController() {
  m_removeSceneCommand.reset();
  m_activateSceneCommand.reset();
  m_loadSceneCommand.reset();
  shutdown();
}

// The order matters. m_engine must be set before updateWindowTitle, which otherwise only logs a
// warning. The panels must have been handed over by setPanels before this call, or the scene
// information is not refreshed here. m_isLoaded comes last, once the GPU query that shutdown has
// to release has been initialized.
void UiController::load(PrydenEngine& engine) {
  m_engine = &engine;
  m_preferencesWindowModel = &m_preferences;
  m_preferences.load();
  updateSceneInformation();
  showUpdateWindow = m_updater != nullptr && m_updater->isUpdateAvailable();
  const std::int64_t videoMemoryKb = quillo::gl::Info::getVideoMemoryKb();
  // The figure arrives in kilobytes and is passed on in bytes: 8388608 becomes 8589934592. Zero or
  // less counts as unknown and leaves the text empty.
  m_videoMemoryText = videoMemoryKb > 0 ? formatMemorySize(static_cast<double>(videoMemoryKb) * 1024.0, true) : "";
  updateWindowTitle();
  setUpLibrary(GlfwWindowManager::applicationWindow());
  m_uiGpuQuery.initialize();
  m_isLoaded = true;
}

void UiController::setUpLibrary(GLFWwindow* window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  m_hasContext = true;
  if (window != nullptr) {
    // The input handler forwards GLFW's events; the back end must not install callbacks of its own.
    m_hasBackEnds = ImGui_ImplGlfw_InitForOpenGL(window, false) && ImGui_ImplOpenGL3_Init(nullptr);
    if (!m_hasBackEnds) {
      LOG(WARNING) << "[UiController] Could not start the user interface's GLFW and OpenGL back ends";
    }
  }
  // Must run before applyTheme, because it writes the library's colours and would undo the
  // overrides.
  ImGui::StyleColorsDark();
  applyTheme(ImGui::GetStyle());
  ImGuiIO& io = ImGui::GetIO();
  // The library reads the layout file in its first NewFrame, so the name has to be in place before
  // any frame is drawn.
  if (m_settings && !m_settings->settingsFolder.empty()) {
    m_layoutFilePath = m_settings->settingsFolder / layoutFileName;
    m_layoutFileText = m_layoutFilePath.string();
    io.IniFilename = m_layoutFileText.c_str();
  } else {
    // A null name turns the layout file off. Left alone, the library would use its default name in
    // the working directory.
    io.IniFilename = nullptr;
  }
  loadFonts();
}

void UiController::loadFonts() {
  ImGuiIO& io = ImGui::GetIO();
  // Added first so that it is the library's default font: text still appears when the main font is
  // missing and drawInterface pushes nothing.
  io.Fonts->AddFontDefault();
  m_mainFont = loadFont(m_fontFolder / mainFontPath, 16.0f, nullptr, nullptr);
  ImFontConfig iconConfig;
  // Merging adds the glyphs to the font added just before, so this load has to follow the main
  // font directly. If the main font is missing, the icons land in the built-in font instead.
  iconConfig.MergeMode = true;
  iconConfig.GlyphMinAdvanceX = 13.0f;
  // The atlas keeps the pointer to the glyph ranges until it is built, which is why they are a
  // constant with static lifetime and not a local array.
  loadFont(m_fontFolder / iconFontPath, 13.0f, &iconConfig, iconGlyphRanges.data());
  io.Fonts->Build();
}

ImFont* UiController::loadFont(const std::filesystem::path& path, float sizePixels, const ImFontConfig* config,
                               const std::uint16_t* glyphRanges) {
  const std::filesystem::path& file = path;
  // A file-system error is as good as a missing file here: the built-in font stands in.
  std::error_code error;
  // Checked beforehand because the library treats a file it cannot open as a programming error and
  // may assert. A directory also fails the test, without an error code, so just its path is
  // logged; a denied access adds the system's message.
  if (!std::filesystem::is_regular_file(file, error)) {
    LOG(WARNING) << "Could not load font file: " << file.string()
                 << (error && error != std::errc::no_such_file_or_directory ? " (" + error.message() + ")" : "");
    return nullptr;
  }
  return ImGui::GetIO().Fonts->AddFontFromFileTTF(file.string().c_str(), sizePixels, config, glyphRanges);
}

// May be called repeatedly: without a context there is nothing to undo.
void UiController::shutdown() {
  if (!m_hasContext) {
    return;
  }
  if (m_isLoaded) {
    // Replaced here and not left to the member's destructor, since the OpenGL context need not be
    // current after shutdown.
    m_uiGpuQuery = quillo::gl::GpuDurationQuery();
  }
  // The back ends must stop before the context is destroyed, as they keep their state in it. They
  // stop in the reverse of their starting order.
  if (m_hasBackEnds) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    m_hasBackEnds = false;
  }
  ImGui::DestroyContext();
  m_hasContext = false;
  m_isLoaded = false;
  // The font belonged to the context's atlas and went with it, so the pointer must not survive.
  m_mainFont = nullptr;
}

// The controller keeps no pointer to the active scene, so a change of scene leaves nothing to
// update here.
void UiController::onSceneUpdate(IPrydenScene* /*activeScene*/) {}

void UiController::draw(FrameInfo& frameInfo) {
  if (!m_hasContext) {
    return;
  }
  auto& registry = SettingsRegistry::instance();
  const auto trace = registry.get<TraceSettings>(std::make_shared<TraceSettings>());
  // Decided once per frame, so that begin and end stay paired even if a panel changes the trace
  // setting while the interface is drawn.
  const bool isTimed = trace->updateGpuFrameTimeStats && m_uiGpuQuery.isInitialized();
  if (isTimed) {
    m_uiGpuQuery.begin();
  }
  auto& tracer = shared::qRuntimeLogger::getInstance();
  {
    const auto scope = tracer.createScopedTraceEvent("ImGui NewFrame", "UI");
    // The GLFW back end supplies the display size, time step and mouse state that ImGui::NewFrame
    // works from, so the back ends go first.
    if (m_hasBackEnds) {
      ImGui_ImplOpenGL3_NewFrame();
      ImGui_ImplGlfw_NewFrame();
    }
    ImGui::NewFrame();
  }
  drawInterface(frameInfo);
  {
    const auto scope = tracer.createScopedTraceEvent("ImGui Render", "UI");
    ImGui::Render();
    if (m_hasBackEnds) {
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
  }
  if (isTimed) {
    m_uiGpuQuery.end();
  }
}

// The menu bar is drawn before the windows, so a window flag set there takes effect in the same
// frame. The developer flag is read again at the start of each frame, before the panels that may
// ask for it.
void UiController::drawInterface(FrameInfo& frameInfo) {
  m_developerUiEnabled = pryden::isDeveloperUiEnabled(SettingsRegistry::instance().settings());

  if (m_mainFont != nullptr) {
    ImGui::PushFont(m_mainFont);
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  // Item spacing grows in height only, frame padding in both directions: the theme's 3 by 4 pixels
  // become 6 by 8.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, style.ItemSpacing.y * 2.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x * 2.0f, style.FramePadding.y * 2.0f));

  m_menuBarHeight = m_panels.mainMenu ? m_panels.mainMenu(*this, frameInfo) : 0.0f;
  m_statusBarHeight = m_panels.statusBar ? m_panels.statusBar(*this, frameInfo) : 0.0f;
  if (showPreferences) {
    showPreferences = drawPreferencesWindow(m_preferencesWindowModel);
  }
  if (showUpdateWindow) {
    // The returned value replaces the flag, so a panel closes its window by returning false, not
    // by clearing the flag itself. Without a panel the flag drops back to false instead of staying
    // set with nothing on screen.
    showUpdateWindow = m_panels.updateWindow ? m_panels.updateWindow(*this) : false;
  }
  if (showSceneInformation) {
    showSceneInformation = m_panels.sceneInformation ? m_panels.sceneInformation(*this) : false;
  }

  // The count must match the two pushes above. Popping here, before the developer window, gives
  // that window the theme's tighter spacing.
  ImGui::PopStyleVar(2);
  if (m_developerUiEnabled && m_panels.developerWindow) {
    m_panels.developerWindow(*this, frameInfo);
  }
  if (m_mainFont != nullptr) {
    ImGui::PopFont();
  }
}

// Uses the bar heights of the last drawn frame.
bool UiController::getViewportArea(ViewportArea& area) const {
  area = ViewportArea{};
  if (!m_hasContext) {
    return false;
  }
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (display.x <= 0.0f || display.y <= 0.0f) {
    return false;
  }
  area.x0 = 0.0f;
  // The viewport counts y upwards, so the status bar at the bottom raises the lower edge and the
  // menu bar at the top lowers the upper one. On a 1920 by 1080 display with a 30 pixel status bar
  // and a 27 pixel menu bar, y runs from 30 to 1053.
  area.y0 = m_statusBarHeight;
  area.x1 = display.x;
  area.y1 = display.y - m_menuBarHeight;
  return true;
}

// The library works out both capture flags in NewFrame, so the answer reflects the latest frame.
// Without a context the test stops before GetIO, which needs one.
bool UiController::wantCaptureKeyboard() const {
  return m_hasContext && ImGui::GetIO().WantCaptureKeyboard;
}

bool UiController::wantCaptureMouse() const {
  return m_hasContext && ImGui::GetIO().WantCaptureMouse;
}

// The callbacks hold this controller's address, so the window must not call them after it is
// destroyed. They test m_hasBackEnds at each event, which lets the handler be installed before
// load and stay in place after shutdown.
void UiController::setupInputHandler(IWindowManager& window) {
  auto handler = std::make_unique<InputHandler>();
  handler->wantsKeyboard = [this] { return wantCaptureKeyboard(); };
  handler->wantsMouse = [this] { return wantCaptureMouse(); };
  // Before load the library has no context to feed: events are dropped.
  handler->onMouseButton = [this](GLFWwindow* w, int button, int action, int mods) {
    if (m_hasBackEnds) {
      ImGui_ImplGlfw_MouseButtonCallback(w, button, action, mods);
    }
  };
  handler->onScroll = [this](GLFWwindow* w, double x, double y) {
    if (m_hasBackEnds) {
      ImGui_ImplGlfw_ScrollCallback(w, x, y);
    }
  };
  handler->onKey = [this](GLFWwindow* w, int key, int scancode, int action, int mods) {
    if (m_hasBackEnds) {
      ImGui_ImplGlfw_KeyCallback(w, key, scancode, action, mods);
    }
  };
  handler->onCharacter = [this](GLFWwindow* w, std::uint32_t codePoint) {
    if (m_hasBackEnds) {
      ImGui_ImplGlfw_CharCallback(w, codePoint);
    }
  };
  window.setInputHandler(std::move(handler));
}

// Null both when no command is set and when the one set does not implement the interface. The
// controller keeps ownership.
IActivateSceneCommand* UiController::getActivateSceneCommand() {
  return dynamic_cast<IActivateSceneCommand*>(m_activateSceneCommand.get());
}

// Like the two setters below, takes ownership and deletes the command held before, so pointers
// obtained earlier from the getters become invalid.
void UiController::setLoadSceneCommand(std::unique_ptr<ICommand> command) {
  m_loadSceneCommand = std::move(command);
}

void UiController::setActivateSceneCommand(std::unique_ptr<ICommand> command) {
  m_activateSceneCommand = std::move(command);
}

void UiController::setRemoveSceneCommand(std::unique_ptr<ICommand> command) {
  m_removeSceneCommand = std::move(command);
}

// All three members are emptied before the first command is deleted, so code reached from a
// command's destructor finds null here and not a half-destroyed command.
void UiController::releaseCommands() {
  auto load = std::move(m_loadSceneCommand);
  auto activate = std::move(m_activateSceneCommand);
  auto remove = std::move(m_removeSceneCommand);
  load.reset();
  activate.reset();
  remove.reset();
  m_sceneRecordUpdates.reset();
}

// Reports false until load has set the engine, even if a window already exists. The other window
// functions below have the same condition.
bool UiController::isVSyncEnabled() const {
  const GlfwWindowManager* window = m_engine != nullptr ? GlfwWindowManager::current() : nullptr;
  return window != nullptr && window->isVSync();
}

bool UiController::isAlwaysOnTop() const {
  const GlfwWindowManager* window = m_engine != nullptr ? GlfwWindowManager::current() : nullptr;
  return window != nullptr && window->isAlwaysOnTop();
}

void UiController::toggleVSync() {
  if (GlfwWindowManager* window = m_engine != nullptr ? GlfwWindowManager::current() : nullptr) {
    window->toggleVSync();
  }
}

void UiController::setAlwaysOnTop(bool on) {
  if (GlfwWindowManager* window = m_engine != nullptr ? GlfwWindowManager::current() : nullptr) {
    if (on) {
      window->enableAlwaysOnTop();
    } else {
      window->disableAlwaysOnTop();
    }
  }
}

// Reads the state back instead of returning the requested one, so the result is false when there
// is no window to change.
bool UiController::toggleAlwaysOnTop() {
  setAlwaysOnTop(!isAlwaysOnTop());
  return isAlwaysOnTop();
}

void UiController::updateSceneInformation() {
  if (m_panels.refreshSceneInformation) {
    m_panels.refreshSceneInformation(*this);
  }
}

void UiController::updateWindowTitle() {
  if (m_engine == nullptr) {
    LOG(WARNING) << "No Engine set!";
    return;
  }
  // The title is built from the record the registry returns for this lookup, which need not equal
  // m_version.
  const auto registered = SettingsRegistry::instance().get<shared::VersionInformation>(
      std::make_shared<shared::VersionInformation>(m_version));
  if (m_titleSink) {
    m_titleSink(windowTitle(*registered));
  }
}

void UiController::openInShell(const std::string& text) const {
  if (!text.empty()) {
    (void)quillo::platform::openUrl(text);
  }
}

}  // namespace pryden
