#pragma once

// The window input the camera controller polls: the GLFW window on the engine thread, a fake in
// tests. Keys and mouse buttons are GLFW codes.

namespace pryden {

class IInputSource {
public:
  enum class CursorMode { Normal, Disabled };

  static constexpr int mouseButtonLeft = 0;
  static constexpr int mouseButtonRight = 1;
  static constexpr int mouseButtonMiddle = 2;
  static constexpr int keyA = 65;
  static constexpr int keyD = 68;
  static constexpr int keyS = 83;
  static constexpr int keyW = 87;
  static constexpr int keyRight = 262;
  static constexpr int keyLeft = 263;
  static constexpr int keyDown = 264;
  static constexpr int keyUp = 265;
  static constexpr int keyPageUp = 266;
  static constexpr int keyPageDown = 267;

  virtual ~IInputSource() = default;
  virtual void getWindowSize(int& width, int& height) const = 0;
  virtual bool isMouseButtonPressed(int button) const = 0;
  virtual bool isKeyPressed(int key) const = 0;
  virtual CursorMode getCursorMode() const = 0;
  virtual void setCursorMode(CursorMode mode) = 0;
  virtual void getCursorPosition(double& x, double& y) const = 0;
  virtual void setCursorPosition(double x, double y) = 0;
};

}  // namespace pryden
