#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "rest/RestEndpointInterface.h"
#include "rest/RestRoute.h"

namespace pryden::shared {

// The routes in registration order, each with the endpoint object that serves it. Built before the
// listener opens and only read afterwards, so concurrent look-ups need no lock.
class RestRouter {
public:
  using EndpointFactory = std::function<std::unique_ptr<RestEndpointInterface>()>;
  using Match = std::pair<RestRouteResult, RestEndpointInterface*>;

  // False, and nothing added, without an endpoint.
  bool addRoute(const RestRoute& route, std::unique_ptr<RestEndpointInterface> endpoint);
  // Calls the factory once per route, so each route gets its own object. False without a factory.
  bool addRouteFactory(const std::vector<RestRoute>& routes, const EndpointFactory& factory);

  // Every matching route in registration order; logs "No routes for: " when none matches.
  std::vector<Match> findRoutes(std::u16string_view path) const;

  std::size_t size() const { return m_entries.size(); }
  // The route and endpoint at a place in registration order (index below size()).
  const RestRoute& routeAt(std::size_t index) const { return m_entries.at(index).route; }
  RestEndpointInterface* endpointAt(std::size_t index) const { return m_entries.at(index).endpoint.get(); }

private:
  struct Entry {
    RestRoute route;
    std::unique_ptr<RestEndpointInterface> endpoint;
  };
  std::vector<Entry> m_entries;
};

}  // namespace pryden::shared
