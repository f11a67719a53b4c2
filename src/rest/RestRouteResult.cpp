/*
 * Keeps one map from names to values that the path match fills first and the query then adds to,
 * and converts its texts to ids and UUIDs on request. Path values have to be set before the query
 * is added, because the query gives way to names already present. The getters differ in
 * strictness: getIdParameter reports bad text as an invalid id, while requireIdParameter and
 * getUuidParameter throw RestRequestError.
 */
#include "rest/RestRouteResult.h"

#include <cpprest/http_msg.h>

#include "base/data/Text.h"
#include "rest/RestRequestError.h"
#include "rest/detail/DecimalText.h"

namespace pryden::shared {

void RestRouteResult::setParameter(const std::u16string& name, const std::u16string& value) {
  if (name.empty() || value.empty()) {
    return;
  }
  m_parameters[name] = value;
}

void RestRouteResult::addQueryText(std::u16string_view query) {
  std::size_t start = 0;
  // The bound includes size(), so an empty query or a trailing "&" gives one more empty pair,
  // which is skipped. The last round sets start to size() + 1 and so ends the loop.
  while (start <= query.size()) {
    auto end = query.find(u'&', start);
    if (end == std::u16string_view::npos) {
      end = query.size();
    }
    const std::u16string_view pair = query.substr(start, end - start);
    const auto equals = pair.find(u'=');
    // The split is at the first "=", so "a=b=c" stores "b=c". In "a=1&a=2" the first pair takes
    // the name and 1 is kept.
    if (equals != std::u16string_view::npos) {
      std::u16string name(pair.substr(0, equals));
      // Path values win, so a query cannot redirect a request to another resource.
      if (!name.empty() && !m_parameters.contains(name)) {
        m_parameters.emplace(std::move(name), std::u16string(pair.substr(equals + 1)));
      }
    }
    start = end + 1;
  }
}

void RestRouteResult::addQueryParameters(const web::http::http_request& request) {
  std::u16string query;
  try {
    query = quillo::data::stringToWString(request.relative_uri().query());
  } catch (const std::exception&) {
    throw RestRequestError("query is not UTF-8");
  }
  addQueryText(query);
}

bool RestRouteResult::hasParameter(const std::u16string& name) const { return m_parameters.contains(name); }

std::u16string RestRouteResult::getParameter(const std::u16string& name) const {
  const auto found = m_parameters.find(name);
  return found == m_parameters.end() ? std::u16string{} : found->second;
}

quillo::data::Identifier RestRouteResult::getIdParameter(const std::u16string& name) const {
  const auto value = detail::parseDecimal(std::u16string_view(getParameter(name)));
  return value ? quillo::data::Identifier{*value} : quillo::data::invalidIdentifier;
}

quillo::data::Identifier RestRouteResult::requireIdParameter(const std::u16string& name) const {
  const std::u16string value = getParameter(name);
  if (value.empty()) {
    return quillo::data::invalidIdentifier;
  }
  const auto parsed = detail::parseDecimal(std::u16string_view(value));
  if (!parsed) {
    std::string text;
    try {
      // At most 40 characters of the client's text go into the message. If their conversion
      // throws, "?" stands in, so the client still gets the error about the id.
      text = quillo::data::wstringToString(value.substr(0, 40));
    } catch (const std::exception&) {
      text = "?";
    }
    throw RestRequestError("malformed " + quillo::data::wstringToString(name) + " '" + text + "'");
  }
  return quillo::data::Identifier{*parsed};
}

quillo::data::Uuid RestRouteResult::getUuidParameter(const std::u16string& name) const {
  const std::u16string value = getParameter(name);
  if (value.empty()) {
    return quillo::data::nilUuid();
  }
  try {
    return quillo::data::uuidFromWString(value);
  } catch (const std::exception&) {
    throw RestRequestError("invalid uuid string");
  }
}

}  // namespace pryden::shared
