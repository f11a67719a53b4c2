/*
 * Checks how GlfwWindowManager filters GL debug messages, forwards input, tracks window state and
 * builds its hints and texts, all without opening a window. The static callbacks are given null
 * for the window or user pointer and still reach a live manager, so those tests need one
 * constructed first, and its listeners show what came through. Log output is read from a
 * LogCapture, which has to exist before the callback runs. An out-of-memory message also involves
 * the live GpuMemoryMonitor, so that test controls when one exists. The tests outside the fixture
 * call static or free functions and need no manager.
 */
#include "engine/GlfwWindowManager.h"

#include <string>
#include <tuple>
#include <vector>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "engine/GpuMemoryMonitor.h"
#include "platform/GpuMemoryCounterSource.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::logging::Level;

// What one listener call delivered, with the raw GL codes already converted to enums. The listener
// is not given the message text, so the text can be checked through the log alone.
struct DebugCall {
  std::uint32_t id;
  GlDebugSource source;
  GlDebugType type;
  GlDebugSeverity severity;
  // Comparing all four fields lets a whole vector of calls be checked at once, so a missing, extra
  // or misordered call fails as well as a wrong value.
  bool operator==(const DebugCall&) const = default;
};

// googletest builds a new fixture object for each test, so vsync state, framebuffer size and
// listeners never carry over from one test to the next.
class GlfwWindowManagerTest : public testing::Test {
protected:
  void SetUp() override {
    // Appends rather than overwrites, so the number of calls can be checked too. The listener
    // belongs to m_manager alone: a test that builds its own manager must install its own.
    m_manager.glDebugListener = [this](std::uint32_t id, GlDebugSource source, GlDebugType type,
                                       GlDebugSeverity severity) { m_calls.push_back({id, source, type, severity}); };
  }

  // Hands over the exact length of the text. The negative length and the null text cannot be
  // expressed here, so MessageTextsHonourTheirLength calls the callback directly. The final null
  // is the user pointer, which means the manager cannot be found through it.
  static void send(GLenum source, GLenum type, GLuint id, GLenum severity, const std::string& message) {
    GlfwWindowManager::glfwErrorCallback(source, type, id, severity, static_cast<int>(message.size()),
                                         message.c_str(), nullptr);
  }

  GlfwWindowManager m_manager;
  std::vector<DebugCall> m_calls;
};

