#include "rest/detail/RequestHeadReader.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>

namespace pryden::shared::detail {

namespace http = boost::beast::http;

namespace {

std::string_view view(boost::beast::string_view text) { return {text.data(), text.size()}; }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

HeadReading refused(int status, std::string reason, bool isBodyComing) {
  HeadReading reading;
  reading.state = HeadReading::State::Refused;
  reading.status = status;
  reading.reason = std::move(reason);
  reading.isBodyComing = isBodyComing;
  return reading;
}

}  // namespace

std::string quotedClientText(std::string_view text) {
  constexpr std::size_t quotedBytes = 200;
  std::string out(text.substr(0, quotedBytes));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      c = '?';
    }
  }
  return text.size() > quotedBytes ? out + "..." : out;
}

struct RequestHeadReader::Parser {
  http::request_parser<http::empty_body> beast;
};

RequestHeadReader::RequestHeadReader(const HttpLimits& limits) : m_limits(limits), m_parser(std::make_unique<Parser>()) {
  auto& parser = m_parser->beast;
  parser.header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(m_limits.maxHeaderBytes, UINT32_MAX)));
  parser.eager(false);
  // The body is not the parser's: the listener's caps bound it, checked against its length.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
}

RequestHeadReader::~RequestHeadReader() = default;

HeadReading RequestHeadReader::read(std::string_view bytes) {
  auto& parser = m_parser->beast;
  boost::beast::error_code error;
  // What the parser took before is not offered again; of the rest it takes whole parts only.
  const std::string_view rest = bytes.substr(std::min(m_consumed, bytes.size()));
  try {
    m_consumed += parser.put(boost::asio::buffer(rest.data(), rest.size()), error);
  } catch (const std::length_error& tooLong) {
    // The parser keeps a field's name and value below 64 KiB each, whatever the header limit.
    return refused(431, std::string("[REST] refused request with a header field too long to keep (") + tooLong.what() + ")",
                   true);
  }
  if (!error && parser.is_header_done()) {
    return finish(m_consumed);
  }
  if (error == http::error::header_limit || (error == http::error::need_more && bytes.size() > m_limits.maxHeaderBytes)) {
    return refused(431, "[REST] refused request whose header is longer than " + std::to_string(m_limits.maxHeaderBytes) +
                            " bytes",
                   true);
  }
  if (error && error != http::error::need_more) {
    return refused(400, "[REST] refused malformed request: " + error.message(), false);
  }
  return {};
}

HeadReading RequestHeadReader::finish(std::size_t consumed) {
  auto& parser = m_parser->beast;
  const auto& message = parser.get();
  HeadReading reading;
  RequestHead& head = reading.head;
  head.version = message.version() == 10 ? 10 : 11;
  head.keepsAlive = message.keep_alive();
  const std::size_t fieldCount = static_cast<std::size_t>(std::distance(message.begin(), message.end()));
  if (fieldCount > m_limits.maxHeaderFields) {
    return refused(431,
                   "[REST] refused request with " + std::to_string(fieldCount) + " header fields, more than the " +
                       std::to_string(m_limits.maxHeaderFields) + " allowed",
                   true);
  }
  head.method = std::string(view(message.method_string()));
  // Every body must say how long it is: only then is a body over its cap refused before it
  // arrives, and the binary streams' announced sizes checked before anything is allocated.
  if (parser.chunked() || message.count(http::field::transfer_encoding) > 0) {
    return refused(411,
                   "[REST] refused request body without a Content-Length (Transfer-Encoding '" +
                       quotedClientText(view(message[http::field::transfer_encoding])) + "')",
                   true);
  }
  // One length only, even twice the same: two fields would reach the endpoints as one "a, b".
  if (message.count(http::field::content_length) > 1) {
    return refused(400, "[REST] refused request with " + std::to_string(message.count(http::field::content_length)) +
                            " Content-Length fields",
                   true);
  }
  const auto declaredLength = parser.content_length();
  if (!declaredLength && (head.method == "PUT" || head.method == "POST")) {
    return refused(411, "[REST] refused " + head.method + " request without a Content-Length", false);
  }
  head.contentLength = declaredLength.value_or(0);
  const bool isBodyComing = head.contentLength > 0;
  const std::string_view expect = view(message[http::field::expect]);
  head.expectsContinue = startsWithIgnoringCase(expect, "100-continue") && expect.size() == 12;
  if (!expect.empty() && !head.expectsContinue) {
    return refused(417, "[REST] refused request expecting '" + quotedClientText(expect) + "'", isBodyComing);
  }

  // A path ("/pryden/v1/...") or the absolute form a proxy would send, whose host the peer checks
  // see as they see the Host header.
  const std::string_view target = view(message.target());
  std::string_view path = target;
  if (target.empty() || target.front() != '/') {
    if (!startsWithIgnoringCase(target, "http://")) {
      return refused(400, "[REST] refused request target '" + quotedClientText(target) + "'", isBodyComing);
    }
    const std::string_view rest = target.substr(7);
    const auto pathStart = rest.find_first_of("/?");
    head.targetAuthority = std::string(rest.substr(0, pathStart));
    head.hasAbsoluteTarget = true;
    path = pathStart == std::string_view::npos ? std::string_view("/") : rest.substr(pathStart);
  }
  head.target = path.front() == '?' ? "/" + std::string(path) : std::string(path);
  for (const auto& field : message) {
    head.fields.emplace_back(std::string(view(field.name_string())), std::string(view(field.value())));
  }
  reading.state = HeadReading::State::Complete;
  reading.consumed = consumed;
  return reading;
}

}  // namespace pryden::shared::detail
