/*
 * Keeps routes with the endpoints that serve them and returns the whole list of matches for a
 * path, not just the first, so a caller can go on to the next when an endpoint declines. The
 * router owns the endpoints; a match holds a plain pointer into it and must not outlive it.
 */
#include "rest/RestRouter.h"

#include "base/data/Text.h"
#include "logging/Log.h"

namespace pryden::shared {

bool RestRouter::addRoute(const RestRoute& route, std::unique_ptr<RestEndpointInterface> endpoint) {
  if (!endpoint) {
    return false;
  }
  m_entries.push_back({route, std::move(endpoint)});
  return true;
}

bool RestRouter::addRouteFactory(const std::vector<RestRoute>& routes, const EndpointFactory& factory) {
  if (!factory) {
    return false;
  }
  for (const auto& route : routes) {
    m_entries.push_back({route, factory()});
  }
  return true;
}

std::vector<RestRouter::Match> RestRouter::findRoutes(std::u16string_view path) const {
  std::vector<Match> matches;
  for (const auto& entry : m_entries) {
    RestRouteResult result = entry.route.match(path);
    if (result.isMatch()) {
      matches.emplace_back(std::move(result), entry.endpoint.get());
    }
  }
  LOG_IF(WARNING, matches.empty()) << "No routes for: " << quillo::data::wstringToString(path);
  return matches;
}

}  // namespace pryden::shared
