#pragma once

#include <cstdint>
#include <string>

namespace pryden {

struct EngineSettings;

// What the window and its OpenGL context are created from.
struct DisplaySettings {
  std::int32_t width = 1024;       // client size in pixels
  std::int32_t height = 768;
  std::string title = "KALVO";     // UTF-8
  bool fullscreen = false;         // on the primary monitor
  bool vsync = true;               // swap interval 1, else 0
  bool alwaysOnTop = false;        // floating above other windows
  bool hidden = false;             // created invisible
  std::int32_t samples = 4;        // default framebuffer; below 2 means none
  std::int32_t depthBits = 24;
  std::int32_t stencilBits = 8;
  bool debugContext = false;       // an OpenGL debug context
  std::int32_t refreshRate = 0;    // full-screen rate in Hz; 0 or less leaves it to the system

  bool operator==(const DisplaySettings&) const = default;

  // Fills the settings-backed fields from the two stores ("WindowWidth", "WindowHeight",
  // "WindowFullscreen", "WindowHidden", "AppVersion", "DebugContext", "RefreshRate" from the
  // application store; "WindowAlwaysOnTop", "WindowVsync" from the user store). Samples, depth
  // and stencil bits are not settings and are left as they are.
  static void readFromSettings(DisplaySettings& settings, const EngineSettings& engineSettings);
};

}  // namespace pryden
