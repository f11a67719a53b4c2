#pragma once

// The one object through which everything outside the render thread drives the engine: the REST
// endpoints, the application's scene commands and the plug-in's in-process sender. It owns no
// scene data: it reads scenes from the application repository, turns them into scene-update
// descriptions for the engine's two queues, registers render requests with the broker and forwards
// status questions to the render API.
//
// Threads: any. The queues and the broker guard themselves and the render API is thread-safe; the
// application repository is not, so callers serialise every access to it (the REST server handles
// scene requests one at a time). Loaders and the base URL are set during start-up, before requests
// arrive.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cpprest/json.h>

#include "base/data/Uuid.h"
#include "scenemodel/ISceneLoader.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderTargetId.h"

namespace pryden::shared {

class ApplicationRepository;
class IRenderApi;
class RenderRequestBroker;
class SceneRepository;
class SceneUpdateDescription;
class SceneUpdateQueue;

class PrydenApi {
public:
  // All references are the application's and must outlive this object; broker and render API may
  // be null (the operations needing them then give their neutral answers).
  PrydenApi(SceneUpdateQueue* mainQueue, SceneUpdateQueue* previewQueue, RenderRequestBroker* broker,
            ApplicationRepository* repository, IRenderApi* renderApi);
  PrydenApi(const PrydenApi&) = delete;
  PrydenApi& operator=(const PrydenApi&) = delete;

  // Pushes onto the preview queue for a material-preview scene, else onto the main queue. False
  // without a main queue (or preview queue, for a preview) and for an empty description.
  [[nodiscard]] bool queueSceneUpdate(std::shared_ptr<SceneUpdateDescription> update);
  // Queues an activation of a known scene.
  [[nodiscard]] bool activateScene(const quillo::data::Uuid& sceneId);
  // Queues the changes of a known scene since its last update and makes it the live scene. An
  // unknown scene changes nothing and gives false.
  [[nodiscard]] bool pushSceneUpdate(const quillo::data::Uuid& sceneId);
  // Registers a render request and queues its update; the ticket, already registered with the
  // broker when returned, or 0 when nothing will be rendered for it (unknown scene, no targets, a
  // request of that ticket still being served, or a render mode that serves no requests).
  [[nodiscard]] std::uint64_t render(const quillo::data::Uuid& sceneId, std::uint32_t targets, bool clearLive);
  // Removes the scene and its material previews; the result is that of the scene itself.
  bool removeScene(const quillo::data::Uuid& sceneId);
  // Queues the scene's removal for the render side, drops its requests and erases it. A removed
  // live scene stops being live. False when unknown or the removal could not be queued.
  bool removeSingleScene(const quillo::data::Uuid& sceneId);
  // The material-preview scenes made for the document scene, in the repository's order.
  std::vector<quillo::data::Uuid> findDependentScenes(const quillo::data::Uuid& sceneId) const;
  // Loads a scene file of a registered format into the repository. The path (UTF-8) is resolved
  // below the data root; one that is absolute or leaves it, or any path while no data root is set,
  // is refused with a warning.
  [[nodiscard]] bool loadScene(const std::string& path, const std::string& format, const quillo::data::Uuid& sceneId);
  // Loads a scene the user named on the program's command line, wherever it lies: the path must be
  // absolute. Paths from anywhere else (REST, scene files) go through loadScene.
  [[nodiscard]] bool loadUserScene(const std::filesystem::path& absolutePath, const std::string& format,
                                   const quillo::data::Uuid& sceneId);
  // At most one loader per format: a second one is destroyed with a warning and false.
  bool registerSceneLoader(const std::string& format, std::unique_ptr<ISceneLoader> loader);
  bool hasSceneLoader(const std::string& format) const { return m_loaders.count(format) != 0; }

  void clearTicketRequests();
  // Drops the stored requests and results of this scene only.
  void removeSceneRequests(const SceneRepository& scene);
  std::shared_ptr<RenderComposition> getRenderComposition(std::uint64_t ticket, const RenderTargetId& target);
  std::int32_t getCompositionStatus(std::uint64_t ticket, const RenderTargetId& target) const;
  // 1 without render API.
  std::uint8_t getRenderStatus() const;
  // 1 of 1 without render API.
  void getProcessingProgress(std::int32_t& current, std::int32_t& total) const;
  // The nil UUID without render API.
  quillo::data::Uuid getLiveId() const;
  // JSON null without render API.
  web::json::value getSystemInformation() const;
  // "<application>: <version text>"; empty without render API.
  std::string getApplicationInfo() const;
  // False without render API.
  bool closeRenderer();
  std::u16string getBaseUrl() const { return m_baseUrl; }
  void setBaseUrl(const std::u16string& url) { m_baseUrl = url; }
  // The full text of the REST listener's base URI, written by the listener set-up once the listener
  // exists; empty before.
  const std::u16string& getServerAddress() const { return m_serverAddress; }
  void setServerAddress(const std::u16string& address) { m_serverAddress = address; }
  // What the scene links of REST replies start with; empty, so the links are relative.
  const std::u16string& getLinkPrefix() const { return m_linkPrefix; }
  // Null when the facade was made without one. Not thread-safe: see the note at the top.
  ApplicationRepository* getApplicationRepository() const { return m_repository; }

private:
  bool loadSceneAt(const std::filesystem::path& absolutePath, const std::string& format,
                   const quillo::data::Uuid& sceneId);

  SceneUpdateQueue* m_previewQueue;
  SceneUpdateQueue* m_mainQueue;
  ApplicationRepository* m_repository;
  std::u16string m_baseUrl;
  std::u16string m_serverAddress;
  std::u16string m_linkPrefix;
  RenderRequestBroker* m_broker;
  IRenderApi* m_renderApi;
  std::map<std::string, std::unique_ptr<ISceneLoader>> m_loaders;
};

// Registers the loaders this build has: JsonSceneLoader as "json".
void registerBuiltInSceneLoaders(PrydenApi& api);

}  // namespace pryden::shared
