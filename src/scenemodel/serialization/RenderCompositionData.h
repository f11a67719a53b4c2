#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "scenemodel/RenderComposition.h"
#include "scenemodel/serialization/ISerializationData.h"

namespace pryden::shared {

// A render composition as one binary body: a 21-byte tagged header, then the composition's JSON
// text, its trace text and the image's pixel bytes.
//
//   0  u8  header length (21)     1  u8  data type (6)     2  u32 payload size (data bytes)
//   6  u8  tag 9, u32 JSON length    11 u8 tag 7, u32 pixel length    16 u8 tag 8, u32 trace length
//   21 JSON text, trace text, pixels (little-endian lengths, packed)
//
// The whole payload is held in memory. A received payload is accepted only when its header is
// well formed and its three lengths add up to exactly the bytes that arrived; a refused payload
// leaves the object as it was. One object serves one thread.
class RenderCompositionData final : public ISerializationData {
public:
  static constexpr std::uint8_t headerLength = 21;
  static constexpr std::uint8_t jsonTag = 9;
  static constexpr std::uint8_t pixelTag = 7;
  static constexpr std::uint8_t traceTag = 8;
  // The data after the header travels with a 32-bit size.
  static constexpr std::uint64_t maxPayloadSize = 0xffffffffu;

  RenderCompositionData() = default;

  SerializationDataType getDataType() const override { return SerializationDataType::RenderComposition; }
  // The data bytes after the header; 0 before a composition was set or received.
  std::uint64_t getPayloadSize() const override { return m_data.size(); }
  // Not supported: always empty.
  std::span<const std::uint8_t> getRangeBuffer(std::uint64_t from, std::uint64_t to) const override;

  // Keeps the composition (shared read-only from now on) and builds the data from it. Only pixels
  // that are actually held are sent. False (logged), changing nothing, for an empty pointer or a
  // composition too large for one payload.
  [[nodiscard]] bool setComposition(std::shared_ptr<RenderComposition> composition);
  // The composition set or last received; empty before.
  const std::shared_ptr<RenderComposition>& getComposition() const { return m_composition; }

  std::uint32_t getJsonLength() const { return m_jsonLength; }
  std::uint32_t getPixelLength() const { return m_pixelLength; }
  std::uint32_t getTraceLength() const { return m_traceLength; }

  // The 21 header bytes; none when there is no data.
  std::vector<std::uint8_t> buildHeader() const;
  // Takes the three lengths from a header. False (logged), keeping the lengths, unless it is 21
  // bytes long with header length 21, data type 6, the tags 9, 7 and 8 in place and not all three
  // lengths 0. The payload size field is not consulted.
  [[nodiscard]] bool parseHeader(std::span<const std::uint8_t> header);
  // Fills the object from a received payload; `bytesRead` must be the number of bytes. False
  // (logged), changing nothing, for a malformed header, lengths that do not add up to the bytes
  // received, JSON that is not valid or holds no composition, or a composition without an image.
  [[nodiscard]] bool fromBytes(std::span<const std::uint8_t> bytes, std::size_t bytesRead);
  // Header and data; empty when there is no data.
  std::vector<std::uint8_t> toBytes() const;

  // False (logged) when there is no data; no body is set then.
  [[nodiscard]] bool writeHttpResponse(web::http::http_response& response) override;
  [[nodiscard]] bool writeHttpRequest(web::http::http_request& request) override;
  // The body must be "application/octet-stream" and a payload fromBytes accepts; a body larger than
  // any payload is refused while it arrives.
  [[nodiscard]] bool readHttpResponse(const web::http::http_response& response) override;
  [[nodiscard]] bool readHttpRequest(const web::http::http_request& request) override;

private:
  struct Lengths {
    std::uint32_t json = 0;
    std::uint32_t pixel = 0;
    std::uint32_t trace = 0;
  };
  static bool readLengths(std::span<const std::uint8_t> header, Lengths& lengths);

  template <typename Message>
  bool write(Message& message);
  template <typename Message>
  bool read(const Message& message);

  std::shared_ptr<RenderComposition> m_composition;
  std::vector<std::uint8_t> m_data;
  std::uint32_t m_jsonLength = 0;
  std::uint32_t m_pixelLength = 0;
  std::uint32_t m_traceLength = 0;
};

}  // namespace pryden::shared
