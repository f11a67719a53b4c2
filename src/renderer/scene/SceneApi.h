#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "base/data/Uuid.h"

namespace quillo::cg {
class Camera;
}
namespace pryden::shared {
class RenderRequestBroker;
class SceneUpdateDescription;
class SceneUpdateQueue;
}  // namespace pryden::shared

namespace pryden {

class PrydenScene;

// The render-side end of the scene hand-over: takes at most one description per update cycle from
// the main queue and one from the preview queue, creates, updates, activates and removes render
// scenes, and keeps the active scene (the one the engine renders) and the secondary scene (the last
// one a preview update touched). Engine thread only; takes no lock of its own. The queues and the
// broker belong to the engine's owner and must outlive this object.
class SceneApi {
public:
  // The live scene's UUID, nil when there is none.
  using LiveIdSource = std::function<quillo::data::Uuid()>;
  // Steady clock in nanoseconds.
  using Clock = std::function<std::int64_t()>;

  // A render request the active scene serves holds the main queue back for at most this long.
  static constexpr std::chrono::seconds defaultOutputTimeout{60};

  // Any of them may be null/empty; the broker is told about requests that will never be served.
  SceneApi(shared::SceneUpdateQueue* mainQueue, shared::SceneUpdateQueue* previewQueue, LiveIdSource liveId,
           shared::RenderRequestBroker* broker = nullptr, Clock clock = {});
  ~SceneApi();
  SceneApi(const SceneApi&) = delete;
  SceneApi& operator=(const SceneApi&) = delete;

  // Takes at most one main update and applies it; true when one was applied. While the active scene
  // serves a render request, updates wait in the queue, except removals, which pass; a request that
  // the broker dropped, or that outlives the time-out, is given up (the latter marked failed).
  bool update(quillo::cg::Camera& camera, double frameSeconds, bool& sceneSwitched);
  // Takes at most one preview update; true when it carries a render output description. Never
  // touches the active scene.
  bool updateSecondaryScene(quillo::cg::Camera& camera, double frameSeconds);
  bool switchScene(const std::shared_ptr<PrydenScene>& scene);
  // An active scene is only marked removed (it keeps being rendered until another one is switched
  // to); any other is erased at once.
  void removeScene(const quillo::data::Uuid& sceneId);
  void resetCamera(quillo::cg::Camera& camera);

  quillo::data::Uuid activeSceneId() const;
  bool hasMainUpdates() const;
  bool hasPreviewUpdates() const;
  bool hasLiveId() const;
  const std::shared_ptr<PrydenScene>& getActiveScene() const { return m_activeScene; }
  const std::shared_ptr<PrydenScene>& getSecondaryScene() const { return m_secondaryScene; }
  // Null when unknown.
  std::shared_ptr<PrydenScene> findScene(const quillo::data::Uuid& sceneId) const;
  std::size_t getSceneCount() const { return m_scenes.size(); }
  void setOutputTimeout(std::chrono::nanoseconds timeout) { m_outputTimeout = timeout; }

private:
  // True when main updates must wait for the active scene's render request.
  bool isHeldBack(const shared::SceneUpdateDescription& next);
  std::shared_ptr<PrydenScene> createScene(const shared::SceneUpdateDescription& update);
  // A description that builds no scene: its render request, when it has one, will never be served.
  void dropDescription(const shared::SceneUpdateDescription& update);

  shared::SceneUpdateQueue* m_mainQueue;
  LiveIdSource m_liveId;
  shared::SceneUpdateQueue* m_previewQueue;
  shared::RenderRequestBroker* m_broker;
  Clock m_clock;
  std::unordered_map<quillo::data::Uuid, std::shared_ptr<PrydenScene>, quillo::data::UuidHash> m_scenes;
  std::shared_ptr<PrydenScene> m_activeScene;
  std::shared_ptr<PrydenScene> m_secondaryScene;
  std::chrono::nanoseconds m_outputTimeout = defaultOutputTimeout;
  // The ticket the main queue waits for, and since when (clock nanoseconds).
  std::uint64_t m_heldTicket = 0;
  std::int64_t m_heldSince = 0;
};

}  // namespace pryden
