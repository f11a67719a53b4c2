/*
 * Answers requests on the scene list, a single scene and a scene's actions, and offers the
 * underlying operations as methods that take plain ids. handleRequest branches on the HTTP method;
 * a GET with an action goes through the command table filled by configureRoutes, and most of those
 * actions call the operations. Scene id and action come from the path, while targets, tickets and
 * the trace flag come from the route's parameters. Scenes are looked up under the gate's lock and
 * bodies are read without it, so a scene found before a body must be found again afterwards.
 */
#include "rest/SceneRestEndpoint.h"

#include <algorithm>
#include <limits>
#include <string>

#include <cpprest/http_msg.h>
#include <cpprest/json.h>

#include "base/data/Text.h"
#include "base/data/qRuntimeLogger.h"
#include "constants/RestPathWords.h"
#include "engine/PrydenApi.h"
#include "logging/Log.h"
#include "rest/RestBody.h"
#include "rest/RestRequestError.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/DecimalText.h"
#include "rest/detail/EndpointTools.h"
#include "rest/detail/ImageReferences.h"
#include "rest/detail/PathParameters.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/JsonSettingParser.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/SceneListJson.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/SceneSettingsJson.h"
#include "scenemodel/VersionInformationJson.h"
#include "scenemodel/serialization/RenderCompositionData.h"

