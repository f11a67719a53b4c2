#include "engine/PrydenApi.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/RenderApiImpl.h"
#include "settings/SettingsRegistry.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneSettings.h"
#include "scenemodel/SceneUpdateDescription.h"
#include "scenemodel/SceneUpdateQueue.h"

namespace pryden::shared {
namespace {

// The render thread takes each queued update as it appears and serves its request: the request
// must already be known to the broker, and a finished request is then answered at once.
TEST(PrydenApiConcurrentTest, TicketIsRegisteredBeforeTheUpdateCanBeTaken) {
  SettingsRegistry registry;
  registry.registerSettings<SettingsKey::RenderMode>(3);
  RenderApiImpl renderApi(registry);
  SceneUpdateQueue mainQueue;
  SceneUpdateQueue previewQueue;
  RenderRequestBroker broker;
  ApplicationRepository repository;
  PrydenApi api(&mainQueue, &previewQueue, &broker, &repository, &renderApi);

  constexpr int sceneCount = 200;
  std::vector<quillo::data::Uuid> scenes;
  for (int i = 0; i < sceneCount; ++i) {
    scenes.push_back(quillo::data::randomUuid());
    auto scene = repository.getOrCreateScene(scenes.back());
    SceneSettings settings(scenes.back());
    settings.renderTarget = static_cast<std::int32_t>(SceneRenderTarget::EditorViewport);
    scene->setSceneSettings(settings);
  }

  std::atomic<bool> done{false};
  std::atomic<int> unknown{0};
  std::atomic<int> served{0};
  std::thread renderThread([&] {
    while (!done.load() || !mainQueue.empty()) {
      const auto update = mainQueue.pop();
      if (!update) {
        std::this_thread::yield();
        continue;
      }
      const auto output = update->getOutput();
      if (output && !output->activation && output->ticket != 0) {
        if (!broker.hasRequest(output->ticket)) {
          ++unknown;
        }
        broker.finishedRequest(output->ticket);
        ++served;
      }
    }
  });

  // The repository is used by this thread only, as the REST side serialises scene requests. At
  // most five requests are outstanding, so that pruning (which keeps the five most recent) never
  // drops one before it is served.
  int issued = 0;
  for (const auto& scene : scenes) {
    while (issued - served.load() >= 5) {
      std::this_thread::yield();
    }
    ++issued;
    const std::uint64_t ticket = api.render(scene, 1, false);
    EXPECT_NE(ticket, 0u);
    // Pruning keeps the most recent ones: this ticket is known whatever the render thread did.
    EXPECT_NE(broker.getCompositionStatus(ticket, {}), RenderRequestBroker::statusNone);
  }
  done = true;
  renderThread.join();
  EXPECT_EQ(unknown.load(), 0);
  EXPECT_EQ(served.load(), sceneCount);
}

}  // namespace
}  // namespace pryden::shared
