/*
 * Creates the application's GLFW window with an OpenGL 4.5 core context, forwards its events and
 * tears it down. setupDisplay is the entry: it starts GLFW, probes the driver's version, creates
 * the window, loads GL and installs the callbacks, in that order. GLFW and GL call back through
 * plain functions, so the window, the current manager and the last placement live in file-level
 * variables that the callbacks read. Size and position events keep that placement up to date for
 * storing it later. terminate undoes the setup and may be called repeatedly.
 */
#include "engine/GlfwWindowManager.h"

#include <map>
#include <sstream>

#include <boost/stacktrace.hpp>

#include "gl/GL.h"

#include <GLFW/glfw3.h>

#include "engine/GpuMemoryMonitor.h"
#include "engine/WindowIcons.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsRegistry.h"
#include "settings/WindowSettings.h"
#include "gl/GpuDurationQuery.h"
#include "gl/Info.h"
#include "logging/Log.h"
#include "platform/glshare/GlContextShare.h"
#include "platform/glshare/GlfwContexts.h"

namespace pryden {

namespace {

// The manager the static callbacks work for; they do nothing for it while this is null.
GlfwWindowManager* g_current = nullptr;
GLFWwindow* g_window = nullptr;
// The last placement seen while the window was not minimised, which placementFor falls back on.
GlfwWindowManager::TrackedRect g_tracked;
// Written by initErrorCallback and never reset here, so the code and its text outlast terminate.
int g_lastErrorCode = 0;
std::string g_lastErrorMessage;

constexpr unsigned int outOfMemoryId = 1285;  // GL_OUT_OF_MEMORY

// Driver chatter that says nothing about our use of GL (buffer placement, shader recompiles).
bool isIgnoredMessageId(unsigned int id) {
  return id == 131169 || id == 131185 || id == 131204 || id == 131218;
}

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The Win32 show command a GLFW window's state corresponds to.
std::int32_t showCommandOf(GLFWwindow* window) {
  if (window == nullptr) {
    return WindowPlacement::showNormal;
  }
  // The order decides when several states hold: minimised wins over maximised, and both win over
  // hidden.
  if (glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_TRUE) {
    return WindowPlacement::showMinimized;
  }
  if (glfwGetWindowAttrib(window, GLFW_MAXIMIZED) == GLFW_TRUE) {
    return WindowPlacement::showMaximized;
  }
  if (glfwGetWindowAttrib(window, GLFW_VISIBLE) != GLFW_TRUE) {
    return WindowPlacement::showHide;
  }
  return WindowPlacement::showNormal;
}

std::string callStackText() {
  std::ostringstream text;
  text << boost::stacktrace::stacktrace();
  return text.str();
}

// The hidden window with GLFW's default hints, so the driver gives its default context, the
// highest version it offers.
std::optional<ProbedContext> probeDefaultContext(const DisplaySettings& settings, GLFWwindow* share) {
  // This hint stays set after the probe. windowHints always names GLFW_VISIBLE itself, otherwise
  // the real window would be hidden as well.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* probe = glfwCreateWindow(settings.width, settings.height, settings.title.c_str(), nullptr, share);
  if (probe == nullptr) {
    LOG(WARNING) << "GLFW Fake window generation failed";
    return std::nullopt;
  }
  glfwMakeContextCurrent(probe);
  // Makes GLEW load entry points even where the driver does not list them in the classic extension
  // string, as on core contexts.
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    LOG(WARNING) << "GLEW initialization for the fake window failed";
    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(probe);
    return std::nullopt;
  }
  // glewInit leaves GL_INVALID_ENUM behind on core contexts.
  while (glGetError() != GL_NO_ERROR) {
  }
  quillo::gl::Info::logInfos();
  // The version must be read while the probe's context is current; the numbers and the text are
  // kept in the result because the window is destroyed next.
  const quillo::gl::GlVersion version = quillo::gl::Info::getGlVersion();
  ProbedContext probed{version.major, version.minor, quillo::gl::Info::getVersion()};
  glfwMakeContextCurrent(nullptr);
  glfwDestroyWindow(probe);
  return probed;
}

void showWindow(GLFWwindow* window, std::int32_t showState) {
  switch (showState) {
    case WindowPlacement::showHide:
      glfwHideWindow(window);
      break;
    case WindowPlacement::showMinimized:
    case 6:   // minimise
    case 7:   // minimised without activation
    case 11:  // forced minimise
      // The window is shown before it is minimised or maximised, so that it is no longer hidden
      // when its state changes.
      glfwShowWindow(window);
      glfwIconifyWindow(window);
      break;
    case WindowPlacement::showMaximized:
      glfwShowWindow(window);
      glfwMaximizeWindow(window);
      break;
    case 4:  // normal size, not activated
    case WindowPlacement::showNoActivate:
      // Focus on show is switched off just for this call and then on again, so that later shows
      // activate the window as usual.
      glfwSetWindowAttrib(window, GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
      glfwShowWindow(window);
      glfwSetWindowAttrib(window, GLFW_FOCUS_ON_SHOW, GLFW_TRUE);
      break;
    default:
      // A minimised or maximised window has to be restored first, since showing alone would leave
      // it in that state.
      if (glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_TRUE ||
          glfwGetWindowAttrib(window, GLFW_MAXIMIZED) == GLFW_TRUE) {
        glfwRestoreWindow(window);
      }
      glfwShowWindow(window);
      break;
  }
}

}  // namespace

GlfwWindowManager::GlfwWindowManager() : m_latencyQuery(std::make_unique<quillo::gl::GpuLatencyQuery>()) {
  // The manager constructed last receives the callbacks.
  g_current = this;
}

GlfwWindowManager::~GlfwWindowManager() {
  // Runs before g_current is cleared, so callbacks raised while the window goes still find a
  // manager. The check below leaves a newer manager in place.
  terminate();
  if (g_current == this) {
    g_current = nullptr;
  }
}

GlfwWindowManager* GlfwWindowManager::current() {
  return g_current;
}

GLFWwindow* GlfwWindowManager::applicationWindow() {
  return g_window;
}

// Gives 0 and an empty text until GLFW has reported an error through initErrorCallback.
std::pair<int, std::string> GlfwWindowManager::lastSetupError() {
  return {g_lastErrorCode, g_lastErrorMessage};
}

// Accepts 4.5, 4.6 and 5.0, but not 4.4; the minor number counts only for major 4.
bool GlfwWindowManager::meetsVersionRequirement(std::int32_t major, std::int32_t minor) {
  return major > 4 || (major == 4 && minor >= 5);
}

// Code 0 means no error and gives an empty text, while an unlisted code gives the general one.
std::string GlfwWindowManager::errorText(int glfwCode) {
  switch (glfwCode) {
    case 0:
      return {};
    case GLFW_NOT_INITIALIZED:
      return "Could not initialize window manager.";
    case GLFW_NO_CURRENT_CONTEXT:
      return "No window context is current for this thread.";
    case GLFW_INVALID_ENUM:
      return "One of the enum parameters for the function was given an invalid enum.";
    case GLFW_INVALID_VALUE:
      return "One of the parameters for the function was given an invalid value.";
    case GLFW_OUT_OF_MEMORY:
      return "Memory allocation failed, system out of video memory.";
    case GLFW_API_UNAVAILABLE:
      return "Window manager could not find support for the requested client API on the system.";
    case GLFW_VERSION_UNAVAILABLE:
      return "The requested graphics API version is not available.";
    case GLFW_PLATFORM_ERROR:
      return "A platform-specific error occured that does not match any of the specific categories.";
    case GLFW_FORMAT_UNAVAILABLE:
      return "The clipboard did not contain data in the requested format.";
    default:
      return "Unknown window manager error.";
  }
}

void GlfwWindowManager::showErrorBox(const std::string& text) const {
  LOG(WARNING) << "[Window] " << messageBoxTitle << ": " << text;
  if (m_errorBoxRecorder) {
    m_errorBoxRecorder(messageBoxTitle, text);
  }
}

bool GlfwWindowManager::setupDisplay(const DisplaySettings& settings,
                                     const std::function<void(GLFWwindow*)>& onWindowCreated) {
  // Whatever the way out, the owner hears about the window exactly once.
  struct CreationReport {
    const std::function<void(GLFWwindow*)>& callback;
    bool isDone = false;
    void report(GLFWwindow* window) {
      // Set before the call, so the destructor does not report a second time even if the callback
      // throws.
      isDone = true;
      if (callback) {
        callback(window);
      }
    }
    // Covers the early returns: when no window was reported, the owner gets null.
    ~CreationReport() {
      if (!isDone && callback) {
        callback(nullptr);
      }
    }
  } creation{onWindowCreated};

  printSystemGPUs();
  // Installed before the initialisation so that its failure is logged with GLFW's reason.
  glfwSetErrorCallback(initErrorCallback);
  if (glfwInit() != GLFW_TRUE) {
    LOG(WARNING) << "GLFW initiation failed";
    showErrorBox("Window context could not be initialized!");
    glfwSetErrorCallback(nullptr);
    return false;
  }

  // An injected probe replaces the hidden window. Knowing the driver's version beforehand lets the
  // error box name it, which a failed 4.5 window creation could not.
  const std::optional<ProbedContext> probed = m_probe ? m_probe(settings) : probeDefaultContext(settings, m_shareWindow);
  if (!probed) {
    return false;
  }
  if (!meetsVersionRequirement(probed->major, probed->minor)) {
    showErrorBox(
        "Kalvo application requirement not met, at least OpenGL 4.5 is required.\nOpenGL version available: " +
        probed->versionText + ".");
    return false;
  }

  if (!createWindow(settings)) {
    LOG(WARNING) << "GLFW window creation failed";
    // The error code and message are copies held in this file, so they can still be shown after
    // GLFW is shut down.
    terminate();
    std::string text = "Window creation failed. Kalvo application will be stopped.";
    if (g_lastErrorCode != 0) {
      text += "\nError Code " + std::to_string(g_lastErrorCode) + ":\n" + errorText(g_lastErrorCode) + "\n" +
              g_lastErrorMessage;
    }
    showErrorBox(text);
    return false;
  }
  if (m_shareWindow != nullptr) {
    quillo::platform::registerGlfwContext(g_window, m_shareWindow);
  }
  // From here the destructor stays silent, even if GLEW fails below. The owner is told before this
  // function makes the window's context current.
  creation.report(g_window);

  glfwMakeContextCurrent(g_window);
  if (m_shareWindow != nullptr) {
    quillo::platform::GlContextShare::noteCurrent();
  }
  m_vsync = settings.vsync;
  // The swap interval belongs to the current context, so it can be set only after the switch
  // above.
  glfwSwapInterval(m_vsync ? 1 : 0);

  glewExperimental = GL_TRUE;
  // Loaded again for the real window, because entry points may differ between contexts and the
  // probe's context no longer exists.
  if (glewInit() != GLEW_OK) {
    LOG(WARNING) << "GLEW initialization failed";
    terminate();
    showErrorBox("Could not initialize OpenGL core & extension functionality!");
    return false;
  }
  while (glGetError() != GL_NO_ERROR) {
  }

  // Comes after createWindow and the vsync assignment, since the menu items copy both flags as
  // their first check marks.
  if (SettingsRegistry::instance().get<WindowSettings>()->systemMenuEnabled) {
    insertSystemMenuItems();
    hookWindowProc();
  }

  GLint contextFlags = 0;
  glGetIntegerv(GL_CONTEXT_FLAGS, &contextFlags);
  // The context has this flag when the debug hint was honoured; without it no messages are
  // requested.
  if ((contextFlags & GL_CONTEXT_FLAG_DEBUG_BIT) != 0) {
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output calls back on the same thread inside the GL call that caused the message,
    // so the logged call stack leads to that call.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(glfwErrorCallback, nullptr);
    // Turns on messages of every source, type and severity, including the low ones that GL leaves
    // off by default. Filtering happens in glfwErrorCallback.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
  }
  // Ends the setup's error recording; later GLFW errors no longer reach initErrorCallback.
  glfwSetErrorCallback(nullptr);

  // These sizes are read before the callbacks are installed, so framebufferSizeCallback can tell a
  // real change from a repeat of the initial size.
  glfwGetWindowSize(g_window, &m_windowWidth, &m_windowHeight);
  glfwGetFramebufferSize(g_window, &m_framebufferWidth, &m_framebufferHeight);
  glfwGetWindowPos(g_window, &m_windowX, &m_windowY);

  glfwSetFramebufferSizeCallback(g_window, framebufferSizeCallback);
  glfwSetKeyCallback(g_window, keyCallback);
  glfwSetCharCallback(g_window, characterCallback);
  glfwSetScrollCallback(g_window, scrollCallback);
  glfwSetMouseButtonCallback(g_window, mouseButtonCallback);

  glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, 0);
  // Zero means that a row is as long as the uploaded image is wide.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);

