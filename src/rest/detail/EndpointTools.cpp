/*
 * Builds the replies that record endpoints share and reads the values clients send in headers,
 * queries and routes. The functions keep no state between calls. The JSON replies go through
 * jsonResponse, with errorBody supplying the error object. A malformed route number is reported by
 * exception, while a missing query key simply yields an empty text.
 */
#include "rest/detail/EndpointTools.h"

#include <limits>

#include "base/data/Text.h"
#include "logging/Log.h"
#include "rest/RestRequestError.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/DecimalText.h"

namespace pryden::shared::detail {

web::http::http_response jsonResponse(int status, const web::json::value& value) {
  web::http::http_response response(static_cast<web::http::status_code>(status));
  response.set_body(value.serialize(), "application/json");
  return response;
}

web::http::http_response refusedBinaryBody(const web::http::http_request& request, std::string_view what,
                                           const std::string& reason) {
  const std::string type = request.headers().content_type();
  // The type is compared here to tell the two refusals apart; when it is wrong, the 415 names the
  // type and the caller's reason is not used.
  if (type != "application/octet-stream") {
    LOG(WARNING) << "[REST] " << what << ": the body is '" << type << "', not 'application/octet-stream'; answered 415";
    return jsonResponse(415, errorBody("the body is '" + type + "', not 'application/octet-stream'"));
  }
  LOG(WARNING) << "[REST] " << what << ": the body was refused; answered 400";
  return reason.empty() ? statusResponse(400) : jsonResponse(400, errorBody(reason));
}

web::json::value errorBody(const std::string& reason) {
  web::json::value body = web::json::value::object();
  body["Error"] = web::json::value::string(reason);
  return body;
}

web::http::http_response chunkAnswer(const char* tag, std::uint32_t entryCount,
                                     const std::vector<DroppedEntry>& dropped) {
  if (dropped.empty()) {
    return statusResponse(201);
  }
  // The log names the first three entries and counts the rest: with 5 dropped of 100 it says 95
  // stored and ends with "and 2 more". The reply below lists all 5.
  constexpr std::size_t loggedEntries = 3;
  std::string listed;
  for (std::size_t i = 0; i < dropped.size() && i < loggedEntries; ++i) {
    listed += (i == 0 ? "" : "; ") + std::string("entry ") + std::to_string(dropped[i].index) + " (id " +
              std::to_string(dropped[i].id.value) + "): " + dropped[i].reason;
  }
  if (dropped.size() > loggedEntries) {
    listed += "; and " + std::to_string(dropped.size() - loggedEntries) + " more";
  }
  // The subtraction is unsigned, so dropped must not hold more items than entryCount.
  LOG(WARNING) << tag << "stored " << entryCount - dropped.size() << " of " << entryCount << " entries, dropped "
               << dropped.size() << ": " << listed;
  web::json::value list = web::json::value::array(dropped.size());
  for (std::size_t i = 0; i < dropped.size(); ++i) {
    web::json::value entry = web::json::value::object();
    entry["Index"] = web::json::value::number(dropped[i].index);
    entry["Id"] = web::json::value::number(dropped[i].id.value);
    entry["Reason"] = web::json::value::string(dropped[i].reason);
    list[i] = std::move(entry);
  }
  web::json::value body = web::json::value::object();
  body["Dropped"] = std::move(list);
  return jsonResponse(201, body);
}

bool hasJsonContentType(const web::http::http_request& request) {
  return request.headers().content_type().find("application/json") != std::string::npos;
}

std::map<std::string, std::string> splitQuery(const web::http::http_request& request) {
  std::map<std::string, std::string> query;
  const std::string text = request.request_uri().query();
  std::size_t start = 0;
  // "a=1&a=2&flag&b=x=y" gives a as "1" and b as "x=y": emplace keeps the first a, flag has no
  // "=", and a pair is split at its first "=" only. An empty query makes one round with an empty
  // pair, which is dropped.
  while (start <= text.size()) {
    auto end = text.find('&', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string_view pair = std::string_view(text).substr(start, end - start);
    const auto equals = pair.find('=');
    if (equals != std::string_view::npos) {
      query.emplace(std::string(pair.substr(0, equals)), std::string(pair.substr(equals + 1)));
    }
    start = end + 1;
  }
  return query;
}

// A missing key and a key sent with an empty value both give an empty text.
std::string queryValue(const std::map<std::string, std::string>& query, const std::string& key) {
  const auto found = query.find(key);
  return found == query.end() ? std::string{} : found->second;
}

// The pieces "v1" and "uploads" give "/v1/uploads"; an empty list gives an empty text.
std::u16string routeTemplate(std::initializer_list<std::u16string_view> pieces) {
  std::u16string text;
  for (const auto piece : pieces) {
    text += u"/";
    text += piece;
  }
  return text;
}

std::int32_t parseTargetValue(const RestRouteResult& route, const std::u16string& key) {
  const std::u16string text = route.getParameter(key);
  // An empty parameter is not an error, and the caller cannot tell it from a sent "0".
  if (text.empty()) {
    return 0;
  }
  const auto value = parseDecimal(std::u16string_view(text));
  // The limit is that of the signed type: 2147483647 passes and 2147483648 throws. Testing before
  // the cast keeps a large number from turning negative.
  if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    throw RestRequestError("malformed \"" + quillo::data::wstringToString(key) + "\": '" +
                           quillo::data::wstringToString(text) + "'");
  }
  return static_cast<std::int32_t>(*value);
}

}  // namespace pryden::shared::detail
