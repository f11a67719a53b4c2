/*
 * Holds the one depth buffer received from a producer; bind() starts it empty, and release() or
 * destruction gives it up together with the registration.
 */
#include "renderer/targets/DepthConsumerHandle.h"

#include "renderer/targets/IRenderResultProducer.h"
#include "renderer/targets/RenderBufferHandle.h"

namespace pryden {

DepthConsumerHandle::~DepthConsumerHandle() { release(); }

quillo::gl::Texture* DepthConsumerHandle::getTexture() const { return m_buffer ? m_buffer->getTexture() : nullptr; }

void DepthConsumerHandle::release() {
  m_buffer.reset();
  if (m_producer != nullptr && m_consumer != nullptr) {
    m_producer->unregisterDepthConsumer(*m_consumer);
  }
  // With both pointers null, a second release(), such as the destructor's, skips the producer.
  reset();
}

void DepthConsumerHandle::bind(const IRenderBufferConsumer& consumer, IRenderResultProducer& producer) {
  m_consumer = &consumer;
  m_producer = &producer;
  m_buffer.reset();
}

void DepthConsumerHandle::reset() {
  m_buffer.reset();
  m_consumer = nullptr;
  m_producer = nullptr;
}

}  // namespace pryden
