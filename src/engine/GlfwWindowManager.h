#pragma once

// The application window and its OpenGL 4.5 core context on GLFW and GLEW. One window and one
// manager per process; everything here runs on the thread that creates the window (the engine's
// main thread), and every listener is called synchronously on it and must not destroy the manager.
//
// Inside a host that owns GL contexts of its own (the plug-in's embedded engine), the host hands
// over a share window (setShareWindow): the probe and the real window are created sharing its
// context's objects, the window's context joins its share group (platform/glshare), and terminate
// leaves GLFW initialised for the host and destroys only this manager's window. GLFW's rule is one
// thread for creating windows and polling events; such a host must leave both to this manager's
// thread (the test host does: after start-up its main thread only makes contexts current).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/GlDebugCodes.h"
#include "settings/DisplaySettings.h"
#include "settings/WindowPlacement.h"
#include "platform/DisplayAdapters.h"

struct GLFWwindow;

namespace quillo::gl {
class GpuLatencyQuery;
}

namespace pryden {

class SettingsManager;

// Installed by the user interface; any callable may be empty (skipped).
struct InputHandler {
  std::function<bool()> wantsKeyboard;  // while true, key and character events stop here
  std::function<bool()> wantsMouse;
  std::function<void(GLFWwindow*, int button, int action, int mods)> onMouseButton;
  std::function<void(GLFWwindow*, double xOffset, double yOffset)> onScroll;
  std::function<void(GLFWwindow*, int key, int scancode, int action, int mods)> onKey;
  std::function<void(GLFWwindow*, std::uint32_t codePoint)> onCharacter;
};

// An entry of the window's own menu (the system menu of the Windows build).
struct SystemMenuItem {
  std::uint32_t id = 0;  // 0 for a separator
  std::string label;
  bool isChecked = false;
  bool isSeparator = false;

  bool operator==(const SystemMenuItem&) const = default;
};

// What the probe window's context offers.
struct ProbedContext {
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::string versionText;  // GL_VERSION
};

class GlfwWindowManager {
public:
  static constexpr std::uint32_t vsyncMenuId = 100;
  static constexpr std::uint32_t alwaysOnTopMenuId = 101;
  static constexpr const char* messageBoxTitle = "Kalvo";

  // Replaces the probe window (steps: hidden window with the driver's default context, GLEW,
  // driver report, version). Empty means the probe failed and has logged why. Tests inject versions.
  using ContextProbe = std::function<std::optional<ProbedContext>(const DisplaySettings&)>;
  // Where the Windows build shows a modal error box: here the text is logged at WARNING and then
  // handed to the recorder, if any (the user interface may show it; tests read it).
  using ErrorBoxRecorder = std::function<void(const std::string& title, const std::string& text)>;

  std::function<void(bool)> alwaysOnTopListener;
  std::function<void(bool)> vsyncListener;
  std::function<void(std::int32_t width, std::int32_t height)> resizeListener;
  std::function<void(std::int32_t key, std::int32_t scancode, std::int32_t action, std::int32_t mods)> keyListener;
  std::function<void(std::uint32_t id, GlDebugSource, GlDebugType, GlDebugSeverity)> glDebugListener;
  std::function<void(std::uint32_t codePoint)> characterListener;

  // Becomes the current manager, which the GLFW callbacks reach.
  GlfwWindowManager();
  // terminate(), then stops being the current manager.
  ~GlfwWindowManager();
  GlfwWindowManager(const GlfwWindowManager&) = delete;
  GlfwWindowManager& operator=(const GlfwWindowManager&) = delete;

  // The manager the callbacks use, or null.
  static GlfwWindowManager* current();
  // The application's window, or null.
  static GLFWwindow* applicationWindow();

  // Initialises GLFW, proves OpenGL 4.5 on a hidden probe window, creates the window with a 4.5
  // core forward-compatible context and makes it current, loads GLEW and hooks debug output.
  // `onWindowCreated` is called exactly once: with the window right after it exists, or with
  // null when the set-up stops before. False (logged, and an error box where the user must
  // know) when the window cannot be used. Needs WindowSettings in the settings registry.
  [[nodiscard]] bool setupDisplay(const DisplaySettings& settings, const std::function<void(GLFWwindow*)>& onWindowCreated);

  bool shouldClose() const;
  void pollEvents();
  void swapBuffers();

  // Returns the new state; calls vsyncListener only on a change.
  bool setVSync(bool on);
  bool toggleVSync();
  bool isVSync() const { return m_vsync; }

  // Without a window nothing changes and no listener is called.
  void enableAlwaysOnTop();
  void disableAlwaysOnTop();
  bool isAlwaysOnTop() const { return m_alwaysOnTop; }

  void setResizeListener(std::function<void(std::int32_t, std::int32_t)> listener);
  void setKeyListener(std::function<void(std::int32_t, std::int32_t, std::int32_t, std::int32_t)> listener);
  // Replaces (and frees) the installed handler.
  void setInputHandler(std::unique_ptr<InputHandler> handler);

  // The window's placement, or empty without a window. A minimised or maximised window gives the
  // rectangle tracked at its last size change; show states 0 and 2 read as 5.
  std::shared_ptr<WindowPlacement> getWindowPlacement() const;
  // Moves and sizes the window's client area and shows it with the show state; false for an empty
  // placement or without a window.
  bool restoreWindowPlacement(const std::shared_ptr<WindowPlacement>& placement);
  // Writes the placement (show state 0 as 5) into the user store, or removes it when unknown.
  void storeWindowPlacement(SettingsManager& userSettings) const;

