/*
 * Draws the standard panels with ImGui: main menu, status bar, update window, scene information
 * and developer windows. makeStandardPanels binds them to one shared state, and its functions
 * collect the inputs and call the free draw functions. Menu items mostly set flags on the
 * controller, while the update and scene information windows return whether they stay open. The
 * main menu refreshes the scene information that the information window later shows, so that
 * window is only as fresh as the last menu drawn.
 */
#include "app/ui/StandardPanels.h"

#include <imgui.h>

#include "app/StandaloneNetworkListener.h"
#include "app/SceneCommands.h"
#include "app/ui/DeveloperUi.h"
#include "app/ui/NetworkPort.h"
#include "base/data/qRuntimeLogger.h"
#include "engine/GpuMemoryMonitor.h"
#include "engine/IWindowManager.h"
#include "engine/PrydenEngine.h"
#include "settings/EngineSettings.h"
#include "settings/SceneContentMetaData.h"
#include "settings/SettingsRegistry.h"
#include "gl/Info.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/PrydenScene.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

const ImVec4 warningColor{1.0f, 0.3f, 0.3f, 1.0f};
const ImVec4 feedbackColor{250.0f / 255.0f, 150.0f / 255.0f, 30.0f / 255.0f, 1.0f};

// The scope object ends with this function, so it does not span the drawing that follows the call.
void traceNow(const char* name) {
  const auto scope = shared::qRuntimeLogger::getInstance().createScopedTraceEvent(name, "UI");
}

// Null for a missing engine, for no active scene and for a scene of another type alike; callers
// need not tell these apart.
std::shared_ptr<PrydenScene> activeSceneOf(const PrydenEngine* engine) {
  return engine != nullptr ? std::dynamic_pointer_cast<PrydenScene>(engine->getActiveScene()) : nullptr;
}

// Texts from scenes, settings and the GPU never reach ImGui as a format.
void plainText(const std::string& text) { ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size()); }

}  // namespace

StatusBarInputs gatherStatusBarInputs(UiController& ui, const FrameInfo& frame, const std::string& gpuName) {
  StatusBarInputs in;
  PrydenEngine* engine = ui.getEngine();
  if (engine != nullptr) {
    in.framebufferWidth = engine->getFramebufferWidth();
    in.framebufferHeight = engine->getFramebufferHeight();
    in.hasOpenGlErrors = engine->getWindowManager().hasGlErrorReported();
  }
  // Both the scene and its render settings must exist. Otherwise the scene fields keep their
  // defaults and the bar is still drawn.
  if (const auto scene = activeSceneOf(engine); scene && scene->getRenderSettings() != nullptr) {
    const shared::RenderSettings& settings = *scene->getRenderSettings();
    in.hasActiveScene = true;
    in.outputWidth = settings.viewport.width;
    in.outputHeight = settings.viewport.height;
    const shared::OverscannedViewport overscan = settings.getOverscannedViewport();
    // Overscan on one axis is enough: an amount of (0, 16) counts.
    in.isOverscanned = overscan.amount.x != 0 || overscan.amount.y != 0;
    in.overscannedWidth = overscan.size.x;
    in.overscannedHeight = overscan.size.y;
    const auto& camera = scene->getSceneDescription().getCamera();
    in.isSphericalCamera = camera && camera->sphericalEnabled;
  }
  in.renderMode = frame.renderMode;
  // ImGui's own average over recent frames, not the rate of this frame; the render time below
  // comes from the frame itself.
  in.frameRateEstimate = ImGui::GetIO().Framerate;
  in.renderTime = frame.renderTime;
  in.samplingCount = frame.samplingCount;
  in.isVSyncEnabled = ui.isVSyncEnabled();
  in.gpuName = gpuName;
  in.videoMemoryText = ui.getVideoMemoryText();
  if (const GpuMemoryMonitor* monitor = GpuMemoryMonitor::instance()) {
    // A total the monitor cannot give becomes 0.
    in.usedVideoMemory = monitor->currentTotal().value_or(0.0);
    in.peakVideoMemory = monitor->peakTotal().value_or(0.0);
    in.isOutOfVideoMemory = monitor->isOutOfVram();
  }
  if (const auto& settings = ui.settings()) {
    in.isNetworkReceiver = settings->applicationSettings.getBool(StandaloneNetworkListener::isNetworkReceiverKey, false);
    in.port = listeningPort(settings->userSettings);
  }
  // Read every frame: the listener publishes its state whenever it changes (a failed port change
  // included), and a bar that kept its first reading would show a port it no longer holds.
  in.isNetworkListening = SettingsRegistry::instance().settings().getBool(StandaloneNetworkListener::isNetworkListeningKey, false);
  in.isDeveloperUiEnabled = ui.isDeveloperUiEnabled();
  return in;
}

