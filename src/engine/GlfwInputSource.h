#pragma once

#include "engine/IInputSource.h"

struct GLFWwindow;

namespace pryden {

// Polls a GLFW window; only on the thread that owns it. The window must outlive this object.
class GlfwInputSource final : public IInputSource {
public:
  explicit GlfwInputSource(GLFWwindow* window) : m_window(window) {}

  void getWindowSize(int& width, int& height) const override;
  bool isMouseButtonPressed(int button) const override;
  bool isKeyPressed(int key) const override;
  CursorMode getCursorMode() const override;
  void setCursorMode(CursorMode mode) override;
  void getCursorPosition(double& x, double& y) const override;
  void setCursorPosition(double x, double y) override;

private:
  GLFWwindow* m_window;
};

}  // namespace pryden
