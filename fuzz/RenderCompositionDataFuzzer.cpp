// Feeds arbitrary payloads to a render composition reader. Input: byte 0 picks whether the
// payload goes through an in-memory HTTP response (bit 7) or straight to fromBytes, byte 1 is
// unused, the rest is the payload.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "scenemodel/serialization/RenderCompositionData.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"

namespace {

using pryden::shared::RenderComposition;
using pryden::shared::RenderCompositionData;

std::shared_ptr<RenderComposition> earlier() {
  auto image = std::make_unique<quillo::cg::Image>();
  image->width = 1;
  image->height = 1;
  (void)image->allocateData(4);
  auto composition = std::make_shared<RenderComposition>(quillo::data::nilUuid(), std::move(image));
  composition->info = "earlier";
  return composition;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalvo::fuzz::quietLogging();
  if (size < 2) {
    return 0;
  }
  const bool throughHttp = (data[0] & 0x80) != 0;
  const std::uint8_t* body = data + 2;
  const std::size_t bodySize = size - 2;

  RenderCompositionData reader;
  const auto before = earlier();
  FUZZ_REQUIRE(reader.setComposition(before));
  const auto bytesBefore = reader.toBytes();
  bool isAccepted = false;
  if (throughHttp) {
    isAccepted = reader.readHttpResponse(kalvo::fuzz::bodyResponse(body, bodySize));
  } else {
    isAccepted = reader.fromBytes({body, bodySize}, bodySize);
  }
  if (!isAccepted) {
    FUZZ_REQUIRE(reader.getComposition() == before);
    FUZZ_REQUIRE(reader.toBytes() == bytesBefore);
    return 0;
  }

  // An accepted payload is its header and exactly the three announced parts.
  FUZZ_REQUIRE(bodySize >= RenderCompositionData::headerLength);
  const std::uint64_t json = reader.getJsonLength();
  const std::uint64_t trace = reader.getTraceLength();
  const std::uint64_t pixels = reader.getPixelLength();
  FUZZ_REQUIRE(RenderCompositionData::headerLength + json + trace + pixels == bodySize);
  const auto& composition = reader.getComposition();
  FUZZ_REQUIRE(composition && composition->image);
  FUZZ_REQUIRE(composition->traceStatistics ==
               std::string(reinterpret_cast<const char*>(body) + 21 + json, static_cast<std::size_t>(trace)));
  if (pixels != 0) {
    FUZZ_REQUIRE(composition->image->hasData() && composition->image->dataSize() == pixels);
    FUZZ_REQUIRE(std::memcmp(composition->image->data(), body + 21 + json + trace, pixels) == 0);
  }
  // It sends back as it came, but for the payload size field, which the reader does not consult.
  auto sent = reader.toBytes();
  FUZZ_REQUIRE(sent.size() == bodySize);
  FUZZ_REQUIRE(pryden::shared::detail::loadU32(sent.data() + 2) == bodySize - 21);
  std::memcpy(sent.data() + 2, body + 2, 4);
  FUZZ_REQUIRE(std::memcmp(sent.data(), body, bodySize) == 0);
  return 0;
}