  // Needs the current context, so it comes last. After an earlier failure terminate finds the
  // query uninitialised and skips it.
  m_latencyQuery->initialize(nullptr);
  return true;
}

// Builds the hints as plain data without calling GLFW, in the order createWindow applies them. A
// sample count of 1 becomes 0, as only 2 or more means multisampling, and a refresh rate below 1
// leaves the choice to GLFW.
std::vector<std::pair<int, int>> GlfwWindowManager::windowHints(const DisplaySettings& settings) {
  std::vector<std::pair<int, int>> hints = {
      {GLFW_DEPTH_BITS, settings.depthBits},
      {GLFW_STENCIL_BITS, settings.stencilBits},
      {GLFW_SAMPLES, settings.samples >= 2 ? settings.samples : 0},
  };
  if (settings.debugContext) {
    hints.emplace_back(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
  }
  hints.insert(hints.end(), {{GLFW_CONTEXT_VERSION_MAJOR, 4},
                             {GLFW_CONTEXT_VERSION_MINOR, 5},
                             {GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE},
                             {GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE},
                             {GLFW_VISIBLE, settings.hidden ? GLFW_FALSE : GLFW_TRUE}});
  if (settings.alwaysOnTop) {
    hints.emplace_back(GLFW_FLOATING, GLFW_TRUE);
  }
  hints.emplace_back(GLFW_REFRESH_RATE, settings.refreshRate >= 1 ? settings.refreshRate : GLFW_DONT_CARE);
  return hints;
}

bool GlfwWindowManager::createWindow(const DisplaySettings& settings) {
  // Hints are not reset first: only those named here differ from GLFW's defaults.
  for (const auto& [hint, value] : windowHints(settings)) {
    glfwWindowHint(hint, value);
  }
  if (settings.alwaysOnTop) {
    m_alwaysOnTop = true;
  }

  // A monitor makes the window full screen; null makes it an ordinary window.
  GLFWmonitor* monitor = settings.fullscreen ? glfwGetPrimaryMonitor() : nullptr;
  g_window = glfwCreateWindow(settings.width, settings.height, settings.title.c_str(), monitor, m_shareWindow);
  if (g_window == nullptr) {
    return false;
  }

  std::vector<GLFWimage> images;
  for (const WindowIcon& icon : windowIcons()) {
    // GLFWimage wants a non-const pointer, but GLFW only reads the pixels and copies them before
    // glfwSetWindowIcon returns, so the local list may go.
    images.push_back({icon.size, icon.size, const_cast<unsigned char*>(icon.rgba.data())});
  }
  glfwSetWindowIcon(g_window, static_cast<int>(images.size()), images.data());
  glfwSetWindowSizeCallback(g_window, windowRectCallback);
  // Moves are tracked too, so that a window minimised after a move is stored where it was.
  glfwSetWindowPosCallback(g_window, windowPosCallback);
  return true;
}

bool GlfwWindowManager::shouldClose() const {
  // Without a window the answer is true, so a loop that waits for closing ends after terminate or
  // a failed setup.
  return g_window == nullptr || glfwWindowShouldClose(g_window) == GLFW_TRUE;
}

void GlfwWindowManager::pollEvents() {
  // The window callbacks run inside this call, on the calling thread, and so do the listeners they
  // invoke.
  glfwPollEvents();
}

void GlfwWindowManager::swapBuffers() {
  if (g_window != nullptr) {
    glfwSwapBuffers(g_window);
  }
}

bool GlfwWindowManager::setVSync(bool on) {
  if (on != m_vsync) {
    // glfwSwapInterval acts on the context current on the calling thread, so it is called only
    // when that is this window's.
    if (g_window != nullptr && glfwGetCurrentContext() == g_window) {
      glfwSwapInterval(on ? 1 : 0);
    }
    m_vsync = on;
    // Told only about a real change; setting the present value again is silent.
    if (vsyncListener) {
      vsyncListener(on);
    }
  }
  return m_vsync;
}

bool GlfwWindowManager::toggleVSync() {
  return setVSync(!m_vsync);
}

void GlfwWindowManager::enableAlwaysOnTop() {
  if (g_window == nullptr) {
    return;
  }
  glfwSetWindowAttrib(g_window, GLFW_FLOATING, GLFW_TRUE);
  m_alwaysOnTop = true;
  // Called each time while a window exists, even if it was on top already. Without a window
  // neither flag nor listener changes.
  if (alwaysOnTopListener) {
    alwaysOnTopListener(true);
  }
}

void GlfwWindowManager::disableAlwaysOnTop() {
  if (g_window == nullptr) {
    return;
  }
  glfwSetWindowAttrib(g_window, GLFW_FLOATING, GLFW_FALSE);
  m_alwaysOnTop = false;
  if (alwaysOnTopListener) {
    alwaysOnTopListener(false);
  }
}

void GlfwWindowManager::setResizeListener(std::function<void(std::int32_t, std::int32_t)> listener) {
  resizeListener = std::move(listener);
}

void GlfwWindowManager::setKeyListener(std::function<void(std::int32_t, std::int32_t, std::int32_t, std::int32_t)> listener) {
  keyListener = std::move(listener);
}

void GlfwWindowManager::setInputHandler(std::unique_ptr<InputHandler> handler) {
  m_inputHandler = std::move(handler);
}

void GlfwWindowManager::trackWindowRect(TrackedRect& tracked, std::int32_t showCommand, std::int32_t x,
                                        std::int32_t y, std::int32_t width, std::int32_t height) {
  // A minimised window has no useful rectangle, so the previous one is kept for placementFor.
  if (showCommand == WindowPlacement::showMinimized) {
    return;
  }
  // Stored as edges, not as a size: x 100 and width 800 give left 100 and right 900.
  tracked.placement = {x, y, x + width, y + height, showCommand};
  tracked.isValid = true;
}

WindowPlacement GlfwWindowManager::placementFor(const TrackedRect& tracked, std::int32_t showCommand, std::int32_t x,
                                                std::int32_t y, std::int32_t width, std::int32_t height) {
  WindowPlacement placement{x, y, x + width, y + height, showCommand};
  const bool isMinimisedOrMaximised =
      showCommand == WindowPlacement::showMinimized || showCommand == WindowPlacement::showMaximized;
  // The tracked placement replaces rectangle and state together. A window minimised from maximised
  // is thus stored as maximised, one minimised from normal as normal.
  if (isMinimisedOrMaximised && tracked.isValid) {
    placement = tracked.placement;
  }
  // A stored hidden or minimised state would make the next start look as if no window had opened,
  // so both become show. This also covers a minimised window that was never tracked.
  if (placement.showState == WindowPlacement::showHide || placement.showState == WindowPlacement::showMinimized) {
    placement.showState = WindowPlacement::show;
  }
  return placement;
}

void GlfwWindowManager::trackCurrentWindowRect() {
  if (g_window == nullptr) {
    return;
  }
  int x = 0, y = 0, width = 0, height = 0;
  // Both values are read from the window, because a size event carries no position and a move
  // event no size.
  glfwGetWindowPos(g_window, &x, &y);
  glfwGetWindowSize(g_window, &width, &height);
  trackWindowRect(g_tracked, showCommandOf(g_window), x, y, width, height);
}

std::shared_ptr<WindowPlacement> GlfwWindowManager::getWindowPlacement() const {
  if (g_window == nullptr) {
    return {};
  }
  int x = 0, y = 0, width = 0, height = 0;
  glfwGetWindowPos(g_window, &x, &y);
  glfwGetWindowSize(g_window, &width, &height);
  return std::make_shared<WindowPlacement>(placementFor(g_tracked, showCommandOf(g_window), x, y, width, height));
}

bool GlfwWindowManager::restoreWindowPlacement(const std::shared_ptr<WindowPlacement>& placement) {
  // False means that nothing was touched, as there is no placement or no window.
  if (!placement || g_window == nullptr) {
    return false;
  }
  glfwSetWindowPos(g_window, placement->left, placement->top);
  // Computed in 64 bits: edges at -2000000000 and 2000000000 are 4000000000 apart, too much for an
  // int. Such a size, or one below 1, is skipped, while the position and show state still apply.
  const std::int64_t width = std::int64_t{placement->right} - placement->left;
  const std::int64_t height = std::int64_t{placement->bottom} - placement->top;
  if (width >= 1 && height >= 1 && width <= INT32_MAX && height <= INT32_MAX) {
    glfwSetWindowSize(g_window, static_cast<int>(width), static_cast<int>(height));
  }
  showWindow(g_window, placement->showState);
  return true;
}

void GlfwWindowManager::storeWindowPlacement(SettingsManager& userSettings) const {
  // The placement is read from the live window, so this must run before terminate; afterwards
  // nothing is stored.
  if (g_window == nullptr) {
    return;
  }
  auto placement = getWindowPlacement();
  if (placement && placement->showState == WindowPlacement::showHide) {
    placement->showState = WindowPlacement::show;
  }
  userSettings.storeWindowPlacement(placement);
}

void GlfwWindowManager::terminate() {
  // Releasing the query needs its context, so the window is made current and the release comes
  // before the window is destroyed.
  if (m_latencyQuery && m_latencyQuery->isInitialized() && g_window != nullptr) {
    glfwMakeContextCurrent(g_window);
    m_latencyQuery->release();
  }
  if (g_window != nullptr) {
    if (m_shareWindow != nullptr) {
      // The context is looked up through the window, so this too has to precede glfwDestroyWindow.
      quillo::platform::GlContextShare::forget(quillo::platform::glContextOf(g_window));
    }
    glfwDestroyWindow(g_window);
    g_window = nullptr;
  }
  m_systemMenu.clear();
  m_isMenuHooked = false;
  // With a share window GLFW is also in use by the host, and glfwTerminate would destroy the
  // host's windows too. Only a window standing alone shuts GLFW down.
  if (m_shareWindow == nullptr) {
    glfwTerminate();
  } else {
    // What this thread had current is gone with the window; the host's contexts stay its own.
    quillo::platform::GlContextShare::noteCurrent();
  }
}

void GlfwWindowManager::insertSystemMenuItems() {
  if (g_window == nullptr) {
    return;
  }
  // Assigning the whole list keeps a second call from doubling the items. The separator has no
  // meaningful id, so setMenuCheck skips it.
  m_systemMenu = {
      {alwaysOnTopMenuId, "Always-On-Top", m_alwaysOnTop, false},
      {vsyncMenuId, "V-Sync", m_vsync, false},
      {0, "", false, true},
  };
}

void GlfwWindowManager::hookWindowProc() {
  // handleSystemCommand refuses every command until this is set, and again after terminate.
  m_isMenuHooked = true;
}

void GlfwWindowManager::setMenuCheck(std::uint32_t id, bool isChecked) {
  for (SystemMenuItem& item : m_systemMenu) {
    if (!item.isSeparator && item.id == id) {
      item.isChecked = isChecked;
    }
  }
}

bool GlfwWindowManager::handleSystemCommand(std::uint32_t command) {
  if (!m_isMenuHooked) {
    return false;
  }
  // Only the low 16 bits carry the menu id. True means the command was handled here; false leaves
  // it to the caller.
  switch (command & 0xffffu) {
    case vsyncMenuId:
      toggleVSync();
      setMenuCheck(vsyncMenuId, m_vsync);
      return true;
    case alwaysOnTopMenuId:
      if (m_alwaysOnTop) {
        disableAlwaysOnTop();
      } else {
        enableAlwaysOnTop();
      }
      // The mark follows the member rather than the wish: without a window the switch does nothing
      // and the mark stays as it was.
      setMenuCheck(alwaysOnTopMenuId, m_alwaysOnTop);
      return true;
    default:
      return false;
  }
}

bool GlfwWindowManager::isOnAMonitor(const WindowPlacement& placement) {
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0;
    glfwGetMonitorPos(monitors[i], &x, &y);
    const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
    // A monitor without a video mode has no known size and is passed over.
    if (mode == nullptr) {
      continue;
    }
    // Touching edges do not count: on a monitor from 0 to 1920, a left edge at 1919 overlaps and
    // one at 1920 does not. The sums are 64-bit so that extreme stored positions cannot overflow.
    const bool overlaps = std::int64_t{placement.left} < std::int64_t{x} + mode->width && placement.right > x &&
                          std::int64_t{placement.top} < std::int64_t{y} + mode->height && placement.bottom > y;
    if (overlaps) {
      return true;
    }
  }
  return false;
}

