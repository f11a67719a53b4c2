#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace quillo::gl {
class Texture;
}

namespace pryden {

class IRenderResultProducer;

// How the developer buffer view shows a registered buffer: the source channel (0 red .. 3 alpha)
// for each of red, green, blue and alpha, and whether that swizzle is stored in the render-debug
// settings under the buffer's name.
struct DebugBufferDisplay {
  std::array<std::int32_t, 4> swizzle{0, 1, 2, 3};
  bool isStored = false;
};

// The renderer's list of buffers the developer view can show, as the passes see it: a pass adds
// its targets under fixed names. The renderer implements it; the producers must outlive their
// entries (the renderer re-registers every buffer when a pass is replaced). Render thread only.
class IDebugBufferRegistry {
public:
  virtual ~IDebugBufferRegistry() = default;

  virtual void add(const std::string& name, IRenderResultProducer& producer, std::uint8_t colorAttachment,
                   const DebugBufferDisplay& display) = 0;
  // A buffer whose texture a callback gives when the view shows it (null: nothing to show), for
  // textures that change from frame to frame. A registry without such entries ignores it.
  virtual void addWithSetup(const std::string& name, std::function<const quillo::gl::Texture*()> texture) {
    (void)name;
    (void)texture;
  }
  // Position of the name in the list, -1 when absent.
  virtual int indexOf(const std::string& name) const = 0;
};

}  // namespace pryden