float drawStatusBar(const std::vector<StatusBarSegment>& segments) {
  traceNow("Draw StatusBar");
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // One text line with its spacing plus one vertical padding. With 17 and 8 the bar is 25 high,
  // and on a display 720 high it starts at 695.
  const float height = ImGui::GetTextLineHeightWithSpacing() + style.WindowPadding.y;
  ImGui::SetNextWindowPos(ImVec2(0.0f, display.y - height));
  ImGui::SetNextWindowSize(ImVec2(display.x, height));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, style.Colors[ImGuiCol_MenuBarBg]);
  // ImGui's default minimum window size is taller than such a bar and would push it past the lower
  // edge.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav;
  float barHeight = 0.0f;
  if (ImGui::Begin("StatusBar", nullptr, flags)) {
    bool isFirst = true;
    for (const StatusBarSegment& segment : segments) {
      // The separator goes before each segment but the first and ahead of the colour push, so it
      // keeps the normal text colour beside a warning.
      if (!isFirst) {
        ImGui::SameLine();
        ImGui::TextUnformatted("|");
        ImGui::SameLine();
      }
      isFirst = false;
      if (segment.isWarning) {
        ImGui::PushStyleColor(ImGuiCol_Text, warningColor);
      }
      plainText(segment.text);
      if (segment.isWarning) {
        ImGui::PopStyleColor();
      }
    }
  }
  // Read before End, while the bar is still ImGui's current window. End and the pops below must
  // run even when Begin gives false.
  barHeight = ImGui::GetWindowHeight();
  ImGui::End();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  return barHeight;
}

float drawMainMenu(UiController& ui, const SceneInformation& information, DeveloperUi* developer) {
  traceNow("Draw MainMenu");
  // Set before the bar begins, because the bar takes its height from the frame padding.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f, 8.0f));
  float height = 0.0f;
  if (ImGui::BeginMainMenuBar()) {
    PrydenEngine* engine = ui.getEngine();
    if (ImGui::BeginMenu("Edit")) {
      if (ImGui::MenuItem("Preferences")) {
        ui.showPreferences = true;
      }
      ImGui::Separator();
      // The item is drawn even without an engine; choosing it then does nothing.
      if (ImGui::MenuItem("Exit") && engine != nullptr) {
        engine->getRenderApi().closeRenderer();
      }
      ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("View")) {
      if (ImGui::MenuItem("Scene Information", nullptr, ui.showSceneInformation)) {
        ui.showSceneInformation = !ui.showSceneInformation;
      }
      ImGui::Separator();
      if (ImGui::MenuItem("V-Sync", nullptr, ui.isVSyncEnabled())) {
        ui.toggleVSync();
      }
      if (ImGui::MenuItem("Always on Top", nullptr, ui.isAlwaysOnTop())) {
        ui.toggleAlwaysOnTop();
      }
      ImGui::EndMenu();
    }
    // The enabled check comes first, so a disabled menu is never begun. EndMenu may only follow a
    // BeginMenu that gave true.
    if (ui.isDeveloperUiEnabled() && ImGui::BeginMenu("Developer")) {
      if (developer != nullptr) {
        if (ImGui::MenuItem("Materials", nullptr, developer->isMaterialsWindowShown())) {
          developer->toggleMaterialsWindow();
        }
        if (ImGui::MenuItem("Meshes", nullptr, developer->isMeshesWindowShown())) {
          developer->toggleMeshesWindow();
        }
        if (ImGui::MenuItem("Lights", nullptr, developer->isLightsWindowShown())) {
          developer->toggleLightsWindow();
        }
        ImGui::Separator();
      }
      if (ImGui::MenuItem("Trace Frame")) {
        shared::qRuntimeLogger::getInstance().requestTrace(0);
      }
      ImGui::Separator();
      if (ImGui::MenuItem("Remove Scene")) {
        // The cast gives null for a missing command and for one of another type, and the click is
        // then ignored. The command needs its scene id before it runs, and the local pointer keeps
        // the scene alive until it has returned.
        auto* remove = dynamic_cast<RemoveSceneCommand*>(ui.getRemoveSceneCommand());
        if (const auto scene = activeSceneOf(engine); remove != nullptr && scene) {
          remove->setArguments(scene->getId());
          remove->execute();
        }
      }
      ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Help")) {
      if (ImGui::MenuItem("Check for Update")) {
        ui.showUpdateWindow = true;
      }
      if (ImGui::MenuItem("Troubleshooting")) {
        ui.openInShell(troubleshootingAddress);
      }
      ImGui::EndMenu();
    }
    ImGui::Separator();
    ImGui::PushStyleColor(ImGuiCol_Text, feedbackColor);
    if (ImGui::MenuItem("Give us Feedback!")) {
      ui.openInShell(feedbackAddress);
    }
    ImGui::PopStyleColor();
    if (!information.sceneName.empty()) {
      ImGui::Separator();
      plainText(information.sceneName);
    }
    // Must be read while the larger padding is still pushed: a 13 pixel font gives 13 + 2 * 8 =
    // 29. If no bar was drawn, the result stays 0.
    height = ImGui::GetFrameHeight();
    ImGui::EndMainMenuBar();
  }
  ImGui::PopStyleVar();
  return height;
}

