#pragma once

// The main menu, the status bar, the update window and the scene-information window, drawn with
// Dear ImGui over their models, and the panel set that hands them to the user-interface
// controller. Main thread only, inside the controller's frame.

#include <memory>
#include <string>

#include "app/ui/UiController.h"
#include "app/windows/SceneInformation.h"
#include "app/windows/StatusBarModel.h"
#include "app/windows/UpdateViewModel.h"

namespace pryden {

class PrydenEngine;

// What the status bar gathers every frame from the controller, the engine and the settings.
StatusBarInputs gatherStatusBarInputs(UiController& ui, const FrameInfo& frame, const std::string& gpuName);
// Draws the bar at the bottom of the display; returns its height.
float drawStatusBar(const std::vector<StatusBarSegment>& segments);

class DeveloperUi;
class IDebugDefineToggle;

// Draws the main menu bar; returns its height. The scene name comes from the scene information;
// the developer menu's window entries act on the developer window (none: they do nothing).
float drawMainMenu(UiController& ui, const SceneInformation& information, DeveloperUi* developer);

// One frame of the update window; false once it is closed. Null model: nothing, false.
bool drawUpdateWindow(UpdateViewModel* model, bool isOpening);
// One frame of the scene-information window; false once closed. Null record: nothing, false.
bool drawSceneInformationWindow(const SceneInformation* information);

// The active scene's figures as the scene information reads them; empty without a scene.
std::optional<ActiveSceneFigures> activeSceneFigures(const PrydenEngine* engine);

// The addresses the help menu opens.
inline constexpr const char* troubleshootingAddress = "https://kalvo-renderer.com/community";
inline constexpr const char* feedbackAddress = "https://kalvo-renderer.com/feedback";

// The panels of the standalone program. The state they keep (GPU name, the update and
// scene-information models) lives in the returned functions and as long as the controller keeps
// them.
// The developer window's define buttons act on `debugDefines` (none: they toggle nothing).
UiPanels makeStandardPanels(std::shared_ptr<IDebugDefineToggle> debugDefines = nullptr);

}  // namespace pryden