void GlfwWindowManager::initErrorCallback(int code, const char* message) {
  g_lastErrorCode = code;
  // GLFW's string is valid only during the callback, so it is copied.
  g_lastErrorMessage = message != nullptr ? message : "";
  LOG(WARNING) << "Glfw Initiation Error #" << code << " : " << g_lastErrorMessage;
}

// Receives OpenGL debug messages, not GLFW errors. Known chatter is dropped first; what remains is
// logged with its call stack, passed to the listener and remembered in m_glErrorReported.
void GlfwWindowManager::glfwErrorCallback(unsigned int source, unsigned int type, unsigned int id,
                                          unsigned int severity, int length, const char* message, const void*) {
  if (isIgnoredMessageId(id)) {
    return;
  }
  std::string text;
  if (message != nullptr) {
    // A negative length means that the message ends with a null character.
    text = length >= 0 ? std::string(message, static_cast<std::size_t>(length)) : std::string(message);
  }
  // Performance hints are dropped only for these two prefixes and only below high severity; others
  // go on to the log.
  if (source == GL_DEBUG_SOURCE_API && type == GL_DEBUG_TYPE_PERFORMANCE && severity != GL_DEBUG_SEVERITY_HIGH) {
    if (startsWith(text, "API_ID_RECOMPILE_FRAGMENT_SHADER") || startsWith(text, "API_ID_REDUNDANT_FBO")) {
      return;
    }
  } else if (type == GL_DEBUG_TYPE_MARKER || type == GL_DEBUG_TYPE_PUSH_GROUP || type == GL_DEBUG_TYPE_POP_GROUP) {
    return;
  }

  std::string record = "GL Error Callback: ID=" + std::to_string(id) + ": " + text;
  if (id == outOfMemoryId) {
    if (GpuMemoryMonitor* monitor = GpuMemoryMonitor::instance()) {
      // The monitor is updated first so that the peak logged below includes the moment of failure.
      monitor->update(true);
      monitor->setOutOfVram();
      LOG(WARNING) << "Detected Out-of-VRAM: " << formatMemorySize(monitor->peakTotal(), false);
    }
  }
  const GlDebugSource sourceCode = toGlDebugSource(source);
  const GlDebugType typeCode = toGlDebugType(type);
  const GlDebugSeverity severityCode = toGlDebugSeverity(severity);
  record += ", ";
  record += toText(sourceCode);
  record += ", ";
  record += toText(typeCode);
  record += ", ";
  record += toText(severityCode);
  LOG(WARNING) << record;
  LOG(WARNING) << callStackText();

  if (GlfwWindowManager* manager = g_current) {
    if (manager->glDebugListener) {
      manager->glDebugListener(id, sourceCode, typeCode, severityCode);
    }
    // Set for each message that passes the filters, whatever its severity, and after the listener
    // has run.
    manager->m_glErrorReported = true;
  }
}

