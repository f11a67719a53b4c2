/*
 * Starts and stops the window manager on a real display and checks the GL context, the error
 * reports, the system menu and the stored window placement. The fixture fills in the display
 * settings and registers the window settings, a test may then replace the context probe or add
 * listeners, and setup() runs the manager. The outcome comes back by three ways: the return value,
 * the windows passed to the creation callback, and the error boxes, which are recorded as text.
 * The settings registry and the application window are shared by the whole process, so each test
 * has to leave them cleared for the next.
 */
#include "engine/GlfwWindowManager.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "settings/SettingsManager.h"
#include "settings/SettingsRegistry.h"
#include "support/DisplayRetry.h"
#include "settings/WindowSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::logging::Level;

// A real window on the test's X server (Xvfb with Mesa's software rasteriser).
class GlfwWindowManagerGLTest : public testing::Test {
protected:
  // The display is small and hidden, and vsync and always-on-top keep their defaults, which some
  // tests rely on. The recorder joins title and text with a colon, the form in which the tests
  // compare m_boxes.
  void SetUp() override {
    SettingsRegistry::instance().reset();
    SettingsRegistry::instance().registerSettings<SettingsKey::WindowSettings>();
    m_display.width = 64;
    m_display.height = 48;
    m_display.hidden = true;
    m_display.debugContext = true;
    m_display.title = "Kalvo window test";
    m_manager.setErrorBoxRecorder([this](const std::string& title, const std::string& text) {
      m_boxes.push_back(title + ": " + text);
    });
  }
  // Runs after a failed assertion too, so no window is left for the next test. A test may already
  // have terminated the manager itself, so terminate() has to bear a second call.
  void TearDown() override {
    m_manager.terminate();
    SettingsRegistry::instance().reset();
  }

  // Xvfb refuses a connection now and then (EAGAIN) when a process reconnects right after closing
  // its last one, as these tests do for every window; only that failure is tried again.
  bool setup() {
    return kalvo::test::retryWhileDisplayRefuses(
        [this](bool& isRefused) {
          // Both lists start empty on every attempt, so after a retry they describe the last
          // attempt only and a test can still expect exactly one entry in m_created.
          m_created.clear();
          m_boxes.clear();
          const bool isReady =
              m_manager.setupDisplay(m_display, [this](GLFWwindow* window) { m_created.push_back(window); });
          // Only this box, and no other beside it, counts as a refused connection. A refused GL
          // version or a failed window creation gives a different text and is not reported as a
          // refusal.
          isRefused = m_boxes == std::vector<std::string>{"Kalvo: Window context could not be initialized!"};
          return isReady;
        },
        10, std::chrono::milliseconds(50));
  }

  // Builds a probe that reports a chosen version whatever the driver offers. The text is captured
  // by value because the probe runs later, during setup(), when the argument is gone.
  static GlfwWindowManager::ContextProbe probeOf(int major, int minor, std::string text) {
    return [=](const DisplaySettings&) { return std::optional<ProbedContext>(ProbedContext{major, minor, text}); };
  }

  DisplaySettings m_display;
  GlfwWindowManager m_manager;
  // One entry for each call of the creation callback; a failed setup adds a null pointer.
  std::vector<GLFWwindow*> m_created;
  std::vector<std::string> m_boxes;
};

