#pragma once

#include <memory>

namespace quillo::gl {
class Texture;
}

namespace pryden {

class BufferedRenderTarget;
class IRenderBufferConsumer;
class IRenderResultProducer;
class RenderBufferHandle;

// What a consuming pass owns to receive the depth attachment of a producer, as published by its
// last unbind. Destroying the handle unregisters it. Not movable (the producer holds its address).
// Render thread only.
class DepthConsumerHandle {
public:
  DepthConsumerHandle() = default;
  ~DepthConsumerHandle();
  DepthConsumerHandle(const DepthConsumerHandle&) = delete;
  DepthConsumerHandle& operator=(const DepthConsumerHandle&) = delete;

  // Null when nothing was published.
  quillo::gl::Texture* getTexture() const;
  const std::shared_ptr<RenderBufferHandle>& getBuffer() const { return m_buffer; }
  bool isRegistered() const { return m_producer != nullptr; }

  // Drops the held buffer, keeping the registration.
  void releaseTexture() { m_buffer.reset(); }
  // Unregisters from the producer and empties the handle.
  void release();

private:
  friend class BufferedRenderTarget;

  void bind(const IRenderBufferConsumer& consumer, IRenderResultProducer& producer);
  void reset();

  const IRenderBufferConsumer* m_consumer = nullptr;
  IRenderResultProducer* m_producer = nullptr;
  std::shared_ptr<RenderBufferHandle> m_buffer;
};

}  // namespace pryden
