/*
 * Holds the colour buffers a consumer receives from a producer. bind() ties the handle to both
 * sides and makes one empty slot per registered index, the getters read those slots, and release()
 * or destruction ends the registration and empties the handle.
 */
#include "renderer/targets/ColorConsumerHandle.h"

#include "renderer/targets/IRenderResultProducer.h"
#include "renderer/targets/RenderBufferHandle.h"

namespace pryden {

ColorConsumerHandle::~ColorConsumerHandle() { release(); }

quillo::gl::Texture* ColorConsumerHandle::getTexture(std::uint8_t position) const {
  return position < m_buffers.size() && m_buffers[position] ? m_buffers[position]->getTexture() : nullptr;
}

std::shared_ptr<RenderBufferHandle> ColorConsumerHandle::getBuffer(std::uint8_t position) const {
  return position < m_buffers.size() ? m_buffers[position] : nullptr;
}

void ColorConsumerHandle::releaseTextures() {
  // Slots are emptied but not removed, so positions and getBufferCount() stay the same for the
  // next publication.
  for (auto& buffer : m_buffers) {
    buffer.reset();
  }
}

void ColorConsumerHandle::releaseTextures(const std::vector<std::uint8_t>& positions) {
  for (const std::uint8_t position : positions) {
    if (position < m_buffers.size()) {
      m_buffers[position].reset();
    }
  }
}

void ColorConsumerHandle::release() {
  if (m_producer != nullptr && m_consumer != nullptr) {
    m_producer->unregisterColorConsumer(*m_consumer);
  }
  // Clears the pointers, so the destructor finds no producer after an explicit release() and does
  // not unregister twice.
  reset();
}

void ColorConsumerHandle::bind(const IRenderBufferConsumer& consumer, IRenderResultProducer& producer,
                               std::size_t count) {
  m_consumer = &consumer;
  m_producer = &producer;
  m_buffers.assign(count, nullptr);
}

void ColorConsumerHandle::reset() {
  m_buffers.clear();
  m_consumer = nullptr;
  m_producer = nullptr;
}

}  // namespace pryden
