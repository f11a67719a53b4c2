/*
 * Turns a render composition into one contiguous byte body and back. For sending, setComposition
 * builds the data bytes once, and toBytes puts a freshly built header in front of them for the
 * HTTP message. For receiving, the body goes through fromBytes, which works on locals until its
 * checks have passed and then assigns the members. The data holds JSON, trace, pixels in that
 * order, while the header lists JSON, pixel, trace, so the three length members must be matched by
 * name and not by position.
 */
#include "scenemodel/serialization/RenderCompositionData.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include <cpprest/http_msg.h>

#include "logging/Log.h"
#include "scenemodel/RenderCompositionJson.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "scenemodel/serialization/detail/HttpBody.h"

namespace pryden::shared {

namespace {

// Each tag is one byte followed by a four-byte length, so the fields sit 5 bytes apart: 6, 11, 16,
// and the last one ends at 21, the header length.
constexpr std::size_t payloadSizeOffset = 2;
constexpr std::size_t jsonTagOffset = 6;
constexpr std::size_t pixelTagOffset = 11;
constexpr std::size_t traceTagOffset = 16;

}  // namespace

std::span<const std::uint8_t> RenderCompositionData::getRangeBuffer(std::uint64_t, std::uint64_t) const {
  return {};
}

bool RenderCompositionData::setComposition(std::shared_ptr<RenderComposition> composition) {
  if (!composition) {
    LOG(WARNING) << "[RenderCompositionData] No composition given";
    return false;
  }
  const std::string json = writeRenderComposition(*composition).serialize();
  const auto& trace = composition->traceStatistics;
  const quillo::cg::Image* image = composition->image.get();
  // A declared size without pixels behind it (a description read from JSON) sends no pixels.
  const std::uint64_t pixels = image && image->hasData() ? image->dataSize() : 0;
  // The limit on the sum also bounds each part, so the casts to 32 bits further down lose nothing.
  // An image of 4294967296 bytes is already one byte too many by itself.
  const std::uint64_t total = json.size() + trace.size() + pixels;
  if (total > maxPayloadSize) {
    LOG(WARNING) << "[RenderCompositionData] Composition too large for one payload: " << total << " bytes";
    return false;
  }
  // Built in a local so that a failed allocation leaves the previous composition, data and lengths
  // in place together.
  std::vector<std::uint8_t> data;
  data.reserve(static_cast<std::size_t>(total));
  data.insert(data.end(), json.begin(), json.end());
  data.insert(data.end(), trace.begin(), trace.end());
  if (pixels != 0) {
    data.insert(data.end(), image->data(), image->data() + pixels);
  }
  // The move empties the pointer, not the object: `trace` refers into the composition that
  // m_composition now keeps alive, so its size can still be read below.
  m_composition = std::move(composition);
  m_data = std::move(data);
  m_jsonLength = static_cast<std::uint32_t>(json.size());
  m_traceLength = static_cast<std::uint32_t>(trace.size());
  m_pixelLength = static_cast<std::uint32_t>(pixels);
  return true;
}

// For 100 JSON, 20 trace and 400 pixel bytes, the payload size field gets 520, and the lengths
// 100, 400 and 20 land at offsets 7, 12 and 17. With the 21 header bytes the body is then 541
// bytes long.
std::vector<std::uint8_t> RenderCompositionData::buildHeader() const {
  if (m_data.empty()) {
    return {};
  }
  std::vector<std::uint8_t> header(headerLength);
  header[0] = headerLength;
  header[1] = static_cast<std::uint8_t>(getDataType());
  detail::storeU32(header.data() + payloadSizeOffset, static_cast<std::uint32_t>(m_data.size()));
  header[jsonTagOffset] = jsonTag;
  detail::storeU32(header.data() + jsonTagOffset + 1, m_jsonLength);
  header[pixelTagOffset] = pixelTag;
  detail::storeU32(header.data() + pixelTagOffset + 1, m_pixelLength);
  header[traceTagOffset] = traceTag;
  detail::storeU32(header.data() + traceTagOffset + 1, m_traceLength);
  return header;
}

// Fills `lengths` field by field while the tags match, so after a false return some of them may
// already be set. Both callers therefore pass a local and copy from it on success. The size check
// comes first because every later access uses a fixed offset below 21.
bool RenderCompositionData::readLengths(std::span<const std::uint8_t> header, Lengths& lengths) {
  if (header.size() != headerLength || header[0] != headerLength) {
    LOG(WARNING) << "[RenderCompositionData] Wrong header length: "
                 << (header.empty() ? 0 : static_cast<int>(header[0])) << " (" << header.size() << " bytes)";
    return false;
  }
  if (header[1] != static_cast<std::uint8_t>(SerializationDataType::RenderComposition)) {
    LOG(WARNING) << "[RenderCompositionData] Wrong data type: " << static_cast<int>(header[1]);
    return false;
  }
  // A misplaced tag means the lengths are not where they belong: nothing in the header can be trusted.
  const struct {
    std::size_t offset;
    std::uint8_t tag;
    // Refers into the caller's `lengths`, so assigning through the table in the loop fills the
    // result directly.
    std::uint32_t& length;
  } fields[] = {{jsonTagOffset, jsonTag, lengths.json},
                {pixelTagOffset, pixelTag, lengths.pixel},
                {traceTagOffset, traceTag, lengths.trace}};
  for (const auto& field : fields) {
    if (header[field.offset] != field.tag) {
      LOG(WARNING) << "[RenderCompositionData] Wrong tag at offset " << field.offset << ": "
                   << static_cast<int>(header[field.offset]);
      return false;
    }
    field.length = detail::loadU32(header.data() + field.offset + 1);
  }
  // Single zeros pass: a composition without trace text or held pixels announces 0 for those
  // parts.
  if (lengths.json == 0 && lengths.pixel == 0 && lengths.trace == 0) {
    LOG(WARNING) << "[RenderCompositionData] Header announces no data";
    return false;
  }
  return true;
}

bool RenderCompositionData::parseHeader(std::span<const std::uint8_t> header) {
  Lengths lengths;
  if (!readLengths(header, lengths)) {
    return false;
  }
  m_jsonLength = lengths.json;
  m_pixelLength = lengths.pixel;
  m_traceLength = lengths.trace;
  return true;
}

bool RenderCompositionData::fromBytes(std::span<const std::uint8_t> bytes, std::size_t bytesRead) {
  if (bytes.empty() || bytesRead != bytes.size()) {
    LOG(WARNING) << "[RenderCompositionData] No payload: " << bytesRead << " bytes read, " << bytes.size()
                 << " bytes given";
    return false;
  }
  // first(headerLength) below requires at least 21 bytes in the span.
  if (bytes.size() < headerLength) {
    LOG(WARNING) << "[RenderCompositionData] Payload shorter than its header: " << bytes.size() << " bytes";
    return false;
  }
  Lengths lengths;
  if (!readLengths(bytes.first(headerLength), lengths)) {
    return false;
  }
  const auto data = bytes.subspan(headerLength);
  // Summed in 64 bits: lengths of 4294967295 and 1 would wrap to 0 in 32 bits and match a body
  // without data. Equality with the bytes received is also what keeps the JSON, trace and pixel
  // ranges below inside `data`.
  const std::uint64_t announced = std::uint64_t{lengths.json} + lengths.trace + lengths.pixel;
  if (announced != data.size()) {
    LOG(WARNING) << "[RenderCompositionData] Header lengths (JSON " << lengths.json << ", trace " << lengths.trace
                 << ", pixels " << lengths.pixel << ") do not match the " << data.size() << " data bytes received";
    return false;
  }
  // A view into the received bytes with no terminator behind it; the JSON ends where its announced
  // length says.
  const std::string_view json(reinterpret_cast<const char*>(data.data()), lengths.json);
  std::shared_ptr<RenderComposition> composition;
  try {
    composition = parseRenderComposition(json);
  } catch (const std::exception& e) {
    // Malformed JSON or a malformed scene id from the peer: a refused payload, not an error of ours.
    LOG(WARNING) << "[RenderCompositionData] Invalid composition JSON: " << e.what();
    return false;
  }
  if (!composition) {
    LOG(WARNING) << "[RenderCompositionData] Payload holds no render composition";
    return false;
  }
  // Required even when no pixels were announced, and checked before the image is dereferenced
  // below.
  if (!composition->image) {
    LOG(WARNING) << "[RenderCompositionData] Render composition without an image";
    return false;
  }
  const auto trace = data.subspan(lengths.json, lengths.trace);
  composition->traceStatistics.assign(reinterpret_cast<const char*>(trace.data()), trace.size());
  if (lengths.pixel != 0) {
    // The size asked for is no larger than the data already received, because the lengths were
    // matched against it above.
    if (!composition->image->allocateData(lengths.pixel)) {
      LOG(WARNING) << "[RenderCompositionData] Out of memory for " << lengths.pixel << " pixel bytes";
      return false;
    }
    // Pixels come last: with 100 JSON and 20 trace bytes they start at data offset 120.
    const auto pixels = data.subspan(std::size_t{lengths.json} + lengths.trace, lengths.pixel);
    std::memcpy(composition->image->data(), pixels.data(), pixels.size());
  }
  m_composition = std::move(composition);
  // Keeping the received bytes lets toBytes send the same data on, behind a header rebuilt from
  // the members.
  m_data.assign(data.begin(), data.end());
  m_jsonLength = lengths.json;
  m_pixelLength = lengths.pixel;
  m_traceLength = lengths.trace;
  return true;
}

std::vector<std::uint8_t> RenderCompositionData::toBytes() const {
  auto bytes = buildHeader();
  bytes.insert(bytes.end(), m_data.begin(), m_data.end());
  return bytes;
}

template <typename Message>
bool RenderCompositionData::write(Message& message) {
  if (m_data.empty()) {
    LOG(WARNING) << "[RenderCompositionData] Payload size is 0!";
    return false;
  }
  // The message gets its own copy of header and data, so m_data stays available for another write.
  detail::setBody(message, toBytes());
  return true;
}

template <typename Message>
bool RenderCompositionData::read(const Message& message) {
  const std::string contentType = detail::getContentType(message);
  if (contentType != detail::octetStreamContentType) {
    LOG(WARNING) << "[RenderCompositionData] HTTP: content type is not application/octet-stream! Received: \""
                 << contentType << "\"";
    return false;
  }
  // The cap is the largest legal body, 21 + 4294967295 bytes. An empty result means that reading
  // failed, which is distinct from a body of zero bytes, handled next.
  const auto bytes = detail::readBodyBytes(message, headerLength + maxPayloadSize);
  if (!bytes) {
    return false;
  }
  if (bytes->empty()) {
    LOG(WARNING) << "[RenderCompositionData] Empty body";
    return false;
  }
  return fromBytes(*bytes, bytes->size());
}

bool RenderCompositionData::writeHttpResponse(web::http::http_response& response) { return write(response); }
bool RenderCompositionData::writeHttpRequest(web::http::http_request& request) { return write(request); }
bool RenderCompositionData::readHttpResponse(const web::http::http_response& response) { return read(response); }
bool RenderCompositionData::readHttpRequest(const web::http::http_request& request) { return read(request); }

}  // namespace pryden::shared
