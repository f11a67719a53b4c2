#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/data/Identifier.h"
#include "base/data/Uuid.h"

namespace web::http {
class http_request;
}

namespace pryden::shared {

// Whether a path matched a route, with the values of its placeholders and then the request's query
// parameters. Each endpoint call gets its own copy.
class RestRouteResult {
public:
  bool isMatch() const { return m_match; }
  void setMatch(bool match) { m_match = match; }

  // Nothing is stored when the name or the value is empty.
  void setParameter(const std::u16string& name, const std::u16string& value);
  // The query pairs of the request URI (still percent-encoded). A path parameter of the same name
  // wins: the resource a request addresses is decided by its path alone. Pairs without "=" are
  // ignored; empty values are stored. A query that is not UTF-8 throws RestRequestError.
  void addQueryParameters(const web::http::http_request& request);
  // The same from a raw query text ("a=1&b=2"), for the request-free form.
  void addQueryText(std::u16string_view query);

  bool hasParameter(const std::u16string& name) const;
  // The value, or an empty text when the name is absent.
  std::u16string getParameter(const std::u16string& name) const;
  // The whole value must be decimal digits within 64 bits; anything else (an empty or absent
  // value, a sign, white space, trailing text) gives the invalid id.
  quillo::data::Identifier getIdParameter(const std::u16string& name) const;
  // For a parameter that can only be an id (a record's place in a path, a ticket): the invalid id
  // when absent or empty, and RestRequestError (answered 400) for any other text that is not
  // decimal digits within 64 bits, so a malformed id is the client's error and never "not found".
  quillo::data::Identifier requireIdParameter(const std::u16string& name) const;
  // An absent or empty value gives the nil UUID. Malformed text throws RestRequestError
  // ("invalid uuid string"), which the listener answers 400.
  quillo::data::Uuid getUuidParameter(const std::u16string& name) const;

  const std::map<std::u16string, std::u16string>& parameters() const { return m_parameters; }

private:
  bool m_match = false;
  std::map<std::u16string, std::u16string> m_parameters;
};

}  // namespace pryden::shared
