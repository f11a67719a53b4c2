/*
 * Runs queued jobs on a fixed set of at least one thread, taking them in the order posted. The
 * mutex guards the queue and the stopping flag, and post() and stop() wake the threads.
 */
#include "rest/detail/DispatchPool.h"

#include <algorithm>

namespace pryden::shared::detail {

DispatchPool::DispatchPool(std::size_t threads) {
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
    m_threads.emplace_back([this] { run(); });
  }
}

DispatchPool::~DispatchPool() { stop(); }

bool DispatchPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
      return false;
    }
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
  return true;
}

void DispatchPool::stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (auto& thread : m_threads) {
    if (thread.joinable()) {
      thread.join();
    }
  }
}

void DispatchPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
      // An empty queue here means the pool is stopping; while jobs remain, threads keep taking
      // them, so stop() drains the queue.
      if (m_jobs.empty()) {
        return;
      }
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    // Run without the lock, so other threads can post and take jobs meanwhile.
    job();
  }
}

}  // namespace pryden::shared::detail
