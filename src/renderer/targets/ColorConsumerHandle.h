#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace quillo::gl {
class Texture;
}

namespace pryden {

class BufferedRenderTarget;
class IRenderBufferConsumer;
class IRenderResultProducer;
class RenderBufferHandle;

// What a consuming pass owns to receive colour attachments of a producer: position k holds the
// attachment at the k-th registered index, as published by the producer's last unbind. Destroying
// the handle unregisters it. Not movable (the producer holds its address). Render thread only.
class ColorConsumerHandle {
public:
  ColorConsumerHandle() = default;
  ~ColorConsumerHandle();
  ColorConsumerHandle(const ColorConsumerHandle&) = delete;
  ColorConsumerHandle& operator=(const ColorConsumerHandle&) = delete;

  // Null when the position is out of range or nothing was published there.
  quillo::gl::Texture* getTexture(std::uint8_t position) const;
  // Empty when the position is out of range or nothing was published there.
  std::shared_ptr<RenderBufferHandle> getBuffer(std::uint8_t position) const;
  std::size_t getBufferCount() const { return m_buffers.size(); }
  bool isRegistered() const { return m_producer != nullptr; }

  // Drops the held buffers, keeping the registration, so they can return to the pool.
  void releaseTextures();
  // Drops only those positions (positions out of range are ignored).
  void releaseTextures(const std::vector<std::uint8_t>& positions);
  // Unregisters from the producer and empties the handle.
  void release();

private:
  friend class BufferedRenderTarget;

  void bind(const IRenderBufferConsumer& consumer, IRenderResultProducer& producer, std::size_t count);
  void reset();

  const IRenderBufferConsumer* m_consumer = nullptr;
  IRenderResultProducer* m_producer = nullptr;
  std::vector<std::shared_ptr<RenderBufferHandle>> m_buffers;
};

}  // namespace pryden
