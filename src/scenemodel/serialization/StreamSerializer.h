#pragma once

#include <memory>

#include "scenemodel/serialization/ISerializationData.h"
#include "scenemodel/serialization/StreambufferInterface.h"

namespace pryden::shared {

// Moves any StreambufferInterface to and from an HTTP body. A written body keeps the stream
// buffer alive until the HTTP layer has read it; a read fills the stream buffer and completes it.
class StreamSerializer final : public ISerializationData {
public:
  // Takes the stream buffer over; an empty pointer gives a serializer that has nothing to send
  // and refuses every read.
  explicit StreamSerializer(std::shared_ptr<StreambufferInterface> stream);

  // After a read: the stream's data type when the body was complete, otherwise Undefined.
  SerializationDataType getDataType() const override { return m_dataType; }
  // The stream's payload size, or 0 without a stream.
  std::uint64_t getPayloadSize() const override;
  // Not supported: always empty.
  std::span<const std::uint8_t> getRangeBuffer(std::uint64_t from, std::uint64_t to) const override;

  [[nodiscard]] bool writeHttpResponse(web::http::http_response& response) override;
  [[nodiscard]] bool writeHttpRequest(web::http::http_request& request) override;
  [[nodiscard]] bool readHttpResponse(const web::http::http_response& response) override;
  [[nodiscard]] bool readHttpRequest(const web::http::http_request& request) override;

  const std::shared_ptr<StreambufferInterface>& getStream() const { return m_stream; }

private:
  template <typename Message>
  bool write(Message& message);
  template <typename Message>
  bool read(const Message& message, bool isRequest);

  SerializationDataType m_dataType = SerializationDataType::Undefined;
  std::shared_ptr<StreambufferInterface> m_stream;
};

}  // namespace pryden::shared
