/*
 * Rebinds the polled input source whenever the manager sets up or destroys the window.
 */
#include "engine/GlfwEngineWindow.h"

namespace pryden {

bool GlfwEngineWindow::setupDisplay(const DisplaySettings& settings,
                                    const std::function<void(GLFWwindow*)>& onWindowCreated) {
  const bool isSetUp = m_manager.setupDisplay(settings, onWindowCreated);
  // Done after a failed setup too; the window may then be null, so do not poll after false.
  m_input = GlfwInputSource(GlfwWindowManager::applicationWindow());
  return isSetUp;
}

std::shared_ptr<WindowPlacement> GlfwEngineWindow::loadWindowPlacement(const SettingsManager& userSettings) const {
  return WindowPlacement::fromSettings(userSettings, &GlfwWindowManager::isOnAMonitor);
}

void GlfwEngineWindow::terminate() {
  m_manager.terminate();
  m_input = GlfwInputSource(nullptr);
}

}  // namespace pryden