// The debug-output filter and record, driven directly: no driver raises these ids on demand.
TEST_F(GlfwWindowManagerTest, DebugMessagesAreFilteredThenLoggedWithTheirCodes) {
  // Rows come in contrasting groups. Id 131169 is dropped even as a high-severity error. The
  // redundant-FBO text is dropped at medium severity (id 7) but kept at high (id 9), kept when it
  // comes from a third party (id 11), and kept when cut short to "API_ID_REDUNDANT" (id 10).
  // Markers and group pushes and pops are dropped, while the other kinds from the same application
  // source go through.
  const struct {
    const char* name;
    // Raw GL values instead of the project's enums, so a row can carry codes that no enumerator
    // matches. 0x1234, 0x5678 and 0x9abc become None with empty texts, but the separators stay,
    // which is why that record ends in "?, , , ".
    GLenum source, type;
    GLuint id;
    GLenum severity;
    const char* message;
    const char* record;  // null: dropped
    // Compared only when record is set, so dropped rows leave it as {}.
    DebugCall call;
  } cases[] = {
      {"ignored id 131169", GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 131169, GL_DEBUG_SEVERITY_HIGH, "x", nullptr, {}},
      {"ignored id 131185", GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, 131185, GL_DEBUG_SEVERITY_NOTIFICATION,
       "Buffer detailed info", nullptr, {}},
      {"ignored id 131204", GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 131204, GL_DEBUG_SEVERITY_LOW, "x", nullptr, {}},
      {"ignored id 131218", GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_PERFORMANCE, 131218, GL_DEBUG_SEVERITY_MEDIUM, "x",
       nullptr, {}},
      {"redundant FBO, medium", GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_PERFORMANCE, 7, GL_DEBUG_SEVERITY_MEDIUM,
       "API_ID_REDUNDANT_FBO performance warning", nullptr, {}},
      {"fragment recompile, low", GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_PERFORMANCE, 8, GL_DEBUG_SEVERITY_LOW,
       "API_ID_RECOMPILE_FRAGMENT_SHADER", nullptr, {}},
      {"redundant FBO, high", GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_PERFORMANCE, 9, GL_DEBUG_SEVERITY_HIGH,
       "API_ID_REDUNDANT_FBO performance warning",
       "GL Error Callback: ID=9: API_ID_REDUNDANT_FBO performance warning, Source: API, Type: Performance, "
       "Severity: high",
       {9, GlDebugSource::Api, GlDebugType::Performance, GlDebugSeverity::High}},
      {"shorter than the prefix", GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_PERFORMANCE, 10, GL_DEBUG_SEVERITY_LOW,
       "API_ID_REDUNDANT",
       "GL Error Callback: ID=10: API_ID_REDUNDANT, Source: API, Type: Performance, Severity: low",
       {10, GlDebugSource::Api, GlDebugType::Performance, GlDebugSeverity::Low}},
      {"prefix from another source", GL_DEBUG_SOURCE_THIRD_PARTY, GL_DEBUG_TYPE_PERFORMANCE, 11,
       GL_DEBUG_SEVERITY_MEDIUM, "API_ID_REDUNDANT_FBO",
       "GL Error Callback: ID=11: API_ID_REDUNDANT_FBO, Source: Third Party, Type: Performance, Severity: medium",
       {11, GlDebugSource::ThirdParty, GlDebugType::Performance, GlDebugSeverity::Medium}},
      {"marker", GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 12, GL_DEBUG_SEVERITY_NOTIFICATION, "m", nullptr,
       {}},
      {"push group", GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_PUSH_GROUP, 13, GL_DEBUG_SEVERITY_NOTIFICATION,
       "GBuffer", nullptr, {}},
      {"pop group", GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_POP_GROUP, 14, GL_DEBUG_SEVERITY_NOTIFICATION,
       "GBuffer", nullptr, {}},
      {"API error", GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 1282, GL_DEBUG_SEVERITY_HIGH,
       "GL_INVALID_OPERATION in glBindBuffer",
       "GL Error Callback: ID=1282: GL_INVALID_OPERATION in glBindBuffer, Source: API, Type: Error, Severity: high",
       {1282, GlDebugSource::Api, GlDebugType::Error, GlDebugSeverity::High}},
      {"window system, deprecated", GL_DEBUG_SOURCE_WINDOW_SYSTEM, GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, 15,
       GL_DEBUG_SEVERITY_NOTIFICATION, "d",
       "GL Error Callback: ID=15: d, Source: Window System, Type: Deprecated Behaviour, Severity: notification",
       {15, GlDebugSource::WindowSystem, GlDebugType::DeprecatedBehaviour, GlDebugSeverity::Notification}},
      {"shader compiler, undefined", GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, 16,
       GL_DEBUG_SEVERITY_MEDIUM, "u",
       "GL Error Callback: ID=16: u, Source: Shader Compiler, Type: Undefined Behaviour, Severity: medium",
       {16, GlDebugSource::ShaderCompiler, GlDebugType::UndefinedBehaviour, GlDebugSeverity::Medium}},
      {"application, portability", GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_PORTABILITY, 17, GL_DEBUG_SEVERITY_LOW,
       "p", "GL Error Callback: ID=17: p, Source: Application, Type: Portability, Severity: low",
       {17, GlDebugSource::Application, GlDebugType::Portability, GlDebugSeverity::Low}},
      {"other, other", GL_DEBUG_SOURCE_OTHER, GL_DEBUG_TYPE_OTHER, 18, GL_DEBUG_SEVERITY_LOW, "o",
       "GL Error Callback: ID=18: o, Source: Other, Type: Other, Severity: low",
       {18, GlDebugSource::Other, GlDebugType::Other, GlDebugSeverity::Low}},
      {"unknown codes", 0x1234, 0x5678, 19, 0x9abc, "?", "GL Error Callback: ID=19: ?, , , ",
       {19, GlDebugSource::None, GlDebugType::None, GlDebugSeverity::None}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One capture per row, opened before the message is sent, so messages[0] belongs to this row.
    kalvo::test::LogCapture log;
    // The fixture's m_manager is still alive here, yet the call is expected at this object's
    // listener, so the static callback must go to the manager constructed last.
    GlfwWindowManager manager;  // a fresh "reported" flag
    std::vector<DebugCall> calls;
    manager.glDebugListener = [&](std::uint32_t id, GlDebugSource s, GlDebugType t, GlDebugSeverity v) {
      calls.push_back({id, s, t, v});
    };
    send(c.source, c.type, c.id, c.severity, c.message);
    // A dropped message must leave no trace in any of three places: the log, the listener and the
    // reported flag.
    if (c.record == nullptr) {
      EXPECT_TRUE(log.messages().empty()) << log.text();
      EXPECT_TRUE(calls.empty());
      EXPECT_FALSE(manager.hasGlErrorReported());
      continue;
    }
    const auto messages = log.messages();
    // ASSERT rather than EXPECT, because the lines below index both records and would read past
    // the end if one were absent.
    ASSERT_EQ(messages.size(), 2u) << log.text();
    EXPECT_EQ(messages[0].text, c.record);
    EXPECT_EQ(messages[0].level, Level::Warning);
    // The second record is the call stack, innermost frame first.
    EXPECT_EQ(messages[1].level, Level::Warning);
    // Matches just the marker of frame 0, since the function names and addresses in a stack differ
    // between builds.
    EXPECT_NE(messages[1].text.find(" 0# "), std::string::npos) << messages[1].text;
    // Equality with a one-element vector also proves that the listener ran exactly once.
    EXPECT_EQ(calls, (std::vector<DebugCall>{c.call}));
    EXPECT_TRUE(manager.hasGlErrorReported());
  }
}

// Covers the three forms of the length argument: a count shorter than the string, a negative value
// and zero.
TEST_F(GlfwWindowManagerTest, MessageTextsHonourTheirLength) {
  kalvo::test::LogCapture log;
  const char text[] = "hello world";
  // The text holds 11 characters but the length is 5, so the record must stop after "hello".
  GlfwWindowManager::glfwErrorCallback(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 1, GL_DEBUG_SEVERITY_LOW, 5,
                                       text, nullptr);
  // A negative length means the text is null-terminated, so the whole string is taken.
  GlfwWindowManager::glfwErrorCallback(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 2, GL_DEBUG_SEVERITY_LOW, -1,
                                       text, nullptr);
  // A null text with length 0 is accepted and logged as an empty message.
  GlfwWindowManager::glfwErrorCallback(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 3, GL_DEBUG_SEVERITY_LOW, 0,
                                       nullptr, nullptr);
  // The trailing ", Source" pins where the text ends; without it, "hello" would also match an
  // uncut "hello world".
  EXPECT_TRUE(log.contains("GL Error Callback: ID=1: hello, Source"));
  EXPECT_TRUE(log.contains("GL Error Callback: ID=2: hello world, Source"));
  EXPECT_TRUE(log.contains("GL Error Callback: ID=3: , Source"));
  EXPECT_EQ(m_calls.size(), 3u);
}

// Sends the same message without and then with a live monitor. The monitor must be sampled before
// the peak is logged, and the peak must come before the ordinary record.
TEST_F(GlfwWindowManagerTest, OutOfMemorySamplesTheMonitorAndLogsItsPeakFirst) {
  class Source : public quillo::platform::IGpuMemoryCounterSource {
  public:
    std::vector<double> sample() override {
      ++calls;
      // The two counters add up to 8.43e9 bytes, and 8.43e9 / 1024^3 = 7.851, hence the "7.85
      // GByte" expected below.
      return {8.0e9, 4.3e8};
    }
    int calls = 0;
  };
  {
    // This capture ends with the block, so the one opened later starts with the records of the
    // second message.
    kalvo::test::LogCapture log;
    send(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 1285, GL_DEBUG_SEVERITY_HIGH, "out of memory");
    EXPECT_FALSE(log.contains("Detected Out-of-VRAM"));  // no monitor yet: the record alone
    EXPECT_TRUE(log.contains("GL Error Callback: ID=1285: out of memory"));
  }
  auto source = std::make_unique<Source>();
  // The monitor takes ownership of the source, so this plain pointer is the way to read the count
  // afterwards. It is valid only while the monitor lives.
  Source* counters = source.get();
  // Constructing the monitor is enough for the callback to find it; it is never handed to the
  // manager.
  GpuMemoryMonitor monitor(std::move(source));
  kalvo::test::LogCapture log;
  send(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 1285, GL_DEBUG_SEVERITY_HIGH, "out of memory");
  // Exactly one sample: construction takes none, and the message forces one without waiting for
  // the regular interval.
  EXPECT_EQ(counters->calls, 1);
  EXPECT_TRUE(monitor.isOutOfVram());
  const auto messages = log.messages();
  // A lower bound, because the call stack record may follow the two that are checked.
  ASSERT_GE(messages.size(), 2u) << log.text();
  EXPECT_EQ(messages[0].text, "Detected Out-of-VRAM: 7.85 GByte");
  EXPECT_EQ(messages[1].text,
            "GL Error Callback: ID=1285: out of memory, Source: API, Type: Error, Severity: high");
}

TEST(GlDebugCodesTest, CodesAndTexts) {
  EXPECT_EQ(toGlDebugType(GL_DEBUG_TYPE_OTHER), GlDebugType::Other);
  // The numeric values are pinned as well as the names, so inserting or reordering enumerators
  // fails here.
  EXPECT_EQ(static_cast<int>(GlDebugType::Other), 9);
  EXPECT_EQ(static_cast<int>(toGlDebugSource(GL_DEBUG_SOURCE_OTHER)), 6);
  EXPECT_EQ(static_cast<int>(toGlDebugSeverity(GL_DEBUG_SEVERITY_HIGH)), 4);
  // Markers have no enumerator of their own and share None with unknown codes.
  EXPECT_EQ(toGlDebugType(GL_DEBUG_TYPE_MARKER), GlDebugType::None);
  EXPECT_EQ(toText(GlDebugSource::None), "");
  EXPECT_EQ(toText(GlDebugSeverity::Notification), "Severity: notification");
}

// Code 0 gives an empty text. A code without a text of its own, such as GLFW_NO_WINDOW_CONTEXT or
// -1, falls back to the general "unknown" message.
TEST(GlfwWindowManagerTexts, GlfwErrorTexts) {
  const std::pair<int, const char*> cases[] = {
      {0, ""},
      {GLFW_NOT_INITIALIZED, "Could not initialize window manager."},
      {GLFW_NO_CURRENT_CONTEXT, "No window context is current for this thread."},
      {GLFW_INVALID_ENUM, "One of the enum parameters for the function was given an invalid enum."},
      {GLFW_INVALID_VALUE, "One of the parameters for the function was given an invalid value."},
      {GLFW_OUT_OF_MEMORY, "Memory allocation failed, system out of video memory."},
      {GLFW_API_UNAVAILABLE, "Window manager could not find support for the requested client API on the system."},
      {GLFW_VERSION_UNAVAILABLE, "The requested graphics API version is not available."},
      {GLFW_PLATFORM_ERROR, "A platform-specific error occured that does not match any of the specific categories."},
      {GLFW_FORMAT_UNAVAILABLE, "The clipboard did not contain data in the requested format."},
      {GLFW_NO_WINDOW_CONTEXT, "Unknown window manager error."},
      {-1, "Unknown window manager error."},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(GlfwWindowManager::errorText(code), text) << code;
  }
}

// The hints are compared as an ordered list, so moving one fails even though its value is
// unchanged. Debug context and floating appear only when asked for; visibility and refresh rate
// are listed either way.
TEST(GlfwWindowManagerHints, WindowHintsFollowTheDisplaySettings) {
  using Hints = std::vector<std::pair<int, int>>;
  DisplaySettings plain;
  // One sample per pixel is no multisampling, so it is expected as GLFW_SAMPLES 0, not 1.
  plain.samples = 1;
  // A refresh rate of 0 expresses no preference and becomes GLFW_DONT_CARE.
  plain.refreshRate = 0;
  EXPECT_EQ(GlfwWindowManager::windowHints(plain),
            (Hints{{GLFW_DEPTH_BITS, 24}, {GLFW_STENCIL_BITS, 8}, {GLFW_SAMPLES, 0},
                   {GLFW_CONTEXT_VERSION_MAJOR, 4}, {GLFW_CONTEXT_VERSION_MINOR, 5},
                   {GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE}, {GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE},
                   {GLFW_VISIBLE, GLFW_TRUE}, {GLFW_REFRESH_RATE, GLFW_DONT_CARE}}));
  DisplaySettings everything;
  everything.samples = 4;
  everything.depthBits = 32;
  everything.stencilBits = 0;
  everything.debugContext = true;
  everything.hidden = true;
  everything.alwaysOnTop = true;
  everything.refreshRate = 144;
  EXPECT_EQ(GlfwWindowManager::windowHints(everything),
            (Hints{{GLFW_DEPTH_BITS, 32}, {GLFW_STENCIL_BITS, 0}, {GLFW_SAMPLES, 4},
                   {GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE}, {GLFW_CONTEXT_VERSION_MAJOR, 4},
                   {GLFW_CONTEXT_VERSION_MINOR, 5}, {GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE},
                   {GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE}, {GLFW_VISIBLE, GLFW_FALSE},
                   {GLFW_FLOATING, GLFW_TRUE}, {GLFW_REFRESH_RATE, 144}}));
  // Two is the smallest count that is passed through unchanged. Index 2 is the samples entry,
  // because the optional debug hint is inserted after it.
  everything.samples = 2;
  EXPECT_EQ(GlfwWindowManager::windowHints(everything)[2], std::make_pair(GLFW_SAMPLES, 2));
}

// The major number decides first: 5.0 passes although its minor is below 5, and 3.9 fails although
// its minor is above it. The minor counts only when the major is 4.
TEST(GlfwWindowManagerTexts, VersionRequirement) {
  const std::tuple<int, int, bool> cases[] = {{4, 5, true}, {4, 6, true}, {5, 0, true},  {4, 4, false},
                                              {3, 3, false}, {0, 0, false}, {3, 9, false}};
  for (const auto& [major, minor, passes] : cases) {
    EXPECT_EQ(GlfwWindowManager::meetsVersionRequirement(major, minor), passes) << major << "." << minor;
  }
}

// Appends every delivery to one list, so the final comparison checks both who received an event
// and in what order. When both receive it, the interface comes before the listener.
TEST_F(GlfwWindowManagerTest, WhileTheInterfaceWantsTheKeyboardKeysReachOnlyIt) {
  std::vector<std::string> seen;
  // Captured by reference, so changing it later affects the handler even after the manager has
  // taken ownership of it.
  bool wantsKeyboard = true;
  m_manager.setKeyListener([&](std::int32_t key, std::int32_t, std::int32_t, std::int32_t) {
    seen.push_back("listener key " + std::to_string(key));
  });
  m_manager.characterListener = [&](std::uint32_t c) { seen.push_back("listener char " + std::to_string(c)); };
  // No handler: the listeners get everything.
  GlfwWindowManager::keyCallback(nullptr, GLFW_KEY_W, 17, GLFW_PRESS, 0);
  GlfwWindowManager::characterCallback(nullptr, 'w');

  auto handler = std::make_unique<InputHandler>();
  handler->wantsKeyboard = [&] { return wantsKeyboard; };
  handler->onKey = [&](GLFWwindow*, int key, int, int, int) { seen.push_back("ui key " + std::to_string(key)); };
  handler->onCharacter = [&](GLFWwindow*, std::uint32_t c) { seen.push_back("ui char " + std::to_string(c)); };
  handler->onMouseButton = [&](GLFWwindow*, int button, int, int) { seen.push_back("ui button " + std::to_string(button)); };
  handler->onScroll = [&](GLFWwindow*, double, double y) { seen.push_back("ui scroll " + std::to_string(int(y))); };
  m_manager.setInputHandler(std::move(handler));
  GlfwWindowManager::keyCallback(nullptr, GLFW_KEY_A, 30, GLFW_PRESS, 0);
  GlfwWindowManager::characterCallback(nullptr, 'a');
  // From here the handler still gets keys and characters, but no longer keeps them from the
  // listeners.
  wantsKeyboard = false;
  GlfwWindowManager::keyCallback(nullptr, GLFW_KEY_S, 31, GLFW_PRESS, 0);
  GlfwWindowManager::characterCallback(nullptr, 's');
  GlfwWindowManager::mouseButtonCallback(nullptr, 1, GLFW_PRESS, 0);
  GlfwWindowManager::scrollCallback(nullptr, 0.0, -2.0);

  // Empty callables are skipped.
  m_manager.setInputHandler(std::make_unique<InputHandler>());
  GlfwWindowManager::keyCallback(nullptr, GLFW_KEY_D, 32, GLFW_PRESS, 0);
  GlfwWindowManager::mouseButtonCallback(nullptr, 0, GLFW_PRESS, 0);

  EXPECT_EQ(seen, (std::vector<std::string>{"listener key 87", "listener char 119", "ui key 65", "ui char 97",
                                            "ui key 83", "listener key 83", "ui char 115", "listener char 115",
                                            "ui button 1", "ui scroll -2", "listener key 68"}));
}

// Of five callbacks two get through: those with a zero side are ignored, and so is the repeated
// 800x600. The stored size follows the same rule, so it ends at 640x600 and never becomes zero.
TEST_F(GlfwWindowManagerTest, FramebufferSizeChangesReachTheListenerOnce) {
  std::vector<std::pair<int, int>> sizes;
  m_manager.setResizeListener([&](std::int32_t w, std::int32_t h) { sizes.emplace_back(w, h); });
  GlfwWindowManager::framebufferSizeCallback(nullptr, 0, 600);  // minimised
  GlfwWindowManager::framebufferSizeCallback(nullptr, 800, 600);
  GlfwWindowManager::framebufferSizeCallback(nullptr, 800, 600);
  GlfwWindowManager::framebufferSizeCallback(nullptr, 800, 0);
  GlfwWindowManager::framebufferSizeCallback(nullptr, 640, 600);
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{800, 600}, {640, 600}}));
  EXPECT_EQ(m_manager.framebufferWidth(), 640);
  EXPECT_EQ(m_manager.framebufferHeight(), 600);
}

