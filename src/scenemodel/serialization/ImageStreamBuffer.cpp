#include "scenemodel/serialization/ImageStreamBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "base/cg/Image.h"
#include "logging/Log.h"

namespace pryden::shared {
namespace {

// The first region of received pixels, allocated once the first pixel byte is in; each further
// one doubles the buffer, so the memory held stays within this or twice the bytes that arrived.
constexpr std::uint64_t firstRegionBytes = 1u << 20;

}  // namespace

std::shared_ptr<ImageStreamBuffer> ImageStreamBuffer::forSending(std::shared_ptr<quillo::cg::Image> image) {
  std::shared_ptr<ImageStreamBuffer> stream(new ImageStreamBuffer());
  stream->m_isSending = true;
  stream->m_image = std::move(image);
  stream->m_canSend = true;
  if (!stream->m_image) {
    stream->m_header.reset();
    return stream;
  }
  const auto& source = *stream->m_image;
  // A declared size without pixels would announce bytes that never follow.
  const std::uint64_t dataSize = source.hasData() ? source.dataSize() : 0;
  if (dataSize != 0 && dataSize != source.expectedDataSize()) {
    LOG(WARNING) << "[ImageStreamBuffer] image \"" << source.name << "\" holds " << dataSize
                 << " pixel bytes, its metrics need " << source.expectedDataSize() << "; nothing is sent";
    stream->m_canSend = false;
  } else if (!stream->m_header.fillFrom(source, dataSize)) {
    LOG(WARNING) << "[ImageStreamBuffer] image \"" << source.name
                 << "\" has a name that is not UTF-8 or metrics out of range; nothing is sent";
    stream->m_canSend = false;
  }
  return stream;
}

std::shared_ptr<ImageStreamBuffer> ImageStreamBuffer::forReceiving(std::uint64_t maxDataSize) {
  std::shared_ptr<ImageStreamBuffer> stream(new ImageStreamBuffer());
  stream->m_maxDataSize = maxDataSize;
  return stream;
}

std::uint64_t ImageStreamBuffer::getPayloadSize() const {
  if (m_isSending && !m_canSend) {
    return 0;
  }
  return std::uint64_t{ImageStreamHeader::size} + m_header.getDataSize();
}

SerializationDataType ImageStreamBuffer::getDataType() const {
  return m_isSending && !m_canSend ? SerializationDataType::Undefined : SerializationDataType::Image;
}

ImageStreamBuffer::int_type ImageStreamBuffer::underflow() {
  if (!m_isSending || !m_canSend) {
    return traits_type::eof();
  }
  std::span<const std::uint8_t> pixels;
  if (m_image && m_image->hasData() && m_header.getDataSize() > 0) {
    pixels = {m_image->data(), static_cast<std::size_t>(m_header.getDataSize())};
  }
  return sendHeaderThenPayload(m_state, State::Pixels,
                               std::span<const std::uint8_t>(m_header.bytes(), ImageStreamHeader::size), pixels);
}

ImageStreamBuffer::int_type ImageStreamBuffer::reject() {
  m_hasFailed = true;
  m_state = State::Finished;
  m_pixels.reset();
  m_capacity = 0;
  setp(nullptr, nullptr);
  return traits_type::eof();
}

bool ImageStreamBuffer::verifyHeader() {
  if (const auto reason = m_header.check()) {
    LOG(WARNING) << "[ImageStreamBuffer] " << *reason;
    return false;
  }
  if (m_header.getDataSize() > m_maxDataSize) {
    LOG(WARNING) << "[ImageStreamBuffer] data size " << m_header.getDataSize() << " exceeds the limit of "
                 << m_maxDataSize << " bytes";
    return false;
  }
  m_isHeaderVerified = true;
  return true;
}

ImageStreamBuffer::int_type ImageStreamBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  if (m_isSending || m_state == State::Finished) {
    return traits_type::eof();
  }
  if (m_state == State::Idle) {
    m_state = State::Header;
    auto* begin = reinterpret_cast<char*>(m_header.bytes());
    std::memset(begin, 0, ImageStreamHeader::size);
    setp(begin, begin + ImageStreamHeader::size);
  } else {
    if (!m_isHeaderVerified && !verifyHeader()) {
      return reject();
    }
    const std::uint64_t total = m_header.getDataSize();
    if (m_capacity >= total) {
      LOG(WARNING) << "[ImageStreamBuffer] body holds more than the " << total << " pixel bytes its header announced";
      return reject();
    }
    const std::uint64_t grown = std::min(total, m_capacity == 0 ? firstRegionBytes : 2 * m_capacity);
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[grown]);
    if (!pixels) {
      LOG(WARNING) << "[ImageStreamBuffer] no memory for " << grown << " pixel bytes";
      return reject();
    }
    if (m_capacity > 0) {
      std::memcpy(pixels.get(), m_pixels.get(), m_capacity);
    }
    m_pixels = std::move(pixels);
    auto* base = reinterpret_cast<char*>(m_pixels.get());
    setp(base + m_capacity, base + grown);
    m_capacity = grown;
    m_state = State::Pixels;
  }
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

bool ImageStreamBuffer::completeReceive() {
  if (m_hasFailed) {
    return false;
  }
  if (m_isSending) {
    throw std::logic_error("ImageStreamBuffer::completeReceive on a sending stream");
  }
  std::uint64_t received = 0;
  switch (m_state) {
    case State::Finished:
      LOG(WARNING) << "[ImageStreamBuffer] receive was already completed";
      return false;
    case State::Idle:
      LOG(WARNING) << "[ImageStreamBuffer] body is empty";
      m_hasFailed = true;
      return false;
    case State::Header:
      if (pptr() != epptr()) {
        LOG(WARNING) << "[ImageStreamBuffer] body ends inside the header after " << (pptr() - pbase()) << " of "
                     << ImageStreamHeader::size << " bytes";
        reject();
        return false;
      }
      if (!m_isHeaderVerified && !verifyHeader()) {
        reject();
        return false;
      }
      break;
    case State::Pixels:
      received = m_capacity - static_cast<std::uint64_t>(epptr() - pptr());
      break;
  }
  if (received != m_header.getDataSize()) {
    LOG(WARNING) << "[ImageStreamBuffer] body ends after " << received << " of " << m_header.getDataSize()
                 << " pixel bytes";
    reject();
    return false;
  }
  setp(nullptr, nullptr);
  m_state = State::Finished;
  auto image = std::make_shared<quillo::cg::Image>();
  m_header.applyTo(*image);
  if (received > 0) {
    image->setData(std::move(m_pixels), received);
  }
  m_capacity = 0;
  m_image = std::move(image);
  return true;
}

}  // namespace pryden::shared
