// Feeds arbitrary bodies to a receiving image stream. Input: byte 0 picks whether the body goes
// through an in-memory HTTP request (bit 7) and whether its header is signed again with a valid
// hash first (bit 0, so the fuzzer gets past the hash check), byte 1 the piece size of the
// writes, the rest is the body.

#include <cstring>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "base/cg/Image.h"
#include "scenemodel/serialization/ImageStreamBuffer.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"

namespace {

using pryden::shared::ImageStreamBuffer;
using pryden::shared::ImageStreamHeader;

// Small enough that the limit itself is reached by fuzzed headers.
constexpr std::uint64_t maxDataSize = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalvo::fuzz::quietLogging();
  if (size < 2) {
    return 0;
  }
  const bool throughHttp = (data[0] & 0x80) != 0;
  const bool resign = (data[0] & 1) != 0;
  const std::size_t piece = (std::size_t{data[1]} + 1) * 37;
  std::vector<std::uint8_t> body(data + 2, data + size);
  if (resign && body.size() >= ImageStreamHeader::size) {
    ImageStreamHeader header;
    std::memcpy(header.bytes(), body.data(), ImageStreamHeader::size);
    pryden::shared::detail::storeU64(&body[18], header.computeHash());
  }

  auto stream = ImageStreamBuffer::forReceiving(maxDataSize);
  const bool isComplete = kalvo::fuzz::receive(
      stream, body.data(), body.size(), piece, throughHttp ? kalvo::fuzz::Route::HttpRequest : kalvo::fuzz::Route::Pour);
  const auto image = stream->getImage();
  if (!isComplete) {
    FUZZ_REQUIRE(image == nullptr);
    return 0;
  }

  // A complete body is its header and exactly the announced pixels, which match the metrics, and
  // it sends back unchanged (apart from what the sender rewrites: the identifier, the second text,
  // flags other than bit 2, the high bytes of the pixel type, the bytes after a text's terminator).
  FUZZ_REQUIRE(image != nullptr);
  const auto dataSize = pryden::shared::detail::loadU32(&body[8254]);
  FUZZ_REQUIRE(body.size() == ImageStreamHeader::size + std::size_t{dataSize});
  FUZZ_REQUIRE(image->dataSize() == dataSize && image->hasData() == (dataSize > 0));
  FUZZ_REQUIRE(dataSize == 0 || dataSize == image->expectedDataSize());
  auto echo = ImageStreamBuffer::forSending(image);
  std::vector<char> sent(body.size() + 1);
  const auto got = echo->sgetn(sent.data(), static_cast<std::streamsize>(sent.size()));
  FUZZ_REQUIRE(static_cast<std::size_t>(got) == body.size());
  // The name up to its terminator (a sender leaves the rest of the field zero; a receiver ignores it).
  std::size_t nameBytes = 0;
  while (pryden::shared::detail::loadU16(&body[26 + nameBytes]) != 0) {
    nameBytes += 2;
  }
  FUZZ_REQUIRE(std::memcmp(sent.data() + 26, body.data() + 26, nameBytes + 2) == 0);
  FUZZ_REQUIRE(std::memcmp(sent.data() + 8218, body.data() + 8218, 20) == 0);
  FUZZ_REQUIRE(std::memcmp(sent.data() + 8258, body.data() + 8258, dataSize) == 0);
  return 0;
}