void GlfwWindowManager::framebufferSizeCallback(GLFWwindow* window, int width, int height) {
  GlfwWindowManager* manager = g_current;
  // Minimising can report a size of 0 by 0. Ignoring it keeps the last real size, so restoring the
  // window at that size causes no resize.
  if (manager == nullptr || width == 0 || height == 0) {
    return;
  }
  if (width == manager->m_framebufferWidth && height == manager->m_framebufferHeight) {
    return;
  }
  manager->m_framebufferWidth = width;
  manager->m_framebufferHeight = height;
  if (window != nullptr) {
    // Window size and framebuffer size differ on scaled displays, so both are refreshed; the
    // listener gets the framebuffer's pixels.
    glfwGetWindowSize(window, &manager->m_windowWidth, &manager->m_windowHeight);
  }
  if (manager->resizeListener) {
    manager->resizeListener(width, height);
  }
}

void GlfwWindowManager::keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods) {
  GlfwWindowManager* manager = g_current;
  if (manager == nullptr) {
    return;
  }
  if (InputHandler* handler = manager->m_inputHandler.get()) {
    // The handler sees every key, even when it does not want the keyboard; wantsKeyboard is asked
    // afterwards, so this very key can already change the answer. If it is true, the listener is
    // left out.
    if (handler->onKey) {
      handler->onKey(window, key, scancode, action, mods);
    }
    if (handler->wantsKeyboard && handler->wantsKeyboard()) {
      return;
    }
  }
  if (manager->keyListener) {
    manager->keyListener(key, scancode, action, mods);
  }
}

