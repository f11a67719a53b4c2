#pragma once

#include <memory>
#include <vector>

#include "host/draw/BaseDraw.h"

struct GLFWwindow;

namespace kvhost {

class BaseDocument;

// The OpenGL contexts of the test host's views: one hidden GLFW window with a 4.5 core context per
// view, each with a framebuffer of its view's frame size (IViewGlContext). The test host makes them
// on its main thread before any other GL context exists: with sharing the first is the share root
// (platform/glshare) and every later context, the host's or the engine's, is created in its group;
// without sharing (a host whose API version is 24000 or more) each shares nothing and there is no
// root. After that the main thread makes contexts current and nothing else of GLFW: the engine's
// thread creates its window and polls events itself, which GLFW's documented rule (one thread for
// both) does not allow and X11 with XInitThreads does; the test host calls XInitThreads first.
// Main thread only.
class ViewGlContexts {
public:
  ViewGlContexts() = default;
  // Takes the contexts from the views, destroys them, and terminates GLFW when it started it.
  ~ViewGlContexts();
  ViewGlContexts(const ViewGlContexts&) = delete;
  ViewGlContexts& operator=(const ViewGlContexts&) = delete;

  // Gives the document's views contexts in their context order (ViewsInContextOrder). Initialises
  // GLFW on the first call. False (logged) when GLFW or a context cannot be made; the views made
  // so far keep theirs. No context is current on the calling thread afterwards.
  [[nodiscard]] bool create(BaseDocument& document, bool share);
  // The share root's window; none without sharing or before create.
  GLFWwindow* shareRootWindow() const { return m_root; }
  std::size_t count() const { return m_views.size(); }

private:
  std::vector<std::shared_ptr<BaseDraw>> m_views;
  GLFWwindow* m_root = nullptr;
  bool m_startedGlfw = false;
};

}  // namespace kvhost
