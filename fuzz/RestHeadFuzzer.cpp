// What a client controls of a request head before the listener sees it: the bytes of the request
// line and the header fields, arriving in pieces of any size. The reader must refuse what it
// cannot use with one of its statuses, and what it accepts must keep its promises: a path target,
// the header limits, a length for every body, and the same head however the bytes arrive (a
// refusal may come sooner when more bytes are there at once).
// Input: byte 0 picks the piece size, the rest is the head.

#include <cctype>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "rest/detail/RequestHeadReader.h"

namespace {

using pryden::shared::detail::HeadReading;
using pryden::shared::detail::RequestHeadReader;

std::string lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

const pryden::shared::HttpLimits& limits() {
  static const pryden::shared::HttpLimits small = [] {
    pryden::shared::HttpLimits l;
    l.maxHeaderBytes = 4096;
    l.maxHeaderFields = 16;
    return l;
  }();
  return small;
}

// The bytes handed over in pieces, each call seeing all received so far.
HeadReading readInPieces(std::string_view bytes, std::size_t piece) {
  RequestHeadReader reader(limits());
  HeadReading reading;
  for (std::size_t received = 0; received < bytes.size();) {
    received = std::min(bytes.size(), received + piece);
    reading = reader.read(bytes.substr(0, received));
    if (reading.state != HeadReading::State::NeedMore) {
      break;
    }
  }
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalvo::fuzz::quietLogging();
  if (size < 1) {
    return 0;
  }
  const std::size_t piece = std::size_t{data[0]} + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const HeadReading whole = readInPieces(bytes, bytes.size() + 1);
  const HeadReading pieces = readInPieces(bytes, piece);
  const bool isWholeComplete = whole.state == HeadReading::State::Complete;
  FUZZ_REQUIRE(isWholeComplete == (pieces.state == HeadReading::State::Complete));
  if (isWholeComplete) {
    FUZZ_REQUIRE(whole.consumed == pieces.consumed);
    FUZZ_REQUIRE(whole.head.target == pieces.head.target && whole.head.fields == pieces.head.fields);
    FUZZ_REQUIRE(whole.head.contentLength == pieces.head.contentLength);
  }

  switch (whole.state) {
    case HeadReading::State::NeedMore:
      FUZZ_REQUIRE(bytes.size() <= limits().maxHeaderBytes);
      return 0;
    case HeadReading::State::Refused:
      FUZZ_REQUIRE(whole.status == 400 || whole.status == 411 || whole.status == 417 || whole.status == 431);
      FUZZ_REQUIRE(!whole.reason.empty());
      return 0;
    case HeadReading::State::Complete: break;
  }
  const auto& head = whole.head;
  FUZZ_REQUIRE(whole.consumed > 0 && whole.consumed <= bytes.size());
  FUZZ_REQUIRE(whole.consumed <= limits().maxHeaderBytes);
  FUZZ_REQUIRE(!head.target.empty() && head.target.front() == '/');
  FUZZ_REQUIRE(head.fields.size() <= limits().maxHeaderFields);
  FUZZ_REQUIRE(head.version == 10 || head.version == 11);
  bool hasLength = false;
  for (const auto& [name, value] : head.fields) {
    const std::string key = lower(name);
    FUZZ_REQUIRE(key != "transfer-encoding");
    if (key == "content-length") {
      FUZZ_REQUIRE(!hasLength);
      hasLength = true;
      // Digits only (leading zeros allowed), their number the length.
      FUZZ_REQUIRE(!value.empty() && value.find_first_not_of("0123456789") == std::string::npos);
      FUZZ_REQUIRE(std::stoull(value) == head.contentLength);
    }
  }
  FUZZ_REQUIRE(hasLength || head.contentLength == 0);
  FUZZ_REQUIRE(hasLength || (head.method != "PUT" && head.method != "POST"));
  return 0;
}
