#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/data/Uuid.h"
#include "rest/ApplicationRepositoryGate.h"
#include "rest/CommandRestEndpoint.h"
#include "rest/RestListenerOptions.h"
#include "rest/RestRoute.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderTargetId.h"
#include "scenemodel/VersionInformation.h"

namespace web::json {
class value;
}

namespace pryden::shared {

class PrydenApi;
class SceneRepository;

// Whole scenes: "/pryden/v1/scenes", "/pryden/v1/scenes/{sceneId}" and
// "/pryden/v1/scenes/{sceneId}/{action}" (one object per template).
//
//   GET    /scenes                          the scene list {"Scenes": [...] or null}
//   GET    /scenes/{id}                     the scene with links to its records
//   GET    /scenes/{id}/{action}            an action: settings, render, pushUpdate, renderResult,
//                                           renderProgress, version, activate (and what is registered)
//   POST   /scenes/{id}/search?search=byName   {"Name", "IsMaterialPreview"} -> the scene's settings
//   PUT    /scenes/{id}/settings            {"Scene": {...}}: 201 created, 200 replaced
//   PUT    /scenes/{id}/version             {"Version": {...}}: 200
//   DELETE /scenes/{id}/settings            the scene and its material previews: 200
//
// The scene id and the action are taken from the request's path only, never from its query, so a
// query cannot make a request act on a scene its path does not name. Nothing is created or
// stored unless the whole body is valid, and a body's scene id must be the path's (400 otherwise).
//
// The actions that change what the renderer does (render, pushUpdate, activate) answer GET because
// clients speak it; the listener's host, origin and fetch-site checks keep web pages from sending
// them. Every step that reads or changes the repository holds the repository gate; bodies are read
// before it is taken. No state of its own besides the action table, which is complete before the
// listener serves.
class SceneRestEndpoint : public RouteCommandRestEndpoint {
public:
  // The templates this endpoint serves, in the order the route table registers them.
  static const std::vector<RestRoute>& routes();

  // The facade is not owned and may be null (every request then gets its answer for no scenes).
  // The gate must be the one every endpoint of the listener shares; without one the endpoint makes
  // its own from the facade (enough when nothing else reaches the repository).
  explicit SceneRestEndpoint(PrydenApi* api, std::shared_ptr<const ApplicationRepositoryGate> gate = nullptr,
                             std::uint64_t maxJsonBodyBytes = RestListenerOptions{}.maxJsonBodyBytes);

  web::http::http_response handleRequest(const AsyncRequestData::Type& type, web::http::http_request& request,
                                         const RestRouteResult& route, UploadManager& uploads,
                                         const std::shared_ptr<AsyncRequestData>& data) override;

  // The scene's JSON with links to its record resources (prefix: the facade's link prefix).
  web::json::value writeSceneJson(const SceneRepository& scene) const;
  // {"Scenes": list}; the list is null without scenes, the whole value null without repository.
  web::json::value writeSceneList() const;

  // Each takes the gate itself.
  bool hasScene(const quillo::data::Uuid& sceneId) const;
  // Whether the scene is known and its render settings enable one of the target's type bits.
  bool isTargetEnabled(const quillo::data::Uuid& sceneId, const RenderTargetId& target) const;
  [[nodiscard]] bool activateScene(const quillo::data::Uuid& sceneId) const;
  [[nodiscard]] bool pushSceneUpdate(const quillo::data::Uuid& sceneId) const;
  // The ticket, 0 when nothing will be rendered. With `trace`, this scene's stored requests are
  // dropped first (only this scene's: other clients' results stay) and a render trace is armed.
  // With `clearLive` a render-output scene ends live mode, as a client's render request does.
  [[nodiscard]] std::uint64_t render(const quillo::data::Uuid& sceneId, std::uint32_t targets, bool trace,
                                     bool clearLive = true) const;
  // The ticket of the scene's current state when a render request of it was registered (it may be
  // finished or still being served); 0 otherwise.
  std::uint64_t findCurrentTicket(const quillo::data::Uuid& sceneId) const;
  // 0 unless the scene is known, the ticket is one of its requests and its render settings enable
  // the target's type.
  std::int32_t getCompositionStatus(const quillo::data::Uuid& sceneId, std::uint64_t ticket,
                                    const RenderTargetId& target) const;
  // The stored result under the same conditions, once its status is 3.
  std::shared_ptr<RenderComposition> getRenderComposition(const quillo::data::Uuid& sceneId, std::uint64_t ticket,
                                                          const RenderTargetId& target) const;
  std::optional<VersionInformation> getVersionInformation(const quillo::data::Uuid& sceneId) const;

private:
  void configureRoutes();

  web::http::http_response handleGet(web::http::http_request& request, const RestRouteResult& route);
  web::http::http_response handlePost(web::http::http_request& request, const RestRouteResult& route);
  web::http::http_response handlePut(web::http::http_request& request);
  web::http::http_response handleDelete(web::http::http_request& request);
  web::http::http_response putSettings(web::http::http_request& request, const quillo::data::Uuid& sceneId);
  web::http::http_response putVersion(web::http::http_request& request, const quillo::data::Uuid& sceneId);

  void settingsAction(web::http::http_request& request, web::http::http_response& response);
  void renderAction(web::http::http_request& request, web::http::http_response& response,
                    const RestRouteResult& route);
  void pushUpdateAction(web::http::http_request& request, web::http::http_response& response);
  void renderResultAction(web::http::http_request& request, web::http::http_response& response,
                          const RestRouteResult& route);
  void renderProgressAction(web::http::http_request& request, web::http::http_response& response,
                            const RestRouteResult& route);
  void versionAction(web::http::http_request& request, web::http::http_response& response);
  void activateAction(web::http::http_request& request, web::http::http_response& response);

  // Whether the scene's render settings enable the target's type and the ticket is the scene's.
  bool servesTarget(const quillo::data::Uuid& sceneId, std::uint64_t ticket, const RenderTargetId& target) const;

  PrydenApi* m_api;
  std::shared_ptr<const ApplicationRepositoryGate> m_gate;
  std::uint64_t m_maxJsonBodyBytes;
};

}  // namespace pryden::shared
