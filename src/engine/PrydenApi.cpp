/*
 * Turns calls from other threads into work for the engine thread. A scene is looked up in the
 * repository, wrapped with an output description into a scene update, and pushed onto the preview
 * or main queue, from where the engine takes it. Render requests are also registered with the
 * broker under a ticket, by which callers later ask for status and results. Status questions go
 * straight to the render API. The state that several calls share is the repository, the broker's
 * requests and the live id, so the order in which a method touches them matters.
 */
#include "engine/PrydenApi.h"

#include <utility>

#include "base/data/Folders.h"
#include "engine/IRenderApi.h"
#include "settings/RenderMode.h"
#include "logging/Log.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/JsonSceneLoader.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/SceneSettings.h"
#include "scenemodel/SceneUpdateDescription.h"
#include "scenemodel/SceneUpdateQueue.h"

namespace pryden::shared {

using quillo::data::Uuid;

namespace {

// The mode arrives as a plain number, so the enum values are cast for the comparison; a number
// that matches neither serves no requests.
bool servesRenderRequests(std::int32_t renderMode) {
  return renderMode == static_cast<std::int32_t>(RenderMode::RenderDeferred) ||
         renderMode == static_cast<std::int32_t>(RenderMode::RenderResult);
}

bool isRenderOutputScene(const SceneRepository& scene) {
  return scene.getDescription().getSceneSettings().renderTarget ==
         static_cast<std::int32_t>(SceneRenderTarget::RenderOutput);
}

}  // namespace

PrydenApi::PrydenApi(SceneUpdateQueue* mainQueue, SceneUpdateQueue* previewQueue, RenderRequestBroker* broker,
                     ApplicationRepository* repository, IRenderApi* renderApi)
    : m_previewQueue(previewQueue),
      m_mainQueue(mainQueue),
      m_repository(repository),
      m_broker(broker),
      m_renderApi(renderApi) {}

// The settings are read to choose the queue before the pointer is moved into it. After the push
// the update may already be in the engine thread's hands, so it must not be touched here again.
bool PrydenApi::queueSceneUpdate(std::shared_ptr<SceneUpdateDescription> update) {
  if (m_mainQueue == nullptr || !update) {
    return false;
  }
  if (update->getSceneSettings().isMaterialPreview()) {
    if (m_previewQueue == nullptr) {
      return false;
    }
    m_previewQueue->push(std::move(update));
  } else {
    m_mainQueue->push(std::move(update));
  }
  return true;
}

bool PrydenApi::activateScene(const Uuid& sceneId) {
  const auto scene = m_repository != nullptr ? m_repository->findScene(sceneId) : nullptr;
  if (!scene) {
    return false;
  }
  return queueSceneUpdate(
      std::make_shared<SceneUpdateDescription>(*scene, RenderOutputDescription::createForActivation(*scene)));
}

bool PrydenApi::pushSceneUpdate(const Uuid& sceneId) {
  const auto scene = m_repository != nullptr ? m_repository->findScene(sceneId) : nullptr;
  if (!scene) {
    return false;
  }
  // The live id changes before the update is queued, so the engine thread cannot take this update
  // while the previous id still stands.
  if (m_renderApi != nullptr) {
    m_renderApi->setLiveId(sceneId);
  }
  return queueSceneUpdate(std::make_shared<SceneUpdateDescription>(*scene, RenderOutputDescription::create(*scene)));
}

// Builds the render command first, because its ticket is the key for asking the broker what is
// already known. Three cases follow: a finished result is reused, a request still in progress is
// refused with 0, and an unknown ticket is registered and queued. A return of 0 does not always
// mean that nothing was queued: in a mode that serves no requests the scene update still goes out.
std::uint64_t PrydenApi::render(const Uuid& sceneId, std::uint32_t targets, bool clearLive) {
  if (m_mainQueue == nullptr || sceneId.is_nil() || m_repository == nullptr) {
    return 0;
  }
  const auto scene = m_repository->findScene(sceneId);
  if (!scene) {
    return 0;
  }
  const auto output = RenderOutputDescription::buildRenderResultCommand(*scene, static_cast<std::int32_t>(targets));
  if (!output) {
    LOG(WARNING) << "[PrydenApi] Unable to build render-command for scene: " << quillo::data::uuidToString(sceneId)
                 << " and targets: " << targets;
    return 0;
  }

  std::uint64_t ticket = 0;
  std::shared_ptr<SceneUpdateDescription> update;
  // Without a broker the status counts as none, so the call still queues the update but ends with
  // ticket 0.
  const std::int32_t status =
      m_broker != nullptr ? m_broker->getCompositionStatus(output->ticket, {}) : RenderRequestBroker::statusNone;
  // The result already exists, so nothing is rendered again. A preview gets its ticket back at
  // once; another scene is also activated, so that it becomes the one shown.
  if (status == RenderRequestBroker::statusFinished) {
    if (scene->isMaterialPreview()) {
      return output->ticket;
    }
    ticket = output->ticket;
    update = std::make_shared<SceneUpdateDescription>(*scene, RenderOutputDescription::createForActivation(*scene));
  } else if (status != RenderRequestBroker::statusNone) {
    return 0;
  } else {
    if (m_broker != nullptr && m_renderApi != nullptr && servesRenderRequests(m_renderApi->getRenderMode())) {
      // Registered before the update is queued, so that the render side always finds the request
      // it serves; the broker's answer is the ticket (0 when another caller registered it first).
      ticket = m_broker->registerRequest(output);
      if (ticket == 0) {
        return 0;
      }
      scene->addRenderTicket(ticket);
      m_broker->pruneRequests();
    } else {
      // Nothing would ever deliver a result: the update still shows the scene, but no ticket is
      // handed out that the caller could only poll in vain.
      LOG(WARNING) << "[PrydenApi] Render request for scene " << quillo::data::uuidToString(sceneId)
                   << " not registered: the render mode serves no requests";
    }
    update = std::make_shared<SceneUpdateDescription>(*scene, output);
  }

  if (clearLive && isRenderOutputScene(*scene) && m_renderApi != nullptr) {
    m_renderApi->resetLiveId();
  }
  if (!queueSceneUpdate(std::move(update))) {
    // Undoes only a registration made in this call, since no update will arrive to serve it. A
    // ticket that was already finished keeps its stored result.
    if (ticket != 0 && status == RenderRequestBroker::statusNone && m_broker != nullptr) {
      m_broker->removeSceneRequests(sceneId);
    }
    return 0;
  }
  return ticket;
}

bool PrydenApi::removeScene(const Uuid& sceneId) {
  // The ids are copied into a list first, because each removal erases from the repository that the
  // search walks through.
  const auto dependents = findDependentScenes(sceneId);
  const bool removed = removeSingleScene(sceneId);
  for (const auto& dependent : dependents) {
    removeSingleScene(dependent);
  }
  return removed;
}

bool PrydenApi::removeSingleScene(const Uuid& sceneId) {
  const auto scene = m_repository != nullptr ? m_repository->findScene(sceneId) : nullptr;
  if (!scene) {
    return false;
  }
  // The mark must be set before the description is built from the scene, since the queued update
  // is what tells the render side of the removal.
  scene->markSceneRemoved();
  const bool queued =
      queueSceneUpdate(std::make_shared<SceneUpdateDescription>(*scene, RenderOutputDescription::create(*scene)));
  if (m_renderApi != nullptr && m_renderApi->getLiveId() == sceneId) {
    m_renderApi->resetLiveId();
  }
  if (m_broker != nullptr) {
    m_broker->removeSceneRequests(sceneId);
  }
  // Erased last, after the update was built from the scene. This also happens when queueing
  // failed, so a false result does not mean the scene is still in the repository.
  m_repository->removeScene(sceneId);
  return queued;
}

std::vector<Uuid> PrydenApi::findDependentScenes(const Uuid& sceneId) const {
  std::vector<Uuid> dependents;
  if (m_repository == nullptr) {
    return dependents;
  }
  for (const auto& [id, scene] : m_repository->getScenes()) {
    if (scene && scene->isMaterialPreview() && scene->getDocumentSceneId() == sceneId) {
      dependents.push_back(id);
    }
  }
  return dependents;
}

bool PrydenApi::loadScene(const std::string& path, const std::string& format, const Uuid& sceneId) {
  const auto& root = quillo::data::dataRoot();
  if (!root) {
    LOG(WARNING) << "[PrydenApi] Could not load scene " << path << ": no data folder is set";
    return false;
  }
  // The path is read as UTF-8 explicitly, so names with non-ASCII characters do not depend on the
  // platform's narrow encoding.
  const auto absolute = quillo::data::resolveBelowRoot(*root, std::filesystem::u8path(path));
  if (!absolute) {
    LOG(WARNING) << "[PrydenApi] Could not load scene " << path << ": the path leaves the data folder "
                 << root->string();
    return false;
  }
  return loadSceneAt(*absolute, format, sceneId);
}

bool PrydenApi::loadUserScene(const std::filesystem::path& absolutePath, const std::string& format,
                              const Uuid& sceneId) {
  if (!absolutePath.is_absolute()) {
    LOG(WARNING) << "[PrydenApi] Could not load scene " << absolutePath.string() << ": the path is not absolute";
    return false;
  }
  return loadSceneAt(absolutePath, format, sceneId);
}

// Shared end of both load paths, which have checked the path by their own rules; it does no path
// check itself. The format must match a registered key exactly, including case.
bool PrydenApi::loadSceneAt(const std::filesystem::path& absolutePath, const std::string& format,
                            const Uuid& sceneId) {
  const auto loader = m_loaders.find(format);
  if (loader == m_loaders.end()) {
    LOG(WARNING) << "[PrydenApi] No scene loader registered for format " << format;
    return false;
  }
  const std::string absoluteText = absolutePath.string();
  const auto description = loader->second->load(absoluteText, sceneId);
  // A failed load and a missing repository end alike, with a warning and nothing added.
  if (!description || m_repository == nullptr) {
    LOG(WARNING) << "[PrydenApi] Could not load scene " << absoluteText << " with format " << format;
    return false;
  }
  m_repository->addScene(*description);
  return true;
}

bool PrydenApi::registerSceneLoader(const std::string& format, std::unique_ptr<ISceneLoader> loader) {
  // A null loader is refused here too, so every entry in the map can be called without a check.
  if (!loader || m_loaders.count(format) != 0) {
    LOG(WARNING) << "[PrydenApi] Scene loader registration failed. There is already a scene loader defined for format "
                 << format;
    return false;
  }
  m_loaders.emplace(format, std::move(loader));
  return true;
}

void PrydenApi::clearTicketRequests() {
  if (m_broker != nullptr) {
    m_broker->clearTicketRequests();
  }
}

void PrydenApi::removeSceneRequests(const SceneRepository& scene) {
  if (m_broker != nullptr) {
    m_broker->removeSceneRequests(scene.getDescription().getSceneId());
  }
}

std::shared_ptr<RenderComposition> PrydenApi::getRenderComposition(std::uint64_t ticket, const RenderTargetId& target) {
  return m_broker != nullptr ? m_broker->getRenderComposition(ticket, target) : nullptr;
}

std::int32_t PrydenApi::getCompositionStatus(std::uint64_t ticket, const RenderTargetId& target) const {
  return m_broker != nullptr ? m_broker->getCompositionStatus(ticket, {target}) : RenderRequestBroker::statusNone;
}

std::uint8_t PrydenApi::getRenderStatus() const { return m_renderApi != nullptr ? m_renderApi->getRenderStatus() : 1; }

void PrydenApi::getProcessingProgress(std::int32_t& current, std::int32_t& total) const {
  if (m_renderApi == nullptr) {
    // 1 of 1 reads as finished work and keeps the total above zero for callers that divide by it.
    current = 1;
    total = 1;
    return;
  }
  m_renderApi->getProcessingProgress(current, total);
}

Uuid PrydenApi::getLiveId() const { return m_renderApi != nullptr ? m_renderApi->getLiveId() : quillo::data::nilUuid(); }

web::json::value PrydenApi::getSystemInformation() const {
  return m_renderApi != nullptr ? m_renderApi->getSystemInformation() : web::json::value::null();
}

std::string PrydenApi::getApplicationInfo() const {
  if (m_renderApi == nullptr) {
    return {};
  }
  const VersionInformation version = m_renderApi->getVersionInformation();
  return version.application + ": " + version.toString();
}

bool PrydenApi::closeRenderer() {
  if (m_renderApi == nullptr) {
    return false;
  }
  m_renderApi->closeRenderer();
  return true;
}

// Call it once per facade: a second call finds "json" taken, logs the warning and leaves the first
// loader in place.
void registerBuiltInSceneLoaders(PrydenApi& api) { api.registerSceneLoader("json", std::make_unique<JsonSceneLoader>()); }

}  // namespace pryden::shared
