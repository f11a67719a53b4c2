/*
 * Resolves a request to a route by trying the templates in the caller's order, so where two could
 * match, the earlier one wins.
 */
#include "rest/detail/PathParameters.h"

#include <cpprest/http_msg.h>

#include "base/data/Text.h"
#include "rest/RestRequestError.h"

namespace pryden::shared::detail {

RestRouteResult matchRequestPath(const web::http::http_request& request, const std::vector<RestRoute>& routes) {
  std::u16string path;
  try {
    path = quillo::data::stringToWString(request.request_uri().path());
  } catch (const std::exception&) {
    // A failed conversion is reported as an error, not as an unmatched path.
    throw RestRequestError("path is not UTF-8");
  }
  for (const auto& route : routes) {
    RestRouteResult result = route.match(path);
    if (result.isMatch()) {
      return result;
    }
  }
  return {};
}

}  // namespace pryden::shared::detail
