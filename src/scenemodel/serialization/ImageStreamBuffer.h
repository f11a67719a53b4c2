#pragma once

#include <cstdint>
#include <memory>

#include "scenemodel/serialization/ImageStreamHeader.h"
#include "scenemodel/serialization/detail/ReceivingStreambuffer.h"

namespace quillo::cg {
class Image;
}

namespace pryden::shared {

// One image behind its 8258-byte header (ImageStreamHeader), then exactly the header's data size
// pixel bytes. The header carries a hash of itself, checked on receipt.
//
// Sending reads the header and then the image's pixels in place; the image must not change until
// the body has been read. Receiving writes the pixels straight into the image's buffer, allocated
// once at the accepted header's data size (not zero-filled: the body overwrites it) when the first
// pixel byte arrives; the image exists only once completeReceive() has accepted the whole body.
class ImageStreamBuffer final : public detail::ReceivingStreambuffer {
public:
  // Received pixel data larger than this is refused.
  static constexpr std::uint64_t defaultMaxDataSize = std::uint64_t{1} << 30;

  // A sending buffer. An empty pointer sends a header with the defaults; an image whose name is
  // not valid UTF-8, whose metrics are negative or whose pixels do not match its metrics has
  // nothing to send (logged). An image without pixels sends its header only.
  static std::shared_ptr<ImageStreamBuffer> forSending(std::shared_ptr<quillo::cg::Image> image);
  static std::shared_ptr<ImageStreamBuffer> forReceiving(std::uint64_t maxDataSize = defaultMaxDataSize);

  ImageStreamBuffer(const ImageStreamBuffer&) = delete;
  ImageStreamBuffer& operator=(const ImageStreamBuffer&) = delete;

  // The header's 8258 bytes plus its data size (the header is counted, unlike the other formats);
  // 0 for a sending buffer with nothing to send.
  std::uint64_t getPayloadSize() const override;
  // Image, except for a sending buffer with nothing to send.
  SerializationDataType getDataType() const override;
  // Sending: the header and the pixels (getPayloadSize); nothing on a receiving buffer.
  std::optional<std::uint64_t> getSendSize() const override;

  // Sending: the image sent. Receiving: the received image after a successful completeReceive(),
  // empty before and after a failed one.
  std::shared_ptr<quillo::cg::Image> getImage() const { return m_image; }
  const ImageStreamHeader& getHeader() const { return m_header; }

protected:
  int_type underflow() override;

private:
  enum class State { Idle, Header, Pixels, Finished };

  ImageStreamBuffer() : ReceivingStreambuffer("ImageStreamBuffer") {}
  [[nodiscard]] bool verifyHeader();

  bool isSending() const override { return m_isSending; }
  std::span<std::uint8_t> beginReceive() override;
  bool acceptHeader() override { return verifyHeader(); }
  std::span<std::uint8_t> nextBodyRegion() override;
  bool endBody(std::size_t unfilled) override;
  void handOver() override;
  void discardReceived() override { m_pixels.reset(); }

  bool m_isSending = false;
  bool m_canSend = false;
  State m_state = State::Idle;
  ImageStreamHeader m_header;
  std::shared_ptr<quillo::cg::Image> m_image;
  std::uint64_t m_maxDataSize = defaultMaxDataSize;
  std::unique_ptr<std::uint8_t[]> m_pixels;  // received pixels, the header's data size of them
};

}  // namespace pryden::shared
