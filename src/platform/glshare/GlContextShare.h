#pragma once

// Sharing OpenGL objects between contexts, the way the host application's platform does it after
// the contexts exist (share-lists). GLX shares only when a context is created, so share groups are
// fixed at creation here: the test host makes a share root, every later context (the host's views,
// the engine's window) is created sharing with it and registered here, and shareLists answers
// whether two contexts are in the root's group, with the platform's rules about threads.
//
// Handles are the system's: a GLX context and drawable (a GLFW window's, see GlfwContexts.h).
//
// Which thread a context is current on: GLX tells only the calling thread its own. The registry
// counts a context as current on a thread from the moment that thread made it current through
// makeCurrent, or told the registry with noteCurrent after making it current some other way
// (glfwMakeContextCurrent), until that thread makes another one current or releases it.
// Every function may be called from any thread; lastError is the calling thread's.

#include <cstdint>
#include <optional>

namespace quillo::platform {

using GlContextHandle = void*;            // GLXContext; null: none
using GlDrawableHandle = unsigned long;  // GLXDrawable; 0: none

// Last-error codes of shareLists (the system's numbers).
inline constexpr std::uint32_t kGlShareInvalidHandle = 6;  // a null context or one never registered
inline constexpr std::uint32_t kGlShareBusy = 170;         // one of them is current on another thread
// The two contexts are not both in the root's share group (no root, or created without sharing).
inline constexpr std::uint32_t kGlShareNotShareable = 2000;

class GlContextShare {
public:
  // The calling thread's current context and drawable; none when no context is current.
  static GlContextHandle currentContext();
  static GlDrawableHandle currentDrawable();
  // Makes the pair current on the calling thread; (none, 0) releases the current context. False
  // (lastError set, logged) when the system refuses, e.g. the context is current on another
  // thread (kGlShareBusy) or it was never registered (kGlShareInvalidHandle).
  [[nodiscard]] static bool makeCurrent(GlContextHandle context, GlDrawableHandle drawable);
  // Makes `b` share the objects of `a`: true when both belong to the root's share group. False
  // (lastError set, logged) for a null or unregistered context (kGlShareInvalidHandle), when either
  // is current on a thread other than the caller's (kGlShareBusy), when the test host made sharing
  // fail (its code), or when they are not both in the root's group (kGlShareNotShareable).
  [[nodiscard]] static bool shareLists(GlContextHandle a, GlContextHandle b);
  // The calling thread's code of its last failed call here; 0 after a success.
  static std::uint32_t lastError();

  // Ours: the registry.
  // The context that roots the share group, its drawable, the X display it lives on and the window
  // library's window that holds it (what later windows are created sharing with). One root per
  // process; registering another replaces it.
  static void registerRoot(GlContextHandle root, GlDrawableHandle drawable, void* display, void* window);
  // A context created on `display`; `sharedWith` is the context it was created sharing with (none:
  // it shares with nothing). It joins that context's group.
  static void registerContext(GlContextHandle context, GlDrawableHandle drawable, void* display,
                              GlContextHandle sharedWith);
  // The context is destroyed: it leaves the registry (the root too).
  static void forget(GlContextHandle context);
  // The root's window (a GLFWwindow* for GLFW), none without a root.
  static void* shareRootWindow();
  static GlContextHandle shareRoot();
  // Whether the context is in the root's group.
  static bool isInRootGroup(GlContextHandle context);
  // Records what is current on the calling thread after a make-current outside this registry.
  static void noteCurrent();
  // The test host's switch: while set, shareLists fails with that code (after the handle and
  // thread checks, which still come first).
  static void setShareFailure(std::optional<std::uint32_t> errorCode);
};

}  // namespace quillo::platform
