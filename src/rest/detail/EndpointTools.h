#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <cpprest/http_msg.h>
#include <cpprest/json.h>

#include "base/data/Identifier.h"
#include "scenemodel/serialization/DroppedEntry.h"

namespace pryden::shared {
class RestRouteResult;
}

// What the record endpoints share; included by their .cpp files only.
namespace pryden::shared::detail {

inline web::http::http_response statusResponse(int status) {
  return web::http::http_response(static_cast<web::http::status_code>(status));
}

// The value as text with content type "application/json".
web::http::http_response jsonResponse(int status, const web::json::value& value);

// The "Content-Type" header names "application/json" (parameters such as a charset allowed).
bool hasJsonContentType(const web::http::http_request& request);

// The answer to a binary body its stream refused (the stream has logged why): 415 when it is not
// exactly "application/octet-stream", else 400, malformed or incomplete input being the client's,
// with {"Error": reason} when the stream gave one. Logs `what` with the status.
web::http::http_response refusedBinaryBody(const web::http::http_request& request, std::string_view what,
                                           const std::string& reason = {});

// {"Error": reason}.
web::json::value errorBody(const std::string& reason);

// The answer to a chunk whose stream was whole: 201, and when entries were dropped the JSON body
// {"Dropped": [{"Index": n, "Id": id, "Reason": "..."}, ...]} listing every one in chunk order (the
// others are stored), logged once for the chunk with `tag` and the first few.
web::http::http_response chunkAnswer(const char* tag, std::uint32_t entryCount,
                                     const std::vector<pryden::shared::DroppedEntry>& dropped);

// The request URI's own query split at "&" and "=", not percent-decoded; pairs without "=" are
// dropped, the first of a repeated key wins. Only the keys an endpoint declares are read from it.
std::map<std::string, std::string> splitQuery(const web::http::http_request& request);
std::string queryValue(const std::map<std::string, std::string>& query, const std::string& key);

// "/a/b/c" from the pieces of a route template.
std::u16string routeTemplate(std::initializer_list<std::u16string_view> pieces);

// A target type or object-buffer id the client sent: decimal digits within 32 bits, or nothing
// (0). Anything else is the client's mistake and throws RestRequestError (answered 400), never read
// as the number it starts with.
std::int32_t parseTargetValue(const RestRouteResult& route, const std::u16string& key);

// A JSON array of what `write` gives per record, or the JSON null for no record at all (the list
// forms of every record endpoint answer null for an empty list, never []).
template <typename Records, typename Write>
web::json::value jsonList(const Records& records, Write write) {
  web::json::value list = web::json::value::null();
  std::size_t index = 0;
  for (const auto& record : records) {
    if (!record) {
      continue;
    }
    if (index == 0) {
      list = web::json::value::array();
    }
    list[index++] = write(*record);
  }
  return list;
}

// The records of an id-keyed map in its iteration order.
template <typename Map>
auto recordsOf(const Map& map) {
  std::vector<typename Map::mapped_type> records;
  records.reserve(map.size());
  for (const auto& [id, record] : map) {
    records.push_back(record);
  }
  return records;
}

}  // namespace pryden::shared::detail