// With no window, vsync can still be switched, while the operations that need a window report
// failure or do nothing.
TEST_F(GlfwWindowManagerTest, SwitchesWithoutAWindow) {
  std::vector<bool> vsyncChanges;
  m_manager.vsyncListener = [&](bool on) { vsyncChanges.push_back(on); };
  EXPECT_TRUE(m_manager.setVSync(true));  // unchanged: no call
  // Vsync starts out on and toggleVSync returns the new state, so the first toggle gives false and
  // the second true.
  EXPECT_FALSE(m_manager.toggleVSync());
  EXPECT_TRUE(m_manager.toggleVSync());
  EXPECT_EQ(vsyncChanges, (std::vector<bool>{false, true}));

  bool alwaysOnTopCalled = false;
  m_manager.alwaysOnTopListener = [&](bool) { alwaysOnTopCalled = true; };
  // Without a window the request is not remembered either: the flag stays off and the listener is
  // not told.
  m_manager.enableAlwaysOnTop();
  EXPECT_FALSE(m_manager.isAlwaysOnTop());
  EXPECT_FALSE(alwaysOnTopCalled);
  EXPECT_FALSE(m_manager.handleSystemCommand(GlfwWindowManager::vsyncMenuId));
  EXPECT_TRUE(m_manager.systemMenu().empty());
  EXPECT_FALSE(m_manager.getWindowPlacement());
  EXPECT_FALSE(m_manager.restoreWindowPlacement(std::make_shared<WindowPlacement>()));
  // Without a window this reads true, so a loop that runs until it is set ends at once.
  EXPECT_TRUE(m_manager.shouldClose());
  m_manager.terminate();  // safe without a window
}