TEST_F(GlfwWindowManagerGLTest, OpensA45CoreDebugContext) {
  kalvo::test::LogCapture log;
  std::vector<std::pair<std::uint32_t, GlDebugSource>> messages;
  // Set before setup(), so the later count of one message also shows that the setup itself sent
  // none to this listener.
  m_manager.glDebugListener = [&](std::uint32_t id, GlDebugSource source, GlDebugType, GlDebugSeverity) {
    messages.emplace_back(id, source);
  };
  ASSERT_TRUE(setup()) << log.text();
  ASSERT_EQ(m_created.size(), 1u);
  EXPECT_NE(m_created[0], nullptr);
  EXPECT_EQ(m_created[0], GlfwWindowManager::applicationWindow());
  EXPECT_EQ(glfwGetCurrentContext(), m_created[0]);
  EXPECT_TRUE(m_boxes.empty());
  // The probe's driver report.
  EXPECT_TRUE(log.contains(Level::Info, "llvmpipe")) << log.text();

  GLint major = 0, minor = 0, profile = 0, flags = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
  // 4 * 10 + 5 = 45: the context must be exactly 4.5, not merely 4.5 or newer.
  EXPECT_EQ(major * 10 + minor, 45);
  EXPECT_NE(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
  EXPECT_NE(flags & GL_CONTEXT_FLAG_DEBUG_BIT, 0);
  EXPECT_NE(flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT, 0);
  EXPECT_TRUE(glIsEnabled(GL_DEBUG_OUTPUT));
  EXPECT_TRUE(glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS));
  void* callback = nullptr;
  glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, &callback);
  EXPECT_EQ(callback, reinterpret_cast<void*>(&GlfwWindowManager::glfwErrorCallback));
  // With these values at zero, pixel uploads are read without swapped bytes, skipped pixels or a
  // row length of their own.
  for (GLenum name : {GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                      GL_UNPACK_SKIP_PIXELS}) {
    // Starts at -1 so that a query that writes nothing cannot pass for a zero.
    GLint value = -1;
    glGetIntegerv(name, &value);
    EXPECT_EQ(value, 0) << name;
  }
  EXPECT_EQ(m_manager.windowWidth(), 64);
  EXPECT_EQ(m_manager.windowHeight(), 48);
  EXPECT_EQ(m_manager.framebufferWidth(), 64);
  EXPECT_EQ(m_manager.framebufferHeight(), 48);
  EXPECT_TRUE(m_manager.isVSync());
  EXPECT_FALSE(m_manager.shouldClose());
  EXPECT_FALSE(m_manager.hasGlErrorReported());
  // GLFW hands out the installed callback only as the return value of setting another. Reading it
  // this way removes it, so the window has no key or framebuffer size callback from here on.
  EXPECT_EQ(glfwSetKeyCallback(m_created[0], nullptr), &GlfwWindowManager::keyCallback);
  EXPECT_EQ(glfwSetFramebufferSizeCallback(m_created[0], nullptr), &GlfwWindowManager::framebufferSizeCallback);

  // Synchronous debug output: the message is handled inside the call that raised it.
  const std::string text = "hello from the test";
  glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 4242, GL_DEBUG_SEVERITY_LOW,
                       static_cast<GLsizei>(text.size()), text.c_str());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], std::make_pair(4242u, GlDebugSource::Application));
  EXPECT_TRUE(m_manager.hasGlErrorReported());
  EXPECT_TRUE(log.contains(Level::Warning, "GL Error Callback: ID=4242: hello from the test, Source: Application, "
                                           "Type: Other, Severity: low"));
  // A real API error from the driver.
  glBindBuffer(GL_ARRAY_BUFFER, 987654);
  // In a core profile a buffer name must come from glGenBuffers or glCreateBuffers before it can
  // be bound; 987654 did not, so the bind fails.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].second, GlDebugSource::Api);

  m_manager.swapBuffers();
  m_manager.pollEvents();
  m_manager.terminate();
  EXPECT_EQ(GlfwWindowManager::applicationWindow(), nullptr);
  EXPECT_TRUE(m_manager.shouldClose());
  // Still one entry: terminate() does not call the creation callback again.
  EXPECT_EQ(m_created.size(), 1u);
}

TEST_F(GlfwWindowManagerGLTest, WithoutADebugContextNoCallbackIsInstalled) {
  m_display.debugContext = false;
  ASSERT_TRUE(setup());
  GLint flags = 0;
  glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
  EXPECT_EQ(flags & GL_CONTEXT_FLAG_DEBUG_BIT, 0);
  EXPECT_FALSE(glIsEnabled(GL_DEBUG_OUTPUT));
}

