/*
 * Feeds queued scene descriptions into live scenes and decides which scene is active. update takes
 * at most one description per call from the main queue, builds or updates the scene it names, and
 * switches to it when output, live mode or activation asks for that. While the active scene still
 * owes a requested render, isHeldBack keeps further updates in the queue until the request
 * finishes, disappears or times out. The preview queue is handled separately and without that
 * gate. Scenes live in a map by id, and the active and secondary pointers share ownership.
 */
#include "renderer/scene/SceneApi.h"

#include <string>

#include "base/cg/Camera.h"
#include "base/data/qRuntimeLogger.h"
#include "logging/Log.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/RenderBufferPool.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneUpdateDescription.h"
#include "scenemodel/SceneUpdateQueue.h"

namespace pryden {

using quillo::data::Uuid;
using shared::SceneUpdateDescription;

namespace {

std::int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool isRemoval(const SceneUpdateDescription& update) {
  return update.getUpdateKind() == SceneUpdateDescription::UpdateKind::SceneRemoved;
}

}  // namespace

// The queues and the broker are not owned and must outlive their use here. An empty clock falls
// back to the steady clock; a custom one has to count in the same unit as m_outputTimeout, because
// the two are compared directly.
SceneApi::SceneApi(shared::SceneUpdateQueue* mainQueue, shared::SceneUpdateQueue* previewQueue, LiveIdSource liveId,
                   shared::RenderRequestBroker* broker, Clock clock)
    : m_mainQueue(mainQueue),
      m_liveId(std::move(liveId)),
      m_previewQueue(previewQueue),
      m_broker(broker),
      m_clock(clock ? std::move(clock) : Clock(steadyNanoseconds)) {
  m_scenes.max_load_factor(1.0f);
  // With a load factor of 1, eight buckets hold at least eight scenes before the map has to
  // rehash.
  m_scenes.rehash(8);
}

SceneApi::~SceneApi() {
  m_mainQueue = nullptr;
  m_previewQueue = nullptr;
  m_broker = nullptr;
  m_secondaryScene.reset();
  m_activeScene.reset();
  m_scenes.clear();
}

Uuid SceneApi::activeSceneId() const { return m_activeScene ? m_activeScene->getId() : quillo::data::nilUuid(); }

bool SceneApi::hasMainUpdates() const { return m_mainQueue != nullptr && !m_mainQueue->empty(); }

bool SceneApi::hasPreviewUpdates() const { return m_previewQueue != nullptr && !m_previewQueue->empty(); }

bool SceneApi::hasLiveId() const { return m_liveId && !m_liveId().is_nil(); }

std::shared_ptr<PrydenScene> SceneApi::findScene(const Uuid& sceneId) const {
  const auto found = m_scenes.find(sceneId);
  return found != m_scenes.end() ? found->second : nullptr;
}

// Looks at the next update without taking it from the queue. A held ticket of 0 means that no
// timer is running.
bool SceneApi::isHeldBack(const SceneUpdateDescription& next) {
  if (!m_activeScene || !m_activeScene->hasActiveOutputRequest()) {
    m_heldTicket = 0;
    return false;
  }
  // Removals pass: a scene that is gone must not wait behind a render of another one.
  if (isRemoval(next)) {
    return false;
  }
  const std::uint64_t ticket = m_activeScene->getOutputDescription()->ticket;
  if (m_broker != nullptr && !m_broker->hasRequest(ticket)) {
    // The request was dropped (its scene removed, or unfinished requests cleared): nobody waits
    // for its result any more.
    LOG(INFO) << "[SceneApi] Render request " << ticket << " is no longer registered; taking updates again";
    m_activeScene->releaseOutputDescription();
    m_heldTicket = 0;
    return false;
  }
  const std::int64_t now = m_clock();
  // The timer starts when an update is first blocked by this ticket, not when the render was
  // requested. Later calls with the same ticket keep the start time, so repeated polling does not
  // extend the wait.
  if (m_heldTicket != ticket) {
    m_heldTicket = ticket;
    m_heldSince = now;
  }
  if (now - m_heldSince < m_outputTimeout.count()) {
    return true;
  }
  LOG(WARNING) << "[SceneApi] Render request " << ticket << " of scene " << m_activeScene->getSceneName()
               << " did not finish in time; taking updates again";
  if (m_broker != nullptr) {
    // The request is failed so that whoever waits for it gets an answer, and the description is
    // then released so the next call is not blocked by the same ticket.
    m_broker->failRequest(ticket, "not rendered in time");
  }
  m_activeScene->releaseOutputDescription();
  m_heldTicket = 0;
  return false;
}

std::shared_ptr<PrydenScene> SceneApi::createScene(const SceneUpdateDescription& update) {
  return std::make_shared<PrydenScene>(update.getScene(), update.getFrameClock(), update.getOutput());
}

// Fails the render request of a description that cannot become a scene, so its requester is not
// left waiting. Ticket 0 or an empty target list means there is nothing to fail.
void SceneApi::dropDescription(const SceneUpdateDescription& update) {
  const auto& output = update.getOutput();
  if (m_broker != nullptr && output && output->ticket != 0 && !output->targets.empty()) {
    m_broker->failRequest(output->ticket, "its scene " + quillo::data::uuidToString(update.getSceneId()) +
                                              " has no render settings and was never built");
  }
}

// Returns true when a description was applied or a removal handled. False does not prove that the
// queue is untouched, since a description without render settings is taken out and dropped.
bool SceneApi::update(quillo::cg::Camera& camera, double /*frameSeconds*/, bool& sceneSwitched) {
  sceneSwitched = false;
  if (m_mainQueue == nullptr) {
    return false;
  }
  // Peeking first keeps a held-back description in the queue, to be tried again on the next call.
  const auto next = m_mainQueue->peek();
  if (!next || isHeldBack(*next)) {
    return false;
  }
  const std::shared_ptr<const SceneUpdateDescription> update = m_mainQueue->pop();
  if (!update) {
    return false;
  }
  const Uuid& sceneId = update->getSceneId();
  if (isRemoval(*update)) {
    removeScene(sceneId);
    return true;
  }

  const auto& output = update->getOutput();
  const bool outputRequested = output != nullptr;
  const bool liveRequested = hasLiveId() && m_liveId() == sceneId;
  const bool activationRequested = outputRequested && output->activation;
  // True when a new description arrives for the active scene after it was marked as removed. The
  // scene is then built anew instead of updating the one on its way out.
  const bool activeReplaced = (outputRequested || liveRequested || activationRequested) && sceneId == activeSceneId() &&
                              m_activeScene->isRemoved();
  LOG(DEBUG) << "-- Scene: [ " << update->getSceneSettingsName() << " : " << sceneId << " ]";

  std::shared_ptr<PrydenScene> scene;
  const auto found = m_scenes.find(sceneId);
  if (found == m_scenes.end() || activeReplaced) {
    // An unknown scene can only be built from a description with render settings; a partial update
    // is not enough.
    if (!update->getScene().getRenderSettings()) {
      dropDescription(*update);
      return false;
    }
    LOG(DEBUG) << "-- Received new scene description: Parsing scene --";
    scene = createScene(*update);
    m_scenes[scene->getId()] = scene;
    if (activeReplaced) {
      // switchScene refuses a scene whose id is already active. Clearing the old pointer lets the
      // replacement with the same id through.
      m_activeScene.reset();
    }
  } else {
    scene = found->second;
    LOG(DEBUG) << "-- Received partial scene description: Parsing scene --";
    if (!scene) {
      LOG(WARNING) << "Error: tried to update scene with id: " << sceneId << " but was \"nullptr\" in scene-map";
      return false;
    }
    scene->applyUpdate(update);
  }

  if (outputRequested || liveRequested || activationRequested || activeReplaced) {
    std::string reason;
    const auto append = [&reason](bool isSet, const char* text) {
      if (isSet) {
        reason += reason.empty() ? text : std::string(" & ") + text;
      }
    };
    append(outputRequested, "Render Result Requested");
    append(liveRequested, "Live Mode Requested");
    append(activationRequested, "Scene Activation Requested");
    append(activeReplaced, "Active Scene Replaced");
    if (outputRequested) {
      LOG(DEBUG) << "Setting outputDescription for " << scene->getSceneName() << " : " << output->ticket;
    }
    {
      const auto trace = shared::qRuntimeLogger::getInstance().beginTrace("switchScene");
      sceneSwitched = switchScene(scene);
    }
    if (sceneSwitched) {
      LOG(INFO) << reason;
    }
    const shared::RenderSettings* renderSettings = scene->getRenderSettings();
    // The first frame of a sequence, relative frame 0, has no predecessor, so the previous camera
    // state is reset.
    const bool resetPrevious =
        renderSettings != nullptr && renderSettings->frameSequenceEnabled && renderSettings->relativeFrame == 0;
    // Done for each request, even if the scene was already active and no switch took place. The
    // shadow cameras follow because they are given the updated camera.
    scene->updateCamera(camera, resetPrevious);
    scene->updateShadowCameras(camera);
  }
  return true;
}

// Returns whether output was requested, not whether a scene was built. When none could be built,
// the secondary scene becomes null.
bool SceneApi::updateSecondaryScene(quillo::cg::Camera& /*camera*/, double /*frameSeconds*/) {
  if (m_previewQueue == nullptr) {
    return false;
  }
  const std::shared_ptr<const SceneUpdateDescription> update = m_previewQueue->pop();
  if (!update) {
    return false;
  }
  std::shared_ptr<PrydenScene> scene;
  const auto found = m_scenes.find(update->getSceneId());
  if (found == m_scenes.end()) {
    if (update->getScene().getRenderSettings()) {
      scene = createScene(*update);
      m_scenes[update->getSceneId()] = scene;
    } else {
      dropDescription(*update);
    }
  } else if (found->second) {
    scene = found->second;
    scene->applyUpdate(update);
  }
  m_secondaryScene = scene;
  return update->getOutput() != nullptr;
}

bool SceneApi::switchScene(const std::shared_ptr<PrydenScene>& scene) {
  if (!scene || scene->getId() == activeSceneId()) {
    return false;
  }
  LOG(INFO) << "Switching to scene: " << scene->getSceneName();
  // This extra reference keeps the old scene alive past the assignment below, so its id and name
  // can still be read during cleanup.
  std::shared_ptr<PrydenScene> removed;
  if (m_activeScene && m_activeScene->isRemoved()) {
    removed = m_activeScene;
  }
  m_activeScene = scene;
  // Erased by UUID whatever its name: an unnamed removed scene would otherwise keep its textures,
  // buffers and shadow maps for as long as the program runs.
  if (removed) {
    LOG(DEBUG) << "-- Removing scene: " << removed->getSceneName() << " " << removed->getId();
    const auto found = m_scenes.find(removed->getId());
    // The id may already map to a newer scene, so the entry is erased only if it still holds the
    // removed one.
    if (found != m_scenes.end() && found->second == removed) {
      m_scenes.erase(found);
    }
    if (m_secondaryScene == removed) {
      m_secondaryScene.reset();
    }
  }
  if (auto* pool = RenderBufferPool::instance()) {
    pool->releaseOwner(nullptr);
  }
  return true;
}

// The active scene is only marked, because it may still be rendering. switchScene erases it once
// another scene takes over.
void SceneApi::removeScene(const Uuid& sceneId) {
  if (m_activeScene && sceneId == m_activeScene->getId()) {
    LOG(DEBUG) << "-- Marking scene as Removed: " << sceneId;
    m_activeScene->markRemoved();
    return;
  }
  LOG(DEBUG) << "-- Removing scene: " << sceneId;
  m_scenes.erase(sceneId);
  // A removed preview scene's GPU resources go with it.
  if (m_secondaryScene && m_secondaryScene->getId() == sceneId) {
    m_secondaryScene.reset();
  }
}

void SceneApi::resetCamera(quillo::cg::Camera& camera) {
  if (m_activeScene) {
    m_activeScene->updateCamera(camera, false);
  }
}

}  // namespace pryden
