#include "scenemodel/SceneUpdateQueue.h"

#include <thread>

#include <gtest/gtest.h>

#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/SceneUpdateDescription.h"

namespace pryden::shared {
namespace {

const quillo::data::Uuid kScene = quillo::data::uuidFromString("9c9c9c9c-0000-4000-8000-000000000009");

std::shared_ptr<SceneUpdateDescription> makeUpdate(SceneRepository& repository) {
  return std::make_shared<SceneUpdateDescription>(repository, nullptr);
}

TEST(SceneUpdateQueueTest, FirstInFirstOut) {
  SceneRepository repository(kScene);
  SceneUpdateQueue queue;
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.pop(), nullptr);
  auto a = makeUpdate(repository);
  auto b = makeUpdate(repository);
  auto c = makeUpdate(repository);
  queue.push(a);
  queue.push(nullptr);
  queue.push(b);
  queue.push(c);
  EXPECT_EQ(queue.size(), 3u) << "an empty pointer is not queued";
  EXPECT_EQ(queue.peek(), a);
  EXPECT_EQ(queue.size(), 3u) << "peeking takes nothing";
  EXPECT_EQ(queue.pop(), a);
  EXPECT_EQ(queue.pop(), b);
  EXPECT_EQ(queue.pop(), c);
  EXPECT_EQ(queue.pop(), nullptr);
  EXPECT_TRUE(queue.empty());
}

TEST(SceneUpdateQueueTest, MaterialPreviewsHaveTheirOwnQueue) {
  const struct {
    SceneRenderTarget target;
    bool preview;
  } cases[] = {
      {SceneRenderTarget::Undefined, false},      {SceneRenderTarget::MaterialPreview, true},
      {SceneRenderTarget::EditorViewport, false}, {SceneRenderTarget::LiveMode, false},
      {SceneRenderTarget::RenderOutput, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(sceneRenderTargetName(static_cast<std::int32_t>(c.target)));
    SceneRepository repository(kScene);
    SceneSettings settings = repository.getDescription().getSceneSettings();
    settings.renderTarget = static_cast<std::int32_t>(c.target);
    repository.setSceneSettings(settings);
    SceneUpdateQueue mainQueue;
    SceneUpdateQueue previewQueue;
    auto update = makeUpdate(repository);
    SceneUpdateQueue::select(*update, mainQueue, previewQueue).push(update);
    EXPECT_EQ(previewQueue.size(), c.preview ? 1u : 0u);
    EXPECT_EQ(mainQueue.size(), c.preview ? 0u : 1u);
  }
}

// A REST thread changes a scene and hands updates over while the render thread takes them and reads
// everything they refer to, as it does once per frame. Last the scene is removed and released while
// updates are still queued. Run under ThreadSanitizer by tools/tsan.sh.
TEST(SceneUpdateQueueTest, ConcurrentUpsertsAndPops) {
  constexpr int frames = 300;
  SceneUpdateQueue queue;
  ApplicationRepository scenes;
  std::shared_ptr<SceneRepository> scene = scenes.getOrCreateScene(kScene);

  std::thread producer([&] {
    for (int frame = 1; frame <= frames; ++frame) {
      auto settings = std::make_shared<RenderSettings>(1);
      settings->motionBlurEnabled = true;
      settings->frameSequenceEnabled = frame % 50 != 0;
      settings->absoluteFrame = frame;
      ASSERT_TRUE(scene->upsertRenderSettings(settings));

      auto light = std::make_shared<Light>(2);
      light->type = Light::typePoint;
      light->source.intensity = static_cast<float>(frame);
      ASSERT_TRUE(scene->upsertLight(light));
      if (frame % 7 == 0) {
        ASSERT_TRUE(scene->deleteLight(2));
      }

      auto instance = std::make_shared<InstanceSettings>(3);
      instance->modelId = 30;
      glm::mat4 transform(1.0f);
      transform[3][0] = static_cast<float>(frame);
      instance->setCurrentTransform(transform);
      ASSERT_TRUE(scene->upsertInstance(instance));

      const std::vector<glm::vec3> vertices{{0, 0, 0}, {1, 0, 0}, {0, static_cast<float>(frame), 0}};
      ASSERT_TRUE(scene->upsertVertices(30, 4, vertices));

      queue.push(std::make_shared<SceneUpdateDescription>(*scene, RenderOutputDescription::create(*scene)));
    }
    scene->markSceneRemoved();
    queue.push(std::make_shared<SceneUpdateDescription>(*scene, nullptr));
    ASSERT_TRUE(scenes.removeScene(kScene));
    scene.reset();
  });

  int popped = 0;
  std::int32_t lastFrame = 0;
  bool removed = false;
  while (!removed) {
    auto update = queue.pop();
    if (!update) {
      std::this_thread::yield();
      continue;
    }
    const auto& clock = *update->getFrameClock();
    const std::int64_t now = clock.currentFrame;
    EXPECT_GE(now, 1);
    EXPECT_LE(clock.motionMode, 2);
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
    (void)instance->transform->valueAtFrame(now);
    auto mesh = description.findMesh(4);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->geometry.getVertexCount(), 3u);
    EXPECT_EQ((*mesh->geometry.getVertices())[2].y, static_cast<float>(frame));
    EXPECT_NE(update->getOutput()->ticket, 0u);
  }
  producer.join();
  EXPECT_EQ(popped, frames);
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace pryden::shared