void GlfwWindowManager::characterCallback(GLFWwindow* window, unsigned int codePoint) {
  GlfwWindowManager* manager = g_current;
  if (manager == nullptr) {
    return;
  }
  if (InputHandler* handler = manager->m_inputHandler.get()) {
    if (handler->onCharacter) {
      handler->onCharacter(window, codePoint);
    }
    // Same rule as for keys, so typed text does not also reach the application.
    if (handler->wantsKeyboard && handler->wantsKeyboard()) {
      return;
    }
  }
  if (manager->characterListener) {
    manager->characterListener(codePoint);
  }
}

void GlfwWindowManager::scrollCallback(GLFWwindow* window, double xOffset, double yOffset) {
  GlfwWindowManager* manager = g_current;
  // Scrolling and mouse buttons go to the input handler alone; without one the event is dropped.
  if (manager != nullptr && manager->m_inputHandler && manager->m_inputHandler->onScroll) {
    manager->m_inputHandler->onScroll(window, xOffset, yOffset);
  }
}

void GlfwWindowManager::mouseButtonCallback(GLFWwindow* window, int button, int action, int mods) {
  GlfwWindowManager* manager = g_current;
  if (manager != nullptr && manager->m_inputHandler && manager->m_inputHandler->onMouseButton) {
    manager->m_inputHandler->onMouseButton(window, button, action, mods);
  }
}

void GlfwWindowManager::windowRectCallback(GLFWwindow* window, int, int) {
  // Events of other windows must not overwrite the tracked placement.
  if (window == g_window && g_current != nullptr) {
    g_current->trackCurrentWindowRect();
  }
}

void GlfwWindowManager::windowPosCallback(GLFWwindow* window, int, int) {
  if (window == g_window && g_current != nullptr) {
    g_current->trackCurrentWindowRect();
  }
}

void printSystemGPUs(const std::vector<quillo::platform::DisplayAdapter>& adapters) {
  std::map<std::string, bool> byDescription;
  for (const auto& adapter : adapters) {
    // Adapters with the same description share one line, which is primary if any of them is. A new
    // map entry starts as false, and the map sorts the lines by description.
    byDescription[adapter.description] = byDescription[adapter.description] || adapter.isPrimary;
  }
  for (const auto& [description, isPrimary] : byDescription) {
    LOG(INFO) << "GPU: " << description << (isPrimary ? " (primary)" : "");
  }
}

void printSystemGPUs() {
  printSystemGPUs(quillo::platform::displayAdapters());
}

}  // namespace pryden
