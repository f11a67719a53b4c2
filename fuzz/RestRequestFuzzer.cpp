// What a client controls of a REST request before any endpoint runs: the path matched against a
// route template, the query, the "Content-Range" of an upload piece and the Host and Origin
// headers. Every reader must refuse malformed text cleanly and accept only what it promises.

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "base/data/Text.h"
#include "rest/RestRequestError.h"
#include "rest/RestRoute.h"
#include "rest/UploadManager.h"
#include "rest/detail/RequestGuard.h"

namespace {

std::vector<std::string> fields(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' && out.size() < 5) {
      out.emplace_back();
    } else {
      out.back() += static_cast<char>(data[i]);
    }
  }
  out.resize(5);
  return out;
}

bool allDigits(const std::u16string& text) {
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') {
      return false;
    }
  }
  return !text.empty();
}

std::string lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalvo::fuzz::quietLogging();
  using namespace pryden::shared;
  const auto input = fields(data, size);
  const std::string& pathTemplate = input[0];
  const std::string& path = input[1];
  const std::string& query = input[2];
  const std::string& range = input[3];
  const std::string& host = input[4];

  std::u16string widePath;
  std::u16string wideTemplate;
  std::u16string wideQuery;
  try {
    widePath = quillo::data::stringToWString(path);
    wideTemplate = quillo::data::stringToWString(pathTemplate);
    wideQuery = quillo::data::stringToWString(query);
  } catch (const std::exception&) {
    return 0;  // the listener answers text that is not UTF-8 with 400 before matching
  }

  const RestRoute route(wideTemplate);
  RestRouteResult result = route.match(widePath);
  if (result.isMatch()) {
    FUZZ_REQUIRE(splitPath(widePath).size() == route.segments().size());
  }
  const auto pathParameters = result.parameters();
  result.addQueryText(wideQuery);
  for (const auto& [name, value] : pathParameters) {
    // A query never replaces what the path said.
    FUZZ_REQUIRE(result.getParameter(name) == value);
  }
  for (const auto& [name, value] : result.parameters()) {
    const auto id = result.getIdParameter(name);
    FUZZ_REQUIRE(!id.isValid() || allDigits(value));
    try {
      (void)result.getUuidParameter(name);
    } catch (const RestRequestError&) {
    }
  }

  if (const auto parsed = UploadManager::parseContentRange(range)) {
    FUZZ_REQUIRE(parsed->start >= 0 && parsed->end >= 0 && parsed->total >= 0);
    FUZZ_REQUIRE(lower(range).rfind("bytes ", 0) == 0);
  }

  if (detail::isLoopbackHost(host, 61056)) {
    const std::string name = lower(host);
    FUZZ_REQUIRE(name.rfind("localhost", 0) == 0 || name.rfind("127.0.0.1", 0) == 0 || name.rfind("[::1]", 0) == 0);
  }
  if (detail::isLoopbackOrigin(host, 61056)) {
    FUZZ_REQUIRE(lower(host).rfind("http://", 0) == 0);
  }
  return 0;
}
