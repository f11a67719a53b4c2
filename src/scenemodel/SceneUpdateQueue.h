#pragma once

#include <deque>
#include <memory>
#include <mutex>

namespace pryden::shared {

class SceneUpdateDescription;

// The hand-over of scene updates from the threads that build them to the render thread: first in,
// first out, every operation under one mutex. A description is not changed after it is pushed.
class SceneUpdateQueue {
public:
  // An empty pointer is ignored: it would read as an empty queue on the other side.
  void push(std::shared_ptr<SceneUpdateDescription> update);
  // The oldest update, or an empty pointer when none is queued.
  std::shared_ptr<SceneUpdateDescription> pop();
  // The oldest update without taking it, or an empty pointer. Only the one consumer may rely on pop
  // then returning the same update.
  std::shared_ptr<SceneUpdateDescription> peek() const;
  bool empty() const;
  // The queue an update belongs on: material-preview scenes have their own, so that previews never
  // wait behind the main scene's updates.
  static SceneUpdateQueue& select(const SceneUpdateDescription& update, SceneUpdateQueue& mainQueue,
                                  SceneUpdateQueue& previewQueue);
  std::size_t size() const;

private:
  mutable std::mutex m_mutex;
  std::deque<std::shared_ptr<SceneUpdateDescription>> m_updates;
};

}  // namespace pryden::shared
