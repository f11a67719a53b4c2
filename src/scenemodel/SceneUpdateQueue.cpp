/*
 * Passes shared updates between threads through a deque whose every access holds the mutex, while
 * select takes no lock because it reads only the update's settings.
 */
#include "scenemodel/SceneUpdateQueue.h"

#include "scenemodel/SceneUpdateDescription.h"

namespace pryden::shared {

void SceneUpdateQueue::push(std::shared_ptr<SceneUpdateDescription> update) {
  if (!update) {
    return;
  }
  std::lock_guard lock(m_mutex);
  m_updates.push_back(std::move(update));
}

std::shared_ptr<SceneUpdateDescription> SceneUpdateQueue::pop() {
  std::lock_guard lock(m_mutex);
  // Testing and taking under one lock spares the consumer a separate empty() call, whose answer
  // another thread could outdate.
  if (m_updates.empty()) {
    return nullptr;
  }
  auto front = std::move(m_updates.front());
  m_updates.pop_front();
  return front;
}

std::shared_ptr<SceneUpdateDescription> SceneUpdateQueue::peek() const {
  std::lock_guard lock(m_mutex);
  // Returns a shared copy, so the update stays alive for the caller even after it is popped.
  return m_updates.empty() ? nullptr : m_updates.front();
}

bool SceneUpdateQueue::empty() const {
  std::lock_guard lock(m_mutex);
  return m_updates.empty();
}

SceneUpdateQueue& SceneUpdateQueue::select(const SceneUpdateDescription& update, SceneUpdateQueue& mainQueue,
                                           SceneUpdateQueue& previewQueue) {
  return update.getSceneSettings().isMaterialPreview() ? previewQueue : mainQueue;
}

std::size_t SceneUpdateQueue::size() const {
  std::lock_guard lock(m_mutex);
  return m_updates.size();
}

}  // namespace pryden::shared
