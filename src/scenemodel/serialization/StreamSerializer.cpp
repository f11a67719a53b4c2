/*
 * Connects a stream buffer to HTTP messages: a write hands the shared stream to the message as its
 * body, a read pours the body into the stream and then asks it to accept the result. m_dataType is
 * reset when a read starts and set again after the stream has completed, so it reflects the latest
 * read. Writing leaves it alone.
 */
#include "scenemodel/serialization/StreamSerializer.h"

#include <string>

#include "logging/Log.h"
#include "scenemodel/serialization/detail/HttpBody.h"

namespace pryden::shared {

StreamSerializer::StreamSerializer(std::shared_ptr<StreambufferInterface> stream) : m_stream(std::move(stream)) {}

std::uint64_t StreamSerializer::getPayloadSize() const {
  return m_stream ? m_stream->getPayloadSize() : 0;
}

std::span<const std::uint8_t> StreamSerializer::getRangeBuffer(std::uint64_t, std::uint64_t) const {
  return {};
}

template <typename Message>
bool StreamSerializer::write(Message& message) {
  // Covers a missing stream too, since getPayloadSize gives 0 then; m_stream can be dereferenced
  // below.
  if (getPayloadSize() == 0) {
    LOG(WARNING) << "[StreamSerializer] Payload size is 0!";
    return false;
  }
  detail::setBody(message, m_stream, m_stream->getSendSize());
  return true;
}

template <typename Message>
bool StreamSerializer::read(const Message& message, bool isRequest) {
  m_dataType = SerializationDataType::Undefined;
  const std::string contentType = detail::getContentType(message);
  if (contentType != detail::octetStreamContentType) {
    LOG(WARNING) << "[StreamSerializer] HTTP: content type is not application/octet-stream! Received: \""
                 << contentType << "\"";
    return false;
  }
  if (!m_stream) {
    LOG(WARNING) << "[StreamSerializer] No stream set!";
    return false;
  }
  if (!detail::readBody(message, *m_stream)) {
    return false;
  }
  // Must follow the whole body, as the stream judges here whether everything announced has
  // arrived.
  if (!m_stream->completeReceive()) {
    return false;
  }
  m_dataType = m_stream->getDataType();
  if (m_dataType != SerializationDataType::Undefined) {
    return true;
  }
  // An undefined type fails both directions, but is logged for requests alone.
  LOG_IF(WARNING, isRequest) << "[StreamSerializer] Undefined serialization data type!";
  return false;
}

bool StreamSerializer::writeHttpResponse(web::http::http_response& response) { return write(response); }
bool StreamSerializer::writeHttpRequest(web::http::http_request& request) { return write(request); }
bool StreamSerializer::readHttpResponse(const web::http::http_response& response) { return read(response, false); }
bool StreamSerializer::readHttpRequest(const web::http::http_request& request) { return read(request, true); }

}  // namespace pryden::shared
