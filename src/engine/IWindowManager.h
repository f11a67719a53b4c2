#pragma once

// The engine's window and OpenGL context: GlfwEngineWindow in the program, a fake in tests.
// Engine thread only; listeners are called synchronously on it.

#include <cstdint>
#include <functional>
#include <memory>

#include "settings/DisplaySettings.h"
#include "settings/WindowPlacement.h"

struct GLFWwindow;

namespace pryden {

class IInputSource;
class SettingsManager;
struct InputHandler;

class IWindowManager {
public:
  using KeyListener = std::function<void(std::int32_t key, std::int32_t scancode, std::int32_t action, std::int32_t mods)>;

  virtual ~IWindowManager() = default;
  [[nodiscard]] virtual bool setupDisplay(const DisplaySettings& settings,
                                          const std::function<void(GLFWwindow*)>& onWindowCreated) = 0;
  virtual bool shouldClose() const = 0;
  virtual void pollEvents() = 0;
  virtual void swapBuffers() = 0;
  virtual std::int32_t windowWidth() const = 0;
  virtual std::int32_t windowHeight() const = 0;
  virtual void setKeyListener(KeyListener listener) = 0;
  virtual void setResizeListener(std::function<void(std::int32_t, std::int32_t)> listener) = 0;
  virtual void setAlwaysOnTopListener(std::function<void(bool)> listener) = 0;
  virtual void setVsyncListener(std::function<void(bool)> listener) = 0;
  virtual void setInputHandler(std::unique_ptr<InputHandler> handler) = 0;
  // The placement stored in the user store when it is on a monitor; empty otherwise.
  virtual std::shared_ptr<WindowPlacement> loadWindowPlacement(const SettingsManager& userSettings) const = 0;
  virtual bool restoreWindowPlacement(const std::shared_ptr<WindowPlacement>& placement) = 0;
  virtual void storeWindowPlacement(SettingsManager& userSettings) const = 0;
  virtual void terminate() = 0;
  virtual bool hasGlErrorReported() const = 0;
  virtual void clearGlErrorReported() = 0;
  // Nanoseconds the GPU ran behind at the last measurement; 0 when not measured.
  virtual std::uint64_t gpuLatency() const = 0;
  // Valid while the window exists.
  virtual IInputSource& inputSource() = 0;
};

}  // namespace pryden
