/*
 * Answers GET requests about the running renderer with small JSON bodies built from the facade
 * behind m_api. The constructor registers one handler per action word, handleRequest takes the
 * action out of the path and either answers the info itself or has runCommand pick the handler,
 * and each handler overwrites the response it is given. The public getters sit between the
 * handlers and the facade and supply a fixed value when the pointer is null, so no handler fails
 * for lack of a facade.
 */
#include "rest/StatusRestEndpoint.h"

#include <cpprest/http_msg.h>
#include <cpprest/json.h>

#include "base/data/Text.h"
#include "constants/RestPathWords.h"
#include "engine/PrydenApi.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/EndpointTools.h"
#include "rest/detail/PathParameters.h"
#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using web::http::http_request;
using web::http::http_response;
namespace words = restPathWords;

namespace {

std::string word(std::u16string_view text) { return quillo::data::wstringToString(text); }

}  // namespace

// The function-local static is built on the first call, with thread-safe initialisation, and the
// returned reference stays valid until the program's static objects are destroyed.
const RestRoute& StatusRestEndpoint::route() {
  static const RestRoute statusRoute(u"/" + std::u16string(words::pryden) + u"/" + std::u16string(words::v1) + u"/" +
                                     std::u16string(words::status) + u"/{action}");
  return statusRoute;
}

StatusRestEndpoint::StatusRestEndpoint(PrydenApi* api) : m_api(api) { configureRoutes(); }

void StatusRestEndpoint::configureRoutes() {
  using Handler = void (StatusRestEndpoint::*)(http_response&) const;
  // Wraps a const member function in the signature the command table expects, dropping the
  // endpoint, request and route arguments that the actions don't use. The wrapper keeps a raw
  // this, so the object must stay at its address for as long as its commands can run.
  auto command = [this](Handler handler) {
    return [this, handler](RestEndpointInterface*, http_request&, http_response& response, const RestRouteResult&) {
      (this->*handler)(response);
    };
  };
  registerCommand(std::u16string(words::ping), command(&StatusRestEndpoint::pingAction));
  registerCommand(u"info", command(&StatusRestEndpoint::infoAction));
  registerCommand(std::u16string(words::renderStatus), command(&StatusRestEndpoint::renderStatusAction));
  registerCommand(std::u16string(words::systemInformation), command(&StatusRestEndpoint::systemInformationAction));
  registerCommand(std::u16string(words::closeRenderer), command(&StatusRestEndpoint::closeRendererAction));
}

http_response StatusRestEndpoint::handleRequest(const AsyncRequestData::Type& type, http_request& request,
                                                const RestRouteResult& route, UploadManager&,
                                                const std::shared_ptr<AsyncRequestData>&) {
  // Refused before the path is looked at, so another method gets 405 even for an unknown action.
  if (type != AsyncRequestData::Type::Get) {
    return detail::statusResponse(405);
  }
  // The action of the path alone: an empty last piece is the info, whatever the query says.
  static const std::vector<RestRoute> routes{StatusRestEndpoint::route()};
  const std::u16string action = detail::matchRequestPath(request, routes).getParameter(u"action");
  // Starts as 404, which remains the answer unless a handler replaces it.
  http_response response(404);
  if (action.empty()) {
    infoAction(response);
  } else {
    runCommand(action, request, response, route);
  }
  return response;
}

// Builds the object in stages, stopping where the facade gives out: without a facade it holds the
// name alone, without a repository the name and version but no "_links".
web::json::value StatusRestEndpoint::writeInfoJson() const {
  web::json::value info = makeObject();
  info["ApplicationName"] = web::json::value::string("PrydenRender");
  if (m_api == nullptr) {
    return info;
  }
  info["ApplicationVersion"] = toJsonString(m_api->getApplicationInfo());
  if (m_api->getApplicationRepository() != nullptr) {
    web::json::value scenes = makeObject();
    // No separator is inserted between the two parts, so the base URL has to end with a slash for
    // the link to be well formed.
    scenes["Href"] = toJsonString(word(m_api->getBaseUrl()) + word(words::scenes) + "/");
    web::json::value links = makeObject();
    links[word(words::sceneListKey)] = std::move(scenes);
    info["_links"] = std::move(links);
  }
  return info;
}

std::uint8_t StatusRestEndpoint::getRenderStatus() const { return m_api != nullptr ? m_api->getRenderStatus() : 0; }

quillo::data::Uuid StatusRestEndpoint::getLiveId() const {
  return m_api != nullptr ? m_api->getLiveId() : quillo::data::nilUuid();
}

void StatusRestEndpoint::getProcessingProgress(std::int32_t& current, std::int32_t& total) const {
  // Set before the facade is asked, so both outputs are defined and read as finished (1 of 1) when
  // there is none.
  current = 1;
  total = 1;
  if (m_api != nullptr) {
    m_api->getProcessingProgress(current, total);
  }
}

bool StatusRestEndpoint::closeRenderer() const { return m_api != nullptr && m_api->closeRenderer(); }

// Embeds the same object that the info action sends. Without a facade the body still has its three
// keys: the name alone as info, status 0 and the nil UUID.
void StatusRestEndpoint::pingAction(http_response& response) const {
  web::json::value body = makeObject();
  body["ApplicationInfo"] = writeInfoJson();
  body["Status"] = web::json::value::number(static_cast<std::int32_t>(getRenderStatus()));
  body["LiveId"] = writeUuid(getLiveId());
  response = detail::jsonResponse(200, body);
}

void StatusRestEndpoint::infoAction(http_response& response) const {
  response = detail::jsonResponse(200, writeInfoJson());
}

// Progress and status come from separate facade calls, so they can describe slightly different
// moments of a running render.
void StatusRestEndpoint::renderStatusAction(http_response& response) const {
  std::int32_t current = 0;
  std::int32_t total = 0;
  getProcessingProgress(current, total);
  web::json::value body = makeObject();
  body["Status"] = web::json::value::number(static_cast<std::int32_t>(getRenderStatus()));
  body["CurrentProcessingIndex"] = web::json::value::number(current);
  body["TotalProcessingAmount"] = web::json::value::number(total);
  response = detail::jsonResponse(200, body);
}

void StatusRestEndpoint::systemInformationAction(http_response& response) const {
  web::json::value body = makeObject();
  // The key is present either way; a client tells a missing facade by the null value.
  body["SystemInformation"] = m_api != nullptr ? m_api->getSystemInformation() : web::json::value::null();
  response = detail::jsonResponse(200, body);
}

// Sets nothing but the status code, so the body stays empty. A missing facade and a facade that
// returns false both end in 500.
void StatusRestEndpoint::closeRendererAction(http_response& response) const {
  response.set_status_code(closeRenderer() ? 200 : 500);
}

}  // namespace pryden::shared
