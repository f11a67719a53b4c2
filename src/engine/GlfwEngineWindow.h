/*
 * Joins a window manager and an input source behind the engine's window interface. Most calls go
 * straight to the manager, which owns the window's life; the input source only borrows the window
 * pointer. setupDisplay and terminate are the two places where that pointer changes, so input can
 * be polled only between a successful setup and terminate.
 */
#pragma once

#include <memory>

#include "engine/GlfwInputSource.h"
#include "engine/GlfwWindowManager.h"
#include "engine/IWindowManager.h"

namespace pryden {

// The engine's window on GLFW.
class GlfwEngineWindow final : public IWindowManager {
public:
  GlfwEngineWindow() = default;

  bool setupDisplay(const DisplaySettings& settings, const std::function<void(GLFWwindow*)>& onWindowCreated) override;
  bool shouldClose() const override { return m_manager.shouldClose(); }
  void pollEvents() override { m_manager.pollEvents(); }
  void swapBuffers() override { m_manager.swapBuffers(); }
  std::int32_t windowWidth() const override { return m_manager.windowWidth(); }
  std::int32_t windowHeight() const override { return m_manager.windowHeight(); }
  void setKeyListener(KeyListener listener) override { m_manager.setKeyListener(std::move(listener)); }
  void setResizeListener(std::function<void(std::int32_t, std::int32_t)> listener) override {
    m_manager.setResizeListener(std::move(listener));
  }
  void setAlwaysOnTopListener(std::function<void(bool)> listener) override {
    m_manager.alwaysOnTopListener = std::move(listener);
  }
  void setVsyncListener(std::function<void(bool)> listener) override { m_manager.vsyncListener = std::move(listener); }
  void setInputHandler(std::unique_ptr<InputHandler> handler) override { m_manager.setInputHandler(std::move(handler)); }
  std::shared_ptr<WindowPlacement> loadWindowPlacement(const SettingsManager& userSettings) const override;
  bool restoreWindowPlacement(const std::shared_ptr<WindowPlacement>& placement) override {
    return m_manager.restoreWindowPlacement(placement);
  }
  void storeWindowPlacement(SettingsManager& userSettings) const override {
    m_manager.storeWindowPlacement(userSettings);
  }
  void terminate() override;
  bool hasGlErrorReported() const override { return m_manager.hasGlErrorReported(); }
  void clearGlErrorReported() override { m_manager.clearGlErrorReported(); }
  std::uint64_t gpuLatency() const override { return 0; }
  // The reference stays good across setupDisplay and terminate, because they assign to m_input in
  // place; only the window behind it changes.
  IInputSource& inputSource() override { return m_input; }

  // Reaches the manager's own settings that the interface does not offer.
  GlfwWindowManager& manager() { return m_manager; }

private:
  GlfwWindowManager m_manager;
  // Holds no window until setupDisplay has run.
  GlfwInputSource m_input{nullptr};
};

}  // namespace pryden
