#include "scenemodel/SceneUpdateQueue.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/SceneUpdateDescription.h"

namespace pryden::shared {
namespace {

const quillo::data::Uuid kScene = quillo::data::uuidFromString("9c9c9c9c-0000-4000-8000-000000000009");

// A REST thread changes a scene and hands updates over while the render thread takes them and reads
// everything they refer to, as it does once per frame. Last the scene is removed and released while
// updates are still queued. The producer only records what failed; everything is checked here, and
// the render loop gives up after a deadline, so a failure fails the test instead of hanging it.
TEST(SceneUpdateQueueConcurrencyTest, UpsertsAndPopsFromTwoThreads) {
  constexpr int frames = 300;
  constexpr auto deadline = std::chrono::seconds(120);
  SceneUpdateQueue queue;
  ApplicationRepository scenes;
  std::shared_ptr<SceneRepository> scene = scenes.getOrCreateScene(kScene);

  std::string producerFailure;
  std::atomic<bool> producerDone{false};
  // Joined on every way out of the test, a failed ASSERT below included.
  std::jthread producer([&] {
    const auto fail = [&](int frame, const char* step) {
      producerFailure = std::string(step) + " failed at frame " + std::to_string(frame);
    };
    for (int frame = 1; frame <= frames && producerFailure.empty(); ++frame) {
      auto settings = std::make_shared<RenderSettings>(1);
      settings->motionBlurEnabled = true;
      settings->frameSequenceEnabled = frame % 50 != 0;
      settings->absoluteFrame = frame;
      if (!scene->upsertRenderSettings(settings)) {
        fail(frame, "upsertRenderSettings");
        break;
      }

      auto light = std::make_shared<Light>(2);
      light->type = Light::typePoint;
      light->source.intensity = static_cast<float>(frame);
      if (!scene->upsertLight(light) || (frame % 7 == 0 && !scene->deleteLight(2))) {
        fail(frame, "upsertLight or deleteLight");
        break;
      }

      auto instance = std::make_shared<InstanceSettings>(3);
      instance->modelId = 30;
      glm::mat4 transform(1.0f);
      transform[3][0] = static_cast<float>(frame);
      instance->setCurrentTransform(transform);
      if (!scene->upsertInstance(instance)) {
        fail(frame, "upsertInstance");
        break;
      }

      const std::vector<glm::vec3> vertices{{0, 0, 0}, {1, 0, 0}, {0, static_cast<float>(frame), 0}};
      if (!scene->upsertVertices(30, 4, vertices)) {
        fail(frame, "upsertVertices");
        break;
      }

      queue.push(std::make_shared<SceneUpdateDescription>(*scene, RenderOutputDescription::create(*scene)));
    }
    if (producerFailure.empty()) {
      scene->markSceneRemoved();
      queue.push(std::make_shared<SceneUpdateDescription>(*scene, nullptr));
      if (!scenes.removeScene(kScene)) {
        fail(frames, "removeScene");
      }
      scene.reset();
    }
    producerDone = true;
  });

  int popped = 0;
  std::int32_t lastFrame = 0;
  bool removed = false;
  bool timedOut = false;
  const auto start = std::chrono::steady_clock::now();
  while (!removed) {
    auto update = queue.pop();
    if (!update) {
      if (producerDone.load() && queue.empty()) {
        break;
      }
      if (std::chrono::steady_clock::now() - start > deadline) {
        timedOut = true;
        break;
      }
      std::this_thread::yield();
      continue;
    }
    // The producer advances the clock one frame at a time, always with motion blur: a snapshot
    // holds one write's mode and frames together.
    const auto clock = update->getFrameClock()->snapshot();
    EXPECT_GE(clock.currentFrame, 1);
    EXPECT_EQ(clock.previousFrame, clock.currentFrame - 1);
    EXPECT_EQ(clock.motionMode, clock.currentFrame % 50 != 0 ? 2 : 1) << "frame " << clock.currentFrame;
    if (update->getUpdateKind() == SceneUpdateDescription::UpdateKind::SceneRemoved) {
      removed = true;
      break;
    }
    ++popped;
    const SceneDescription& description = update->getScene();
    const std::int32_t frame = description.getRenderSettings()->absoluteFrame;
    EXPECT_EQ(frame, lastFrame + 1) << "updates arrive in the order they were pushed";
    lastFrame = frame;
    if (auto light = description.findLight(2)) {
      EXPECT_EQ(light->source.intensity, static_cast<float>(frame));
      EXPECT_EQ(light->hash, light->computeHash());
    } else {
      EXPECT_EQ(frame % 7, 0);
    }
    auto instance = description.findInstance(3);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->currentTransform()[3][0], static_cast<float>(frame)) << "a snapshot of its frame";
    // Over a frame sequence the stream follows the clock; without one the instance keeps its own.
    EXPECT_EQ(instance->transform->hasPrevious(), frame % 50 != 0);
    (void)instance->transform->valueAtFrame(clock.currentFrame);
    auto mesh = description.findMesh(4);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->geometry.getVertexCount(), 3u);
    EXPECT_EQ((*mesh->geometry.getVertices())[2].y, static_cast<float>(frame));
    EXPECT_NE(update->getOutput()->ticket, 0u);
  }
  producer.join();
  EXPECT_EQ(producerFailure, "");
  EXPECT_FALSE(timedOut) << "no scene removal within " << deadline.count() << " s";
  EXPECT_TRUE(removed);
  EXPECT_EQ(popped, frames);
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace pryden::shared
