#pragma once

#include <cstdint>
#include <memory>

#include "scenemodel/serialization/ImageStreamHeader.h"
#include "scenemodel/serialization/StreambufferInterface.h"

namespace quillo::cg {
class Image;
}

namespace pryden::shared {

// One image behind its 8258-byte header (ImageStreamHeader), then exactly the header's data size
// pixel bytes. The header carries a hash of itself, checked on receipt.
//
// Sending reads the header and then the image's pixels in place; the image must not change until
// the body has been read. Receiving collects the pixels in a buffer of the stream's own, grown
// with the bytes that actually arrive; the image exists only once completeReceive() has accepted
// the whole body.
class ImageStreamBuffer final : public StreambufferInterface {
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
  [[nodiscard]] bool completeReceive() override;

  // Sending: the image sent. Receiving: the received image after a successful completeReceive(),
  // empty before and after a failed one.
  std::shared_ptr<quillo::cg::Image> getImage() const { return m_image; }
  const ImageStreamHeader& getHeader() const { return m_header; }

protected:
  int_type underflow() override;
  int_type overflow(int_type c) override;

private:
  enum class State { Idle, Header, Pixels, Finished };

  ImageStreamBuffer() = default;
  [[nodiscard]] bool verifyHeader();
  int_type reject();

  bool m_isSending = false;
  bool m_canSend = false;
  State m_state = State::Idle;
  ImageStreamHeader m_header;
  std::shared_ptr<quillo::cg::Image> m_image;
  std::uint64_t m_maxDataSize = defaultMaxDataSize;
  bool m_isHeaderVerified = false;
  std::unique_ptr<std::uint8_t[]> m_pixels;  // received pixels; the first m_capacity bytes exist
  std::uint64_t m_capacity = 0;
  bool m_hasFailed = false;
};

}  // namespace pryden::shared
