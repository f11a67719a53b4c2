/*
 * Checks the queue that hands scene updates to their consumer: order, behaviour when empty, and
 * the choice between the main and the preview queue. The tests run on one thread and build updates
 * from a repository without changes, since the queue deals only in pointers.
 */
#include "scenemodel/SceneUpdateQueue.h"

#include <gtest/gtest.h>

#include "scenemodel/SceneRepository.h"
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
  // Popping an empty queue returns null at once and does not wait for a push.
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
    // The target must be set before makeUpdate, because select decides by the update's own copy of
    // the scene.
    settings.renderTarget = static_cast<std::int32_t>(c.target);
    repository.setSceneSettings(settings);
    SceneUpdateQueue mainQueue;
    SceneUpdateQueue previewQueue;
    auto update = makeUpdate(repository);
    SceneUpdateQueue::select(*update, mainQueue, previewQueue).push(update);
    // Both sizes are checked, so an update that lands in the wrong queue or in both fails the
    // case.
    EXPECT_EQ(previewQueue.size(), c.preview ? 1u : 0u);
    EXPECT_EQ(mainQueue.size(), c.preview ? 0u : 1u);
  }
}

}  // namespace
}  // namespace pryden::shared
