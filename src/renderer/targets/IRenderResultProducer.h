#pragma once

#include <cstdint>
#include <vector>

namespace pryden {

class ColorConsumerHandle;
class DepthConsumerHandle;
class IRenderBufferConsumer;

// A target that hands the textures it was drawn into to the passes that registered for them. A
// registration binds a handle the consumer owns; the producer publishes into it at every unbind.
// The handle unregisters itself when destroyed; a producer that dies first resets its handles.
// Render thread only.
class IRenderResultProducer {
public:
  virtual ~IRenderResultProducer() = default;

  // Publishes the colour attachments at `indices` into handle positions 0, 1, ... in that order.
  // False when the consumer is registered for colour already (then nothing changes, and a warning
  // is logged when `warnOnDuplicate` is set).
  [[nodiscard]] virtual bool registerColorConsumer(const IRenderBufferConsumer& consumer, ColorConsumerHandle& handle,
                                                   const std::vector<std::uint8_t>& indices,
                                                   bool warnOnDuplicate = true) = 0;
  virtual void unregisterColorConsumer(const IRenderBufferConsumer& consumer) = 0;
  virtual void unregisterAllColorConsumers() = 0;
  [[nodiscard]] virtual bool registerDepthConsumer(const IRenderBufferConsumer& consumer, DepthConsumerHandle& handle,
                                                   bool warnOnDuplicate = true) = 0;
  virtual void unregisterDepthConsumer(const IRenderBufferConsumer& consumer) = 0;
  virtual void unregisterAllDepthConsumers() = 0;
  // The colour registration, then the depth one.
  virtual void unregisterConsumer(const IRenderBufferConsumer& consumer) = 0;
  virtual void unregisterAllConsumers() = 0;
};

}  // namespace pryden
