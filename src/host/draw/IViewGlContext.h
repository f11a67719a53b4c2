#pragma once

#include <cstdint>
#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost {

// A view's own OpenGL context and its framebuffer (the test host's; kvhost_gl makes them). Main
// thread, the thread that draws the views.
class IViewGlContext {
public:
  virtual ~IViewGlContext() = default;
  // Makes the context current on the calling thread and binds its framebuffer at width × height
  // (made again when the size changed), the viewport covering it. False (logged) when the context
  // cannot be made current (current on another thread, say) or the framebuffer cannot be made.
  virtual bool makeCurrentAndBind(Int32 width, Int32 height) = 0;
  // Releases whatever context is current on the calling thread.
  virtual void release() = 0;
  // The framebuffer's pixels as 8-bit RGBA, the top row first; the context must be current (after
  // makeCurrentAndBind). Empty before the first bind.
  virtual std::vector<std::uint8_t> readPixels() = 0;
  // The system's handles (platform/glshare): the context and its drawable.
  virtual void* context() const = 0;
  virtual unsigned long drawable() const = 0;
};

}  // namespace kvhost