// The arguments after the tracked rectangle are show state, x, y, width and height, while a
// placement stores left, top, right, bottom and state. Position 5,6 with size 100x50 therefore
// becomes 5, 6, 105, 56.
TEST(GlfwWindowManagerPlacement, TrackingKeepsTheRectangleFromBeforeMinimising) {
  using Rect = GlfwWindowManager::TrackedRect;
  Rect tracked;
  // Nothing tracked yet: a minimised window reports where it is, shown.
  EXPECT_EQ(GlfwWindowManager::placementFor(tracked, 2, 5, 6, 100, 50), (WindowPlacement{5, 6, 105, 56, 5}));

  // Negative coordinates are ordinary on a monitor left of the primary one: -1800 + 800 gives a
  // right edge of -1000.
  GlfwWindowManager::trackWindowRect(tracked, 1, -1800, 40, 800, 600);
  EXPECT_EQ(tracked.placement, (WindowPlacement{-1800, 40, -1000, 640, 1}));
  GlfwWindowManager::trackWindowRect(tracked, 2, -32000, -32000, 160, 28);  // minimising keeps it
  EXPECT_EQ(tracked.placement, (WindowPlacement{-1800, 40, -1000, 640, 1}));
  // The off-screen position passed in is ignored in favour of the tracked rectangle, and the state
  // returned is the tracked 1, not the minimised 2.
  EXPECT_EQ(GlfwWindowManager::placementFor(tracked, 2, -32000, -32000, 160, 28),
            (WindowPlacement{-1800, 40, -1000, 640, 1}));

  GlfwWindowManager::trackWindowRect(tracked, 3, -1920, 0, 1920, 1040);  // maximised
  EXPECT_EQ(GlfwWindowManager::placementFor(tracked, 3, -1920, 0, 1920, 1040),
            (WindowPlacement{-1920, 0, 0, 1040, 3}));
  // Normal windows report where they are now; hidden ones read as shown.
  EXPECT_EQ(GlfwWindowManager::placementFor(tracked, 1, 10, 20, 300, 200), (WindowPlacement{10, 20, 310, 220, 1}));
  // State 0 comes back as 5, with the rectangle taken from the arguments (10 + 300 = 310, 20 + 200
  // = 220) and not from the tracked maximised one.
  EXPECT_EQ(GlfwWindowManager::placementFor(tracked, 0, 10, 20, 300, 200), (WindowPlacement{10, 20, 310, 220, 5}));
}

// The same description is passed twice, first without and then with the primary flag. One record
// must remain, and it must carry the flag whichever entry had it.
TEST(GlfwWindowManagerAdapters, EachDescriptionIsLoggedOnce) {
  kalvo::test::LogCapture log;
  printSystemGPUs({{"nvidia [10de:2204]", false}, {"amdgpu [1002:73bf]", false}, {"nvidia [10de:2204]", true}});
  std::vector<std::string> texts;
  for (const auto& message : log.messages()) {
    texts.push_back(message.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"GPU: amdgpu [1002:73bf]", "GPU: nvidia [10de:2204] (primary)"}));
}

}  // namespace
}  // namespace pryden
