/*
 * Carries one image as a header followed by its raw pixel bytes. The factory functions fix the
 * direction: forSending() fills m_header from the image and records in m_canSend whether anything
 * may go out, while forReceiving() only sets a size limit. From then on the header's data size
 * governs the rest: the bytes underflow() offers, the buffer nextBodyRegion() allocates and the
 * total endBody() expects. On a receiving buffer handOver() creates the image as the last step.
 */
#include "scenemodel/serialization/ImageStreamBuffer.h"

#include <cstring>
#include <new>

#include "base/cg/Image.h"
#include "logging/Log.h"

namespace pryden::shared {
std::shared_ptr<ImageStreamBuffer> ImageStreamBuffer::forSending(std::shared_ptr<quillo::cg::Image> image) {
  // The constructor is private, so std::make_shared could not call it.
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
  // The receiver's check() compares the same two numbers, so a mismatch would be refused there
  // after the whole transfer.
  if (dataSize != 0 && dataSize != source.expectedDataSize()) {
    LOG(WARNING) << "[ImageStreamBuffer] image \"" << source.name << "\" holds " << dataSize
                 << " pixel bytes, its metrics need " << source.expectedDataSize() << "; nothing is sent";
    // Clearing the flag makes the payload size 0, the data type Undefined and the first read end
    // of file.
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

std::optional<std::uint64_t> ImageStreamBuffer::getSendSize() const {
  if (!m_isSending) {
    return std::nullopt;
  }
  return getPayloadSize();
}

SerializationDataType ImageStreamBuffer::getDataType() const {
  return m_isSending && !m_canSend ? SerializationDataType::Undefined : SerializationDataType::Image;
}

ImageStreamBuffer::int_type ImageStreamBuffer::underflow() {
  if (!m_isSending || !m_canSend) {
    return traits_type::eof();
  }
  std::span<const std::uint8_t> pixels;
  // The length comes from the header, not from the image again, so that the body matches what was
  // announced.
  if (m_image && m_image->hasData() && m_header.getDataSize() > 0) {
    pixels = {m_image->data(), static_cast<std::size_t>(m_header.getDataSize())};
  }
  return sendHeaderThenPayload(m_state, State::Pixels,
                               std::span<const std::uint8_t>(m_header.bytes(), ImageStreamHeader::size), pixels);
}

bool ImageStreamBuffer::verifyHeader() {
  if (const auto reason = m_header.check()) {
    LOG(WARNING) << "[ImageStreamBuffer] " << *reason;
    return false;
  }
  // Applied before nextBodyRegion() allocates this many bytes in one piece. A data size equal to
  // the limit passes.
  if (m_header.getDataSize() > m_maxDataSize) {
    LOG(WARNING) << "[ImageStreamBuffer] data size " << m_header.getDataSize() << " exceeds the limit of "
                 << m_maxDataSize << " bytes";
    return false;
  }
  return holdsAnnouncedBody(std::uint64_t{ImageStreamHeader::size} + m_header.getDataSize());
}

std::span<std::uint8_t> ImageStreamBuffer::beginReceive() {
  // Plain zeros rather than reset(), which would put in a valid magic, size and version that
  // nobody sent.
  std::memset(m_header.bytes(), 0, ImageStreamHeader::size);
  return {m_header.bytes(), ImageStreamHeader::size};
}

std::span<std::uint8_t> ImageStreamBuffer::nextBodyRegion() {
  const std::uint64_t total = m_header.getDataSize();
  // One region covers all pixels, so a second request, or any request when 0 bytes were announced,
  // means surplus data.
  if (m_pixels || total == 0) {
    LOG(WARNING) << "[ImageStreamBuffer] body holds more than the " << total << " pixel bytes its header announced";
    return {};
  }
  // Default-initialised: every byte is overwritten by the body or the image is never made.
  m_pixels.reset(new (std::nothrow) std::uint8_t[total]);
  // The nothrow form yields null instead of an exception, so lack of memory is refused through the
  // same empty span as surplus data.
  if (!m_pixels) {
    LOG(WARNING) << "[ImageStreamBuffer] no memory for " << total << " pixel bytes";
    return {};
  }
  return {m_pixels.get(), static_cast<std::size_t>(total)};
}

bool ImageStreamBuffer::endBody(std::size_t unfilled) {
  // With 1000 bytes announced and 300 unfilled, 700 were received. Without a buffer no pixel byte
  // arrived, which is complete only for a header announcing 0.
  const std::uint64_t received = m_pixels ? m_header.getDataSize() - unfilled : 0;
  if (received != m_header.getDataSize()) {
    LOG(WARNING) << "[ImageStreamBuffer] body ends after " << received << " of " << m_header.getDataSize()
                 << " pixel bytes";
    return false;
  }
  return true;
}

void ImageStreamBuffer::handOver() {
  auto image = std::make_shared<quillo::cg::Image>();
  m_header.applyTo(*image);
  if (m_pixels) {
    image->setData(std::move(m_pixels), m_header.getDataSize());
  }
  // Assigned last, so an exception above leaves getImage() unchanged.
  m_image = std::move(image);
}

}  // namespace pryden::shared