namespace pryden::shared {

using quillo::data::Uuid;
using web::http::http_request;
using web::http::http_response;
namespace words = restPathWords;

namespace {

// The first two names must stay equal to the placeholders in routes(), or scenePathOf would find
// neither the scene nor the action. The others are no placeholders of those templates.
const std::u16string sceneIdKey = u"sceneId";
const std::u16string actionKey = u"action";
const std::u16string targetKey = u"target";
const std::u16string targetIdKey = u"targetId";
const std::u16string ticketIdKey = u"ticketId";
const std::u16string performTraceKey = u"performTrace";

std::string word(std::u16string_view text) { return quillo::data::wstringToString(text); }

// The scene id and action of the request's own path.
struct ScenePath {
  Uuid sceneId = quillo::data::nilUuid();
  std::u16string action;
};

// Matches the request against routes() again instead of using the handler's RestRouteResult, which
// may also carry query pairs: a query with "action=..." on the plain list path must not turn it
// into an action. A path without an id gives the nil UUID and an empty action; a malformed id
// throws and is answered 400.
ScenePath scenePathOf(const http_request& request) {
  const RestRouteResult path = detail::matchRequestPath(request, SceneRestEndpoint::routes());
  return {path.getUuidParameter(sceneIdKey), path.getParameter(actionKey)};
}

RenderTargetId targetOf(const RestRouteResult& route) {
  return {detail::parseTargetValue(route, targetKey), detail::parseTargetValue(route, targetIdKey)};
}

// A missing ticket names no request; a malformed one is the client's error (400).
std::uint64_t ticketOf(const RestRouteResult& route) {
  const quillo::data::Identifier id = route.requireIdParameter(ticketIdKey);
  return id.isValid() ? id.value : 0;
}

// "2021.01.03", a blank and the suffix when there is one, " Preview" for the preview channel; the
// build is left out.
std::string sourceVersionText(const VersionInformation& version) {
  // Pads one-digit values, so 3 becomes "03" and 12 stays "12". Negative values are written
  // unpadded, as "-1".
  auto twoDigits = [](std::int32_t value) {
    std::string text = std::to_string(value);
    return value >= 0 && text.size() < 2 ? "0" + text : text;
  };
  std::string text = std::to_string(version.major) + "." + twoDigits(version.minor) + "." + twoDigits(version.patch);
  if (!version.suffix.empty()) {
    text += " " + version.suffix;
  }
  if (version.releaseChannel == 3) {
    text += " Preview";
  }
  return text;
}

web::json::value ticketBody(std::uint64_t ticket) {
  web::json::value body = makeObject();
  body["ticketId"] = web::json::value::number(ticket);
  return body;
}

}  // namespace

// Built on the first call and then shared; C++ makes that initialisation thread-safe, and the
// returned reference stays valid for concurrent requests.
const std::vector<RestRoute>& SceneRestEndpoint::routes() {
  static const std::vector<RestRoute> templates = {
      RestRoute(detail::routeTemplate({words::pryden, words::v1, words::scenes})),
      RestRoute(detail::routeTemplate({words::pryden, words::v1, words::scenes, u"{sceneId}"})),
      RestRoute(detail::routeTemplate({words::pryden, words::v1, words::scenes, u"{sceneId}", u"{action}"})),
  };
  return templates;
}

SceneRestEndpoint::SceneRestEndpoint(PrydenApi* api, std::shared_ptr<const ApplicationRepositoryGate> gate,
                                     std::uint64_t maxJsonBodyBytes)
    : m_api(api), m_gate(std::move(gate)), m_maxJsonBodyBytes(maxJsonBodyBytes) {
  // Without a gate from the caller, one is obtained from the api, since the methods below use
  // m_gate without testing it.
  if (!m_gate) {
    m_gate = ApplicationRepositoryGate::ofFacade(api);
  }
  LOG_IF(WARNING, m_api == nullptr) << "[REST] NetworkController is nullptr!";
  configureRoutes();
}

void SceneRestEndpoint::configureRoutes() {
  using Handler = void (SceneRestEndpoint::*)(http_request&, http_response&);
  using RouteHandler = void (SceneRestEndpoint::*)(http_request&, http_response&, const RestRouteResult&);
  // The two adapters give member functions of different shapes the one signature the command table
  // takes; plain drops the route for actions that read nothing from it. Both capture this, so the
  // registered commands are valid only while this object exists at its address.
  auto plain = [this](Handler handler) {
    return [this, handler](RestEndpointInterface*, http_request& request, http_response& response,
                           const RestRouteResult&) { (this->*handler)(request, response); };
  };
  auto withRoute = [this](RouteHandler handler) {
    return [this, handler](RestEndpointInterface*, http_request& request, http_response& response,
                           const RestRouteResult& route) { (this->*handler)(request, response, route); };
  };
  // This table is consulted for GET alone, which means that rendering, activating and pushing an
  // update are GET requests too. The search of POST and the writes of PUT and DELETE are told
  // apart in their own handlers.
  registerCommand(std::u16string(words::settings), plain(&SceneRestEndpoint::settingsAction));
  registerCommand(std::u16string(words::render), withRoute(&SceneRestEndpoint::renderAction));
  registerCommand(std::u16string(words::pushUpdate), plain(&SceneRestEndpoint::pushUpdateAction));
  registerCommand(std::u16string(words::renderResult), withRoute(&SceneRestEndpoint::renderResultAction));
  registerCommand(std::u16string(words::renderProgress), withRoute(&SceneRestEndpoint::renderProgressAction));
  registerCommand(std::u16string(words::version), plain(&SceneRestEndpoint::versionAction));
  registerCommand(std::u16string(words::activate), plain(&SceneRestEndpoint::activateAction));
}

http_response SceneRestEndpoint::handleRequest(const AsyncRequestData::Type& type, http_request& request,
                                               const RestRouteResult& route, UploadManager&,
                                               const std::shared_ptr<AsyncRequestData>&) {
  switch (type) {
    case AsyncRequestData::Type::Get: return handleGet(request, route);
    case AsyncRequestData::Type::Post: return handlePost(request, route);
    case AsyncRequestData::Type::Put: return handlePut(request);
    case AsyncRequestData::Type::Delete: return handleDelete(request);
  }
  // Reached only by a type value outside the four cases. Unlike a 404, the 405 does not offer the
  // request to another route.
  return detail::statusResponse(405);
}

// Resources ------------------------------------------------------------------------------------

http_response SceneRestEndpoint::handleGet(http_request& request, const RestRouteResult& route) {
  const ScenePath path = scenePathOf(request);
  // A nil id without an action stands for the list of scenes. With an action it names no scene, so
  // the request is declined.
  if (path.sceneId.is_nil()) {
    return path.action.empty() ? detail::jsonResponse(200, writeSceneList()) : detail::statusResponse(404);
  }
  if (!path.action.empty()) {
    // Each action looks the scene up itself; an action nobody registered declines.
    http_response response(404);
    // The response starts as 404 and an action replaces it when it has something to say. The
    // result of runCommand can therefore be ignored: an unknown action simply leaves the 404. No
    // lock is held here, as the actions take it themselves.
    runCommand(path.action, request, response, route);
    return response;
  }
  // Held until the JSON is written, because writeSceneJson reads the live scene and its lists.
  const auto locked = m_gate->lock();
  const auto scene = locked.findScene(path.sceneId);
  if (!scene) {
    return detail::statusResponse(404);
  }
  return detail::jsonResponse(200, writeSceneJson(*scene));
}

web::json::value SceneRestEndpoint::writeSceneList() const {
  const auto locked = m_gate->lock();
  // Without a repository the list request is still answered 200, with JSON null as its body
  // instead of an object with an empty list.
  if (locked.repository() == nullptr) {
    return web::json::value::null();
  }
  web::json::value list = makeObject();
  list[word(words::sceneListKey)] =
      writeSceneListJson(locked.repository(), m_api != nullptr ? m_api->getLinkPrefix() : std::u16string_view{});
  return list;
}

// Summarises a scene as its name, version, record counts and links to the record lists. It takes
// no lock of its own, so the caller has to hold the gate while it runs.
web::json::value SceneRestEndpoint::writeSceneJson(const SceneRepository& scene) const {
  const SceneDescription& description = scene.getDescription();
  const std::int32_t renderTarget = description.getSceneSettings().renderTarget;
  // The links share this start: with the prefix "P/" and the scene id X it is "P/", then the word
  // for scenes, then "/X/". Without an api the prefix is empty and the links are relative.
  const std::string link = (m_api != nullptr ? word(m_api->getLinkPrefix()) : std::string{}) + word(words::scenes) +
                           "/" + quillo::data::uuidToString(description.getSceneId()) + "/";
  // The cast settles which overload of number() is used, whatever integer type std::size_t is on
  // the platform.
  auto count = [](std::size_t size) { return web::json::value::number(static_cast<std::uint64_t>(size)); };

  web::json::value settings = makeObject();
  settings["Name"] = toJsonString(description.getSceneName());
  settings["IsPreview"] =
      web::json::value::number(renderTarget == static_cast<std::int32_t>(SceneRenderTarget::MaterialPreview) ? 1 : 0);
  settings["IsViewportRender"] =
      web::json::value::number(renderTarget == static_cast<std::int32_t>(SceneRenderTarget::EditorViewport) ? 1 : 0);

  web::json::value json = makeObject();
  json["SceneSettings"] = std::move(settings);
  json["SourceVersion"] = toJsonString(sourceVersionText(description.getVersion()));
  json["CameraEndpoint"] = toJsonString(link + word(words::cameras));
  // A scene has one render-settings record and its GET does not compare ids, so a fixed 0 fills
  // the id's place in the link.
  json["RenderSettings"] = toJsonString(link + word(words::renderSettings) + "/0/" + word(words::settings));
  json["Lights"] = toJsonString(link + word(words::lights));
  json["LightsCount"] = count(description.getLights().size());
  json["Materials"] = toJsonString(link + word(words::materials));
  json["MaterialsCount"] = count(description.getMaterials().size());
  json["Meshes"] = toJsonString(link + word(words::meshes));
  json["MeshCount"] = count(description.getMeshes().size());
  json["Instances"] = toJsonString(link + word(words::instances));
  json["InstancesCount"] = count(description.getInstances().size());
  return json;
}

http_response SceneRestEndpoint::handlePost(http_request& request, const RestRouteResult& route) {
  const ScenePath path = scenePathOf(request);
  // The kind of search is a parameter named like the action itself, and "byName" is the one value
  // served. The scene id in the path plays no part in the search, though a malformed one has
  // already been refused by scenePathOf.
  if (path.action != words::search || route.getParameter(std::u16string(words::search)) != u"byName") {
    return detail::statusResponse(404);
  }
  // Tested ahead of readJsonBody, which would answer 415. The 404 here declines the request while
  // its body is still unread.
  if (!detail::hasJsonContentType(request)) {
    LOG(WARNING) << "[REST] Scene: search has no json body!";
    return detail::statusResponse(404);
  }
  const JsonBody body = readJsonBody(request, m_maxJsonBodyBytes);
  if (body.status != 0) {
    LOG(WARNING) << "[REST] Scene: Bad Request for scene search!";
    return detail::statusResponse(body.status);
  }
  std::u16string name;
  bool materialPreview = false;
  // as_string and as_bool throw when the member has another JSON type, and that becomes a 400 just
  // like a missing "Name". "IsMaterialPreview" may be left out and then counts as false.
  try {
    const web::json::value* nameValue = memberOf(body.value, "Name");
    if (nameValue == nullptr) {
      return detail::statusResponse(400);
    }
    name = quillo::data::stringToWString(nameValue->as_string());
    if (const web::json::value* preview = memberOf(body.value, "IsMaterialPreview")) {
      materialPreview = preview->as_bool();
    }
  } catch (const std::exception& error) {
    LOG(WARNING) << "[REST] Scene: Bad Request for scene search! " << error.what();
    return detail::statusResponse(400);
  }

  // Taken only now, so a client that sends its body slowly does not keep other requests from the
  // repository. It stays held while the found scene's settings are written out.
  const auto locked = m_gate->lock();
  const auto found =
      locked.repository() != nullptr ? locked.repository()->findSceneByName(name, materialPreview) : nullptr;
  if (!found) {
    // A client tells a failed search by the nil id.
    web::json::value scene = makeObject();
    scene["Id"] = writeUuid(quillo::data::nilUuid());
    scene["Name"] = web::json::value::string("");
    return detail::jsonResponse(200, makeEnvelope(JsonKeys::Scene, std::move(scene)));
  }
  http_response response = detail::jsonResponse(200, writeSceneSettings(found->getDescription().getSceneSettings()));
  // The found scene's address goes into the header as an absolute path built from the path words,
  // independent of the api's link prefix.
  response.headers().add("Location", "/" + word(words::pryden) + "/" + word(words::v1) + "/" + word(words::scenes) +
                                         "/" + quillo::data::uuidToString(found->getDescription().getSceneId()));
  return response;
}

http_response SceneRestEndpoint::handlePut(http_request& request) {
  const ScenePath path = scenePathOf(request);
  if (path.sceneId.is_nil()) {
    return detail::statusResponse(404);
  }
  // A scene is created or changed through the settings action, while the version action needs a
  // scene that already exists. Other actions are declined before their body is read.
  if (path.action == words::settings) {
    return putSettings(request, path.sceneId);
  }
  if (path.action == words::version) {
    return putVersion(request, path.sceneId);
  }
  return detail::statusResponse(404);
}

http_response SceneRestEndpoint::putSettings(http_request& request, const Uuid& sceneId) {
  if (!detail::hasJsonContentType(request)) {
    LOG(WARNING) << "[REST] PUT Scene: Request has no JSON body!";
    return detail::statusResponse(400);
  }
  // The whole body is checked before the scene is made, so a refused request leaves nothing behind.
  const JsonBody body = readJsonBody(request, m_maxJsonBodyBytes);
  if (body.status != 0) {
    return detail::statusResponse(body.status);
  }
  std::shared_ptr<SceneSettings> settings;
  try {
    settings = parseSceneSettings(body.value);
  } catch (const std::exception& error) {
    LOG(WARNING) << "[REST] PUT Scene: Bad Reqeust for Scene settings! " << error.what();
    return detail::statusResponse(400);
  }
  if (!settings) {
    LOG(WARNING) << "[REST] PUT Scene: Bad Reqeust for Scene settings!";
    return detail::statusResponse(400);
  }
  // The scene is created under the path's id but filled from the body. Without this test a body
  // with another id would put foreign settings into the addressed scene.
  if (settings->id != sceneId) {
    LOG(WARNING) << "[REST] PUT Scene: the body's scene id " << quillo::data::uuidToString(settings->id)
                 << " is not the path's " << quillo::data::uuidToString(sceneId);
    return detail::statusResponse(400);
  }
  // Done before the lock is taken and before a scene can be created, so settings with a refused
  // image leave no empty scene behind.
  if (const auto refused = detail::checkImages(*settings, "[REST] PUT Scene: ")) {
    return detail::imageRefusal("[REST] PUT Scene: ", *refused);
  }

  const auto locked = m_gate->lock();
  ApplicationRepository* repository = locked.repository();
  if (repository == nullptr) {
    LOG(WARNING) << "[REST] PUT Scene: no application repository";
    return detail::statusResponse(500);
  }
  // Must be asked before getOrCreateScene, after which the scene exists in either case. One lock
  // spans both calls, so of two simultaneous requests for a new scene one reports 201 and the
  // other 200.
  const bool created = repository->findScene(sceneId) == nullptr;
  const auto scene = repository->getOrCreateScene(sceneId);
  if (!scene) {
    return detail::statusResponse(500);
  }
  scene->setSceneSettings(*settings);
  return detail::statusResponse(created ? 201 : 200);
}

http_response SceneRestEndpoint::putVersion(http_request& request, const Uuid& sceneId) {
  // The lock is a temporary that ends with this condition, so it is not held while the body
  // arrives. An unknown scene is declined before any of the body is consumed.
  if (!m_gate->lock().findScene(sceneId)) {
    return detail::statusResponse(404);
  }
  if (!detail::hasJsonContentType(request)) {
    LOG(WARNING) << "[REST] PUT Scene Version Information: no JSON body!";
    return detail::statusResponse(400);
  }
  const JsonBody body = readJsonBody(request, m_maxJsonBodyBytes);
  if (body.status != 0) {
    LOG(WARNING) << "[REST] PUT Scene: Bad Request for Version Information!";
    return detail::statusResponse(body.status);
  }
  std::shared_ptr<VersionInformation> version;
  try {
    version = parseVersion(body.value);
  } catch (const std::exception& error) {
    LOG(WARNING) << "[REST] PUT Scene: Bad Request for Version Information! " << error.what();
    return detail::statusResponse(400);
  }
  // A null result means that the JSON was well formed but held no version record; it has to be
  // caught here because the version is dereferenced below.
  if (!version) {
    LOG(WARNING) << "[REST] PUT Scene: Bad Request for Version Information! The body holds no \"Version\" record";
    return detail::statusResponse(400);
  }
  // The first look-up proved nothing lasting once its lock was gone, so the scene is found again
  // and changed under this one.
  const auto locked = m_gate->lock();
  const auto scene = locked.findScene(sceneId);
  if (!scene) {
    // Removed while the body arrived.
    return detail::statusResponse(404);
  }
  scene->setVersion(*version);
  return detail::statusResponse(200);
}

http_response SceneRestEndpoint::handleDelete(http_request& request) {
  const ScenePath path = scenePathOf(request);
  // Deleting goes through the settings action, as creating does. Without an api nothing can be
  // removed, and the request is declined.
  if (path.sceneId.is_nil() || path.action != words::settings || m_api == nullptr) {
    return detail::statusResponse(404);
  }
  // Held across removeScene as well, so the scene just found cannot be taken away by another
  // request in between. A false result is then a 500 and not a missing scene.
  const auto locked = m_gate->lock();
  if (!locked.findScene(path.sceneId)) {
    return detail::statusResponse(404);
  }
  // Also removes the material previews made for this scene.
  return detail::statusResponse(m_api->removeScene(path.sceneId) ? 200 : 500);
}

// Operations -----------------------------------------------------------------------------------

bool SceneRestEndpoint::hasScene(const Uuid& sceneId) const { return m_gate->lock().findScene(sceneId) != nullptr; }

// The && chain stops at the first failure, so the api is asked only about a scene that exists.
// Look-up and call share one lock; callers cannot tell from false which step failed.
bool SceneRestEndpoint::activateScene(const Uuid& sceneId) const {
  const auto locked = m_gate->lock();
  return m_api != nullptr && locked.findScene(sceneId) && m_api->activateScene(sceneId);
}

// Works like activateScene: false stands for a missing api, an unknown scene or a refusal by the
// api, and the lock covers both the look-up and the call.
bool SceneRestEndpoint::pushSceneUpdate(const Uuid& sceneId) const {
  const auto locked = m_gate->lock();
  return m_api != nullptr && locked.findScene(sceneId) && m_api->pushSceneUpdate(sceneId);
}

// Starts a render and returns its ticket, with 0 for no api, an unknown scene or a render that was
// not started. With trace set, the scene's earlier requests are removed and the trace is requested
// before the render, in that order and under one lock.
std::uint64_t SceneRestEndpoint::render(const Uuid& sceneId, std::uint32_t targets, bool trace,
                                        bool clearLive) const {
  if (m_api == nullptr) {
    return 0;
  }
  qRuntimeLogger& tracer = qRuntimeLogger::getInstance();
  bool armed = false;
  std::uint64_t ticket = 0;
  {
    const auto locked = m_gate->lock();
    const auto scene = locked.findScene(sceneId);
    if (!scene) {
      return 0;
    }
    if (trace) {
      // Only this scene's results go, so the render is served anew with the trace while other
      // clients' finished results stay fetchable.
      m_api->removeSceneRequests(*scene);
      // Has to be read before requestTrace. It records whether this call was the one to start
      // tracing, so that a failed render cancels its own trace and leaves one that was already
      // running alone.
      armed = !tracer.isTracing();
      tracer.requestTrace(qRuntimeLogger::renderTrace);
    }
    ticket = m_api->render(sceneId, targets, clearLive);
  }
  if (armed && ticket == 0) {
    // Nothing will render, so nothing would ever collect the trace.
    tracer.cancelTrace(qRuntimeLogger::renderTrace);
  }
  return ticket;
}

namespace {

// Tests the target's type against the bit mask in the render settings: with a mask of 5, type 4 is
// enabled and type 2 is not. A scene without render settings enables nothing. The caller must hold
// the gate's lock.
bool enablesTarget(const SceneRepository& scene, const RenderTargetId& target) {
  const auto& settings = scene.getDescription().getRenderSettings();
  const std::uint32_t enabled = settings ? settings->multiPassTargets : 0;
  return (enabled & static_cast<std::uint32_t>(target.type)) != 0;
}

}  // namespace

// Takes the lock and leaves the test to enablesTarget; an unknown scene counts as having no
// enabled target.
bool SceneRestEndpoint::isTargetEnabled(const Uuid& sceneId, const RenderTargetId& target) const {
  const auto locked = m_gate->lock();
  const auto scene = locked.findScene(sceneId);
  return scene && enablesTarget(*scene, target);
}

// Derives a ticket from the scene as it stands now and returns it only if the scene lists it among
// its render tickets. A result of 0 thus covers both an unknown scene and a derived ticket that
// the scene does not list.
std::uint64_t SceneRestEndpoint::findCurrentTicket(const Uuid& sceneId) const {
  const auto locked = m_gate->lock();
  const auto scene = locked.findScene(sceneId);
  if (!scene) {
    return 0;
  }
  const std::uint64_t ticket = RenderOutputDescription::create(*scene)->ticket;
  const auto& tickets = scene->getRenderTickets();
  return std::find(tickets.begin(), tickets.end(), ticket) != tickets.end() ? ticket : 0;
}

// Decides whether a result may be asked for through this scene: the target must be enabled in the
// current render settings and the ticket must be one of the scene's own. Switching a target off
// therefore hides its earlier results too.
bool SceneRestEndpoint::servesTarget(const Uuid& sceneId, std::uint64_t ticket, const RenderTargetId& target) const {
  const auto locked = m_gate->lock();
  const auto scene = locked.findScene(sceneId);
  if (!scene || !enablesTarget(*scene, target)) {
    return false;
  }
  // A ticket of another scene is not reachable through this scene's path.
  const auto& tickets = scene->getRenderTickets();
  return std::find(tickets.begin(), tickets.end(), ticket) != tickets.end();
}

std::int32_t SceneRestEndpoint::getCompositionStatus(const Uuid& sceneId, std::uint64_t ticket,
                                                     const RenderTargetId& target) const {
  // The lock is taken and released inside servesTarget, so the api call below runs without it. A
  // status of 0 also stands for a scene, ticket or target that is not served.
  if (m_api == nullptr || !servesTarget(sceneId, ticket, target)) {
    return 0;
  }
  return m_api->getCompositionStatus(ticket, target);
}

std::shared_ptr<RenderComposition> SceneRestEndpoint::getRenderComposition(const Uuid& sceneId, std::uint64_t ticket,
                                                                           const RenderTargetId& target) const {
  // Status 3 is the one at which a composition is handed out; with any other the caller gets null.
  // It also proves that m_api is set, since getCompositionStatus returns 0 without an api.
  if (getCompositionStatus(sceneId, ticket, target) != 3) {
    return nullptr;
  }
  return m_api->getRenderComposition(ticket, target);
}

std::optional<VersionInformation> SceneRestEndpoint::getVersionInformation(const Uuid& sceneId) const {
  const auto locked = m_gate->lock();
  const auto scene = locked.findScene(sceneId);
  if (!scene) {
    return std::nullopt;
  }
  // The optional holds its own VersionInformation, filled while the lock is held, so the caller
  // can use it after the lock is gone.
  return scene->getVersion();
}

// Actions --------------------------------------------------------------------------------------

void SceneRestEndpoint::settingsAction(http_request& request, http_response& response) {
  const ScenePath path = scenePathOf(request);
  const auto locked = m_gate->lock();
  const auto scene = locked.findScene(path.sceneId);
  // For an unknown scene the response is left as handleGet prepared it, a 404. The JSON is written
  // under the lock because it reads the live settings.
  if (scene) {
    response = detail::jsonResponse(200, writeSceneSettings(scene->getDescription().getSceneSettings()));
  }
}

void SceneRestEndpoint::renderAction(http_request& request, http_response& response, const RestRouteResult& route) {
  const ScenePath path = scenePathOf(request);
  // Present with any value but "0" (an empty one too); the bare key without "=" is no pair.
  const bool trace = route.hasParameter(performTraceKey) && route.getParameter(performTraceKey) != u"0";
  // Parsed as a signed number and handed on as unsigned. The conversion keeps the bits, so a mask
  // whose top bit is set arrives unchanged.
  const std::int32_t targets = detail::parseTargetValue(route, targetKey);
  const std::uint64_t ticket = render(path.sceneId, static_cast<std::uint32_t>(targets), trace);
  if (ticket == 0) {
    LOG(WARNING) << "[REST] Rendering failed. Scene: " << quillo::data::uuidToString(path.sceneId)
                 << ", targets: " << targets;
  }
  // The ticket is sent in both cases, as 0 with the 500. An unknown scene ends here as well, so it
  // is answered 500 and not offered to another route.
  response = detail::jsonResponse(ticket != 0 ? 200 : 500, ticketBody(ticket));
}

void SceneRestEndpoint::pushUpdateAction(http_request& request, http_response& response) {
  // Success changes only the status. On failure the prepared 404 stays, whether the scene is
  // unknown or the api refused the update.
  if (pushSceneUpdate(scenePathOf(request).sceneId)) {
    response.set_status_code(200);
  }
}

void SceneRestEndpoint::activateAction(http_request& request, http_response& response) {
  // As with the update, false leaves the 404 in place and success sends 200 without a body.
  if (activateScene(scenePathOf(request).sceneId)) {
    response.set_status_code(200);
  }
}

void SceneRestEndpoint::renderProgressAction(http_request& request, http_response& response,
                                             const RestRouteResult& route) {
  const ScenePath path = scenePathOf(request);
  // A malformed ticket throws in ticketOf and is answered 400. A missing one becomes 0 and goes
  // through the usual checks. Anything not served is reported with 200 and a status of 0, so a
  // client that polls has to read the body and not the HTTP status.
  const std::int32_t status = getCompositionStatus(path.sceneId, ticketOf(route), targetOf(route));
  web::json::value body = makeObject();
  body["CompositionStatus"] = web::json::value::number(status);
  response = detail::jsonResponse(200, body);
}

void SceneRestEndpoint::renderResultAction(http_request& request, http_response& response,
                                           const RestRouteResult& route) {
  const ScenePath path = scenePathOf(request);
  const std::uint64_t ticket = ticketOf(route);
  const RenderTargetId target = targetOf(route);
  const auto composition = getRenderComposition(path.sceneId, ticket, target);
  // No composition is handed out while the status is not 3, for instance for a ticket of another
  // scene. Returning here leaves the 404.
  if (!composition) {
    return;
  }
  // A stored result without pixels is a failure of the render side, not a result to hand out.
  RenderCompositionData data;
  // The image is written into a separate response, so a write that fails halfway cannot leave
  // headers or data in the one that is sent.
  http_response result(200);
  // The order matters: the composition has to be set before its pixel length can be asked, and
  // nothing is written for a length of 0.
  if (!data.setComposition(composition) || data.getPixelLength() == 0 || !data.writeHttpResponse(result)) {
    LOG(WARNING) << "[REST] Scene: render result of ticket " << ticket << " (" << target
                 << ", id " << target.id << ") holds no image";
    response.set_status_code(500);
    return;
  }
  response = result;
}

void SceneRestEndpoint::versionAction(http_request& request, http_response& response) {
  // An empty optional means an unknown scene, and the prepared 404 is then left as it is.
  if (const auto version = getVersionInformation(scenePathOf(request).sceneId)) {
    response = detail::jsonResponse(200, writeVersion(*version));
  }
}

}  // namespace pryden::shared
