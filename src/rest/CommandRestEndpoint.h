#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rest/RestEndpointInterface.h"

namespace pryden::shared {

class RestRouteResult;

// An endpoint whose route's "{action}" segment selects a handler from a table. Subclasses fill the
// table in their constructor; more actions may be registered before the listener opens, never
// while it serves (the table is read without a lock).
template <typename RouteResult>
class CommandRestEndpoint : public RestEndpointInterface {
public:
  // Sets the response's status and body itself.
  using Command = std::function<void(RestEndpointInterface*, web::http::http_request&, web::http::http_response&,
                                     RouteResult)>;

  // Command endpoints read no streamed payload.
  std::shared_ptr<AsyncRequestData> createRequestData(AsyncRequestData::Type) override { return nullptr; }

  // False, keeping the first handler, when the name is taken.
  bool registerCommand(const std::u16string& name, Command command) {
    return m_commands.emplace(name, std::move(command)).second;
  }
  bool hasCommand(const std::u16string& name) const { return m_commands.contains(name); }
  // The registered action names in ascending order (the route table's documents list them).
  std::vector<std::u16string> commandNames() const {
    std::vector<std::u16string> names;
    for (const auto& [name, command] : m_commands) {
      names.push_back(name);
    }
    return names;
  }

protected:
  // Runs the action's handler; an unknown action leaves the response as it is (404 declines).
  void runCommand(const std::u16string& name, web::http::http_request& request, web::http::http_response& response,
                  RouteResult route) {
    const auto found = m_commands.find(name);
    if (found != m_commands.end()) {
      found->second(this, request, response, route);
    }
  }

private:
  // Compared exactly, letter case included.
  std::map<std::u16string, Command> m_commands;
};

using RouteCommandRestEndpoint = CommandRestEndpoint<const RestRouteResult&>;

}  // namespace pryden::shared