bool drawUpdateWindow(UpdateViewModel* model, bool isOpening) {
  if (model == nullptr) {
    return false;
  }
  traceNow("Draw Preferences UI");
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Centres the window only when it appears, so the user can move it afterwards.
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  bool isOpen = true;
  // ImGui identifies the window by the part from "###" on, so the visible title can change without
  // losing its position.
  if (ImGui::Begin("Check for Updates###check_for_updates", &isOpen,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
    // Once per opening; without this condition a check would start in every frame.
    if (isOpening) {
      model->checkNow();
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    // Measured from the longer of the two labels, so both versions line up. A text width of 112, a
    // spacing of 8 and a padding of 4 give 128.
    const float column =
        ImGui::CalcTextSize("Current Version:").x + style.ItemSpacing.x + 2.0f * style.FramePadding.x;
    ImGui::TextUnformatted("Current Version:");
    ImGui::SameLine(column);
    plainText(model->getInstalledVersionText());
    ImGui::SameLine();
    plainText("(" + model->getInstalledReleaseDate() + ")");
    ImGui::Indent(column - 8.0f);
    plainText(model->getInstalledBuildText());
    // Takes back exactly the indent above; a different amount would shift all the following lines.
    ImGui::Unindent(column - 8.0f);
    if (model->isNewerVersionAvailable()) {
      ImGui::TextUnformatted("Latest Version:");
      ImGui::SameLine(column);
      plainText(model->getLatestVersionText());
      ImGui::SameLine();
      plainText("(" + model->getLatestReleaseDate() + ")");
      ImGui::Indent(column - 8.0f);
      plainText(model->getLatestBuildText());
      ImGui::Unindent(column - 8.0f);
      ImGui::NewLine();
    }
    ImGui::TextUnformatted(model->getVerdictText());
    ImGui::NewLine();
    ImGui::Separator();
    if (model->isNewerVersionAvailable()) {
      // Starting the download leaves the window open.
      if (ImGui::Button("Download")) {
        model->openDownload();
      }
      ImGui::SameLine();
    }
    if (ImGui::Button("Close")) {
      isOpen = false;
    }
  }
  ImGui::End();
  return isOpen;
}

bool drawSceneInformationWindow(const SceneInformation* information) {
  if (information == nullptr) {
    return false;
  }
  bool isOpen = true;
  // A collapsed window skips building the lines but still counts as open.
  if (ImGui::Begin("Scene Information###scene_information", &isOpen)) {
    for (const std::string& line : sceneInformationLines(*information)) {
      // An empty line stands for a divider between groups.
      if (line.empty()) {
        ImGui::Separator();
      } else {
        plainText(line);
      }
    }
  }
  ImGui::End();
  return isOpen;
}

// No value means that there is no scene to describe, which differs from a scene without objects:
// that one gives figures with an empty list.
std::optional<ActiveSceneFigures> activeSceneFigures(const PrydenEngine* engine) {
  const auto scene = activeSceneOf(engine);
  if (!scene) {
    return std::nullopt;
  }
  ActiveSceneFigures figures;
  figures.sceneName = scene->getSceneName();
  figures.sceneId = scene->getId();
  // The name counts come from the settings registry and the object figures from the scene itself.
  const auto metaData = SettingsRegistry::instance().get<SceneContentMetaData>();
  figures.meshNameCount = metaData->meshNames.size();
  figures.lightNameCount = metaData->lightNames.size();
  figures.materialNameCount = metaData->materialNames.size();
  for (const auto& [id, object] : scene->getPolygonObjects()) {
    // Entries without an object are left out, so the list can be shorter than the scene's map.
    if (!object) {
      continue;
    }
    PolygonObjectFigures entry;
    entry.instanceCount = object->getInstanceCount();
    entry.vertexCount = object->getMeshBinding().getVertexCount();
    entry.indexCount = object->getMeshBinding().getIndexCount();
    figures.polygonObjects.push_back(entry);
  }
  return figures;
}

UiPanels makeStandardPanels(std::shared_ptr<IDebugDefineToggle> debugDefines) {
  struct State {
    std::string gpuName;
    SceneInformation sceneInformation;
    SceneInformationRefresh sceneRefresh;
    // The developer windows get only a raw pointer to this, so the state owns it. Being declared
    // before them, it is destroyed after them.
    std::shared_ptr<IDebugDefineToggle> debugDefines;
    std::unique_ptr<UpdateViewModel> updateModel;
    bool wasUpdateWindowOpen = false;
    DeveloperUi developer;
  };
  // Each panel function holds a share of the state, so it lives as long as any copy of them.
  auto state = std::make_shared<State>();
  state->debugDefines = std::move(debugDefines);
  state->developer.setDebugDefines(state->debugDefines.get());
  UiPanels panels;
  panels.mainMenu = [state](UiController& ui, FrameInfo&) {
    // The figures are passed on as a function, so the scene's objects are walked only if the
    // refresh calls it. The revision is 0 without an engine.
    const PrydenEngine* engine = ui.getEngine();
    (void)state->sceneRefresh.refresh(state->sceneInformation, engine != nullptr ? engine->getSceneRevision() : 0,
                                      [engine] { return activeSceneFigures(engine); });
    return drawMainMenu(ui, state->sceneInformation, &state->developer);
  };
  panels.statusBar = [state](UiController& ui, FrameInfo& frame) {
    // Asked for when the first bar is drawn, then kept; an empty answer is asked for again in the
    // next frame.
    if (state->gpuName.empty()) {
      state->gpuName = quillo::gl::Info::getRenderer();
    }
    return drawStatusBar(statusBarSegments(gatherStatusBarInputs(ui, frame, state->gpuName)));
  };
  panels.updateWindow = [state](UiController& ui) {
    // Built once the updater and the settings both exist. Until then the window gets a null model,
    // draws nothing and reports itself closed.
    if (!state->updateModel && ui.updater() != nullptr && ui.settings()) {
      state->updateModel = std::make_unique<UpdateViewModel>(ui.settings()->userSettings, ui.version(), *ui.updater());
    }
    // An opening is a call after one that reported closed. The first call checks for updates,
    // later ones do not, and after "Close" the next call checks again.
    const bool isOpening = !state->wasUpdateWindowOpen;
    state->wasUpdateWindowOpen = drawUpdateWindow(state->updateModel.get(), isOpening);
    return state->wasUpdateWindowOpen;
  };
  panels.sceneInformation = [state](UiController&) { return drawSceneInformationWindow(&state->sceneInformation); };
  panels.developerWindow = [state](UiController& ui, FrameInfo& frame) {
    // Handed over before each draw, so the developer windows work with the controller's current
    // engine and updates and not with those of an earlier frame.
    state->developer.setEngine(ui.getEngine());
    state->developer.setSceneRecordUpdates(ui.getSceneRecordUpdates());
    state->developer.draw(frame, ui.getUiGpuNanoseconds());
  };
  return panels;
}

}  // namespace pryden
