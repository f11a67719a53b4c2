#include "plugin/finalrender/RenderAbortThreads.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "plugin/finalrender/RenderAbortExecutorThread.h"

namespace pryden::RenderAbortThreads {

namespace {

struct Held {
  std::mutex mutex;
  std::vector<std::unique_ptr<RenderAbortExecutorThread>> threads;
};

Held& held() {
  static Held instance;
  return instance;
}

// Takes the finished threads out of the list, to be freed outside its lock (a thread's destructor
// joins it).
std::vector<std::unique_ptr<RenderAbortExecutorThread>> takeFinishedLocked(Held& list) {
  std::vector<std::unique_ptr<RenderAbortExecutorThread>> finished;
  const auto running = std::stable_partition(list.threads.begin(), list.threads.end(),
                                             [](const auto& thread) { return thread->IsRunning(); });
  std::move(running, list.threads.end(), std::back_inserter(finished));
  list.threads.erase(running, list.threads.end());
  return finished;
}

}  // namespace

void keep(std::unique_ptr<RenderAbortExecutorThread> thread) {
  Held& list = held();
  std::vector<std::unique_ptr<RenderAbortExecutorThread>> finished;
  {
    std::lock_guard lock(list.mutex);
    finished = takeFinishedLocked(list);
    if (thread) {
      list.threads.push_back(std::move(thread));
    }
  }
}

void freeFinished() {
  keep(nullptr);
}

void endAll() {
  Held& list = held();
  std::vector<std::unique_ptr<RenderAbortExecutorThread>> all;
  {
    std::lock_guard lock(list.mutex);
    all.swap(list.threads);
  }
  for (const auto& thread : all) {
    thread->End(true);
  }
}

std::size_t heldCount() {
  Held& list = held();
  std::lock_guard lock(list.mutex);
  return list.threads.size();
}

}  // namespace pryden::RenderAbortThreads
