#pragma once

#include <string>

namespace pryden {

// Anything that borrows pool buffers or reads another target's results: passes, the renderer, the
// exporter, and every BufferedRenderTarget itself. Its address is its identity (pool owners,
// consumer registrations), so it must not move while registered.
class IRenderBufferConsumer {
public:
  virtual ~IRenderBufferConsumer() = default;

  // Shown in warnings and the buffer panels.
  virtual std::string getName() const = 0;
};

}  // namespace pryden
