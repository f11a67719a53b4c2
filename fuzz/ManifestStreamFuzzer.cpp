// Feeds arbitrary bodies to a receiving manifest stream. Input: byte 0 picks whether the body
// goes through an in-memory HTTP response (bit 7), byte 1 the piece size of the writes, the rest
// is the body.

#include <cstring>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "scenemodel/serialization/ManifestStream.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"

namespace {

using pryden::shared::ManifestEntry;
using pryden::shared::ManifestStream;

// Small enough that the limit itself is reached by fuzzed headers.
constexpr std::uint64_t maxPayload = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalvo::fuzz::quietLogging();
  if (size < 2) {
    return 0;
  }
  const bool throughHttp = (data[0] & 0x80) != 0;
  const std::size_t piece = std::size_t{data[1]} + 1;
  const std::uint8_t* body = data + 2;
  const std::size_t bodySize = size - 2;

  const std::vector<ManifestEntry> before = {{1, 2, 3}};
  auto stream = std::make_shared<ManifestStream>(before, maxPayload);
  const bool isComplete = kalvo::fuzz::receive(
      stream, body, bodySize, piece, throughHttp ? kalvo::fuzz::Route::HttpResponse : kalvo::fuzz::Route::Pour);
  if (!isComplete) {
    FUZZ_REQUIRE(stream->getEntries() == before);
    return 0;
  }

  // A complete body is its header and exactly the announced entries, and sends back unchanged.
  FUZZ_REQUIRE(bodySize >= ManifestStream::headerSize);
  const auto count = pryden::shared::detail::loadU32(body + 14);
  FUZZ_REQUIRE(stream->getEntries().size() == count);
  FUZZ_REQUIRE(bodySize == ManifestStream::headerSize + std::size_t{count} * ManifestStream::entrySize);
  ManifestStream echo(stream->getEntries());
  std::vector<char> sent(bodySize + 1);
  const auto got = echo.sgetn(sent.data(), static_cast<std::streamsize>(sent.size()));
  FUZZ_REQUIRE(static_cast<std::size_t>(got) == bodySize);
  FUZZ_REQUIRE(std::memcmp(sent.data(), body, bodySize) == 0);
  return 0;
}