  // Releases the latency query, destroys the window and terminates GLFW (unless a share window is
  // set: then GLFW stays initialised for its owner); safe without a window.
  void terminate();

  // The window's own menu: empty until the set-up inserts "Always-On-Top" (101), "V-Sync" (100)
  // and a separator, when WindowSettings::systemMenuEnabled is set.
  const std::vector<SystemMenuItem>& systemMenu() const { return m_systemMenu; }
  // A chosen menu command (the WM_SYSCOMMAND word; its low 16 bits are the id): 100 toggles
  // V-Sync, 101 always-on-top, and the entry's check mark follows. False when not one of ours.
  bool handleSystemCommand(std::uint32_t command);

  std::int32_t windowWidth() const { return m_windowWidth; }
  std::int32_t windowHeight() const { return m_windowHeight; }
  std::int32_t framebufferWidth() const { return m_framebufferWidth; }
  std::int32_t framebufferHeight() const { return m_framebufferHeight; }
  std::int32_t windowX() const { return m_windowX; }
  std::int32_t windowY() const { return m_windowY; }
  // Set by the first OpenGL debug message that is not filtered out; cleared by a shader reload.
  bool hasGlErrorReported() const { return m_glErrorReported; }
  void clearGlErrorReported() { m_glErrorReported = false; }

  void setContextProbe(ContextProbe probe) { m_probe = std::move(probe); }
  // The host's window to share objects with (see the top); none (the standalone program) shares with
  // nothing and terminates GLFW. Set before setupDisplay; the window stays the host's.
  void setShareWindow(GLFWwindow* window) { m_shareWindow = window; }
  GLFWwindow* shareWindow() const { return m_shareWindow; }
  void setErrorBoxRecorder(ErrorBoxRecorder recorder) { m_errorBoxRecorder = std::move(recorder); }

  // The text of a GLFW error code; empty for 0.
  static std::string errorText(int glfwCode);
  // The GLFW window hints (hint, value) of the real window, in the order they are given.
  static std::vector<std::pair<int, int>> windowHints(const DisplaySettings& settings);
  // Major above 4, or 4 with minor 5 or more.
  static bool meetsVersionRequirement(std::int32_t major, std::int32_t minor);
  // Some connected monitor shares a pixel with the placement's rectangle (GLFW must be initialised).
  static bool isOnAMonitor(const WindowPlacement& placement);
  // The last GLFW error reported during a set-up (code 0: none). Process-wide, never cleared.
  static std::pair<int, std::string> lastSetupError();

  // Window-state bookkeeping as pure steps (show commands as in WindowPlacement).
  struct TrackedRect {
    WindowPlacement placement;
    bool isValid = false;
  };
  // What a size change records: a minimised window keeps the last values.
  static void trackWindowRect(TrackedRect& tracked, std::int32_t showCommand, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height);
  static WindowPlacement placementFor(const TrackedRect& tracked, std::int32_t showCommand, std::int32_t x,
                                      std::int32_t y, std::int32_t width, std::int32_t height);

  // The callbacks given to GLFW and to GL debug output; public so that tests drive them directly.
  static void glfwErrorCallback(unsigned int source, unsigned int type, unsigned int id, unsigned int severity,
                                int length, const char* message, const void* userParam);
  static void initErrorCallback(int code, const char* message);
  static void framebufferSizeCallback(GLFWwindow* window, int width, int height);
  static void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
  static void characterCallback(GLFWwindow* window, unsigned int codePoint);
  static void scrollCallback(GLFWwindow* window, double xOffset, double yOffset);
  static void mouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
  static void windowRectCallback(GLFWwindow* window, int width, int height);
  static void windowPosCallback(GLFWwindow* window, int x, int y);

private:
  bool createWindow(const DisplaySettings& settings);
  void insertSystemMenuItems();
  void hookWindowProc();
  void setMenuCheck(std::uint32_t id, bool isChecked);
  void showErrorBox(const std::string& text) const;
  void trackCurrentWindowRect();

  std::unique_ptr<InputHandler> m_inputHandler;
  std::int32_t m_windowWidth = 0;
  std::int32_t m_windowHeight = 1;
  std::int32_t m_framebufferWidth = 0;
  std::int32_t m_framebufferHeight = 0;
  std::int32_t m_windowX = 0;
  std::int32_t m_windowY = 0;
  bool m_vsync = true;
  bool m_alwaysOnTop = false;
  bool m_glErrorReported = false;
  std::unique_ptr<quillo::gl::GpuLatencyQuery> m_latencyQuery;

  std::vector<SystemMenuItem> m_systemMenu;
  bool m_isMenuHooked = false;
  ContextProbe m_probe;
  ErrorBoxRecorder m_errorBoxRecorder;
  GLFWwindow* m_shareWindow = nullptr;
};

// Logs "GPU: <description>" per adapter, each description once, in text order, " (primary)" when
// any device of that description is the primary one.
void printSystemGPUs(const std::vector<quillo::platform::DisplayAdapter>& adapters);
void printSystemGPUs();

}  // namespace pryden
