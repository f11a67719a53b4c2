/*
 * Drains the request's stream in pieces into one string, stopping at the byte limit, and parses
 * that string as JSON. Read and parse failures come back as a status and a reason, so a caller has
 * to test the status before it uses the value.
 */
#include "rest/RestBody.h"

#include <vector>

#include <cpprest/http_msg.h>
#include <cpprest/json.h>

#include "logging/Log.h"

namespace pryden::shared {

JsonBody readJsonBody(web::http::http_request& request, std::uint64_t maxBytes) {
  if (request.headers().content_type().find("application/json") == std::string::npos) {
    LOG(WARNING) << "[REST] body is not 'application/json': '" << request.headers().content_type() << "'";
    return {415, {}, "not application/json"};
  }
  std::string text;
  try {
    auto body = request.body().streambuf();
    std::vector<char> piece(64 * 1024);
    for (;;) {
      const std::size_t got = body.getn(reinterpret_cast<std::uint8_t*>(piece.data()), piece.size()).get();
      if (got == 0) {
        break;
      }
      // Tested before the append, so the text cannot grow past maxBytes: with a limit of 100 and
      // 90 bytes held, a piece of 10 is taken and one of 11 gives 413.
      if (text.size() + got > maxBytes) {
        LOG(WARNING) << "[REST] JSON body longer than the " << maxBytes << " bytes allowed";
        return {413, {}, "body too long"};
      }
      text.append(piece.data(), got);
    }
  } catch (const std::exception& error) {
    LOG(WARNING) << "[REST] could not read the request body: " << error.what();
    return {400, {}, error.what()};
  }
  try {
    return {0, web::json::value::parse(text), {}};
  } catch (const std::exception& error) {
    LOG(WARNING) << "[REST] malformed JSON body: " << error.what();
    return {400, {}, error.what()};
  }
}

}  // namespace pryden::shared