// The two numbers decide and the text is only quoted in the box. The profile named in the text
// plays no part, as the 4.5 compatibility case shows, and 5.0 must pass although its minor number
// is below 5.
TEST_F(GlfwWindowManagerGLTest, TheVersionProbeRefusesAnythingBelow45) {
  const struct {
    int major, minor;
    const char* text;
    bool accepted;
  } cases[] = {
      {4, 4, "4.4 (Core Profile) Test driver", false},
      {3, 3, "3.3 (Compatibility Profile) Mesa 9.0", false},
      {4, 5, "4.5 (Compatibility Profile) Mesa", true},
      {4, 6, "4.6.0 NVIDIA 535.54", true},
      {5, 0, "5.0 Future", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    m_manager.setContextProbe(probeOf(c.major, c.minor, c.text));
    kalvo::test::LogCapture log;
    EXPECT_EQ(setup(), c.accepted) << log.text();
    // The callback runs for a refused version as well, with a null window, so whoever waits for it
    // learns of the failure.
    ASSERT_EQ(m_created.size(), 1u);
    if (c.accepted) {
      EXPECT_NE(m_created[0], nullptr);
      EXPECT_TRUE(m_boxes.empty());
    } else {
      EXPECT_EQ(m_created[0], nullptr);
      EXPECT_EQ(m_boxes, (std::vector<std::string>{
                             std::string("Kalvo: Kalvo application requirement not met, at least OpenGL 4.5 is "
                                         "required.\nOpenGL version available: ") +
                             c.text + "."}));
      EXPECT_EQ(GlfwWindowManager::applicationWindow(), nullptr);
    }
    // The same manager serves all cases, so each window has to go before the next setup.
    m_manager.terminate();
  }
}

// An empty result means that the probe could not tell the version. Unlike a version that is too
// low, it stops the setup without an error box.
TEST_F(GlfwWindowManagerGLTest, AFailedProbeStopsWithoutAWindow) {
  m_manager.setContextProbe([](const DisplaySettings&) { return std::optional<ProbedContext>(); });
  EXPECT_FALSE(setup());
  EXPECT_EQ(m_created, (std::vector<GLFWwindow*>{nullptr}));
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(GlfwWindowManagerGLTest, AFailedWindowCreationNamesTheGlfwError) {
  kalvo::test::LogCapture log;
  // The reported 4.5 passes the version check, so the setup gets as far as creating the window and
  // fails there.
  m_manager.setContextProbe(probeOf(4, 5, "4.5"));
  m_display.width = 0;  // GLFW refuses a window without area
  EXPECT_FALSE(setup());
  EXPECT_EQ(m_created, (std::vector<GLFWwindow*>{nullptr}));
  EXPECT_TRUE(log.contains(Level::Warning, "GLFW window creation failed"));
  EXPECT_TRUE(log.contains(Level::Warning, "Glfw Initiation Error #65540 : "));
  // The last part of the box is GLFW's own message, so the expected text is built from the stored
  // error. The code 65540 is GLFW_INVALID_VALUE, 0x10004.
  const auto [code, message] = GlfwWindowManager::lastSetupError();
  EXPECT_EQ(code, GLFW_INVALID_VALUE);
  EXPECT_EQ(m_boxes, (std::vector<std::string>{"Kalvo: Window creation failed. Kalvo application will be stopped.\n"
                                               "Error Code 65540:\nOne of the parameters for the function was given "
                                               "an invalid value.\n" +
                                               message}));
}

TEST_F(GlfwWindowManagerGLTest, MenuEntriesToggleVSyncAndAlwaysOnTop) {
  std::vector<std::string> changes;
  m_manager.vsyncListener = [&](bool on) { changes.push_back(on ? "vsync on" : "vsync off"); };
  m_manager.alwaysOnTopListener = [&](bool on) { changes.push_back(on ? "top on" : "top off"); };
  ASSERT_TRUE(setup());
  // The order matters below, where index 0 is always-on-top and index 1 is V-Sync. The last entry
  // is a separator without an id.
  EXPECT_EQ(m_manager.systemMenu(), (std::vector<SystemMenuItem>{{101, "Always-On-Top", false, false},
                                                                 {100, "V-Sync", true, false},
                                                                 {0, "", false, true}}));
  EXPECT_TRUE(m_manager.handleSystemCommand(100));
  EXPECT_FALSE(m_manager.isVSync());
  EXPECT_FALSE(m_manager.systemMenu()[1].isChecked);
  EXPECT_TRUE(m_manager.handleSystemCommand(100));
  EXPECT_TRUE(m_manager.isVSync());
  EXPECT_TRUE(m_manager.systemMenu()[1].isChecked);
  // Only the low 16 bits name the entry.
  EXPECT_TRUE(m_manager.handleSystemCommand(0x00560000u | 101u));
  // 0x00560065 keeps 0x65 in its low 16 bits, which is 101, the always-on-top entry.
  EXPECT_TRUE(m_manager.isAlwaysOnTop());
  EXPECT_TRUE(m_manager.systemMenu()[0].isChecked);
  EXPECT_TRUE(m_manager.handleSystemCommand(101));
  EXPECT_FALSE(m_manager.isAlwaysOnTop());
  EXPECT_FALSE(m_manager.handleSystemCommand(0xF060));  // not one of ours
  // Four accepted commands give four calls in order; the refused one gives none.
  EXPECT_EQ(changes, (std::vector<std::string>{"vsync off", "vsync on", "top on", "top off"}));
}

TEST_F(GlfwWindowManagerGLTest, CreatedOnTopWithoutAListenerCallAndWithoutAMenuWhenSwitchedOff) {
  SettingsRegistry::instance().reset();
  // SetUp has already registered the window settings, so the registry is reset before they are
  // registered again with the menu switched off.
  SettingsRegistry::instance().registerSettings<SettingsKey::WindowSettings>(WindowSettings{false});
  bool called = false;
  m_manager.alwaysOnTopListener = [&](bool) { called = true; };
  m_display.alwaysOnTop = true;
  m_display.vsync = false;
  kalvo::test::LogCapture log;
  ASSERT_TRUE(setup()) << log.text();
  EXPECT_TRUE(m_manager.isAlwaysOnTop());
  // The listener reports later changes only, not the state the window is created with.
  EXPECT_FALSE(called);
  EXPECT_FALSE(m_manager.isVSync());
  EXPECT_TRUE(m_manager.systemMenu().empty());
  // Without the menu its commands are refused too, so the window stays on top.
  EXPECT_FALSE(m_manager.handleSystemCommand(101));
  EXPECT_TRUE(m_manager.isAlwaysOnTop());
}

TEST_F(GlfwWindowManagerGLTest, PlacementsRoundTripIncludingNegativeCoordinates) {
  ASSERT_TRUE(setup());
  // The numbers are left, top, right and bottom edges, then the show state: the first case is 400
  // wide and 300 high.
  const WindowPlacement cases[] = {
      {-100, -50, 300, 250, 1},  // partly left of and above the monitor
      {40, 30, 360, 270, 1},
      {600, 500, 1000, 800, 8},  // shown without activation reads back as a normal window
  };
  for (const auto& placement : cases) {
    SCOPED_TRACE(std::to_string(placement.left) + "," + std::to_string(placement.top));
    ASSERT_TRUE(m_manager.restoreWindowPlacement(std::make_shared<WindowPlacement>(placement)));
    // The window system may apply the move and resize later, so pending events are handled before
    // the placement is read.
    m_manager.pollEvents();
    const auto read = m_manager.getWindowPlacement();
    ASSERT_TRUE(read);
    WindowPlacement expected = placement;
    expected.showState = 1;
    EXPECT_EQ(*read, expected);

    SettingsManager user;
    m_manager.storeWindowPlacement(user);
    // The predicate drops placements that lie on no monitor. Overlapping one is enough: the first
    // case starts at -100, -50 and is still accepted.
    const auto stored = WindowPlacement::fromSettings(user, GlfwWindowManager::isOnAMonitor);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, expected);
  }
  // Wholly off every monitor: stored, but not restored at the next start.
  ASSERT_TRUE(m_manager.restoreWindowPlacement(std::make_shared<WindowPlacement>(WindowPlacement{-900, 10, -500, 300, 1})));
  m_manager.pollEvents();
  SettingsManager user;
  m_manager.storeWindowPlacement(user);
  EXPECT_EQ(user.getInt("WindowLeft", 0), -900);
  // The window spans -900 to -500, wholly to the left. restoreWindowPlacement accepted the same
  // rectangle above, so the monitor check belongs to reading the settings.
  EXPECT_FALSE(WindowPlacement::fromSettings(user, GlfwWindowManager::isOnAMonitor));
  EXPECT_FALSE(m_manager.restoreWindowPlacement({}));
}

}  // namespace
}  // namespace pryden
