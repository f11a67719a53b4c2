/*
 * Runs posted jobs in order on one thread, with the queue and the stop flag in a State shared by
 * the worker, its thread and the stop tokens. Stopping sets the flag, discards what is queued and
 * then joins or detaches.
 */
#include "analytics/detail/TransportWorker.h"

namespace kalvo::analytics::detail {

struct TransportWorker::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  bool stopping = false;
};

bool TransportWorker::StopToken::isStopping() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->stopping;
}

TransportWorker::TransportWorker() : m_state(std::make_shared<State>()) {
  // Captures the state and not this, since a detached thread goes on after the worker object is
  // gone.
  m_thread = std::thread([state = m_state] {
    const StopToken token(state);
    for (;;) {
      Job job;
      {
        std::unique_lock lock(state->mutex);
        state->wake.wait(lock, [&state] { return state->stopping || !state->jobs.empty(); });
        if (state->stopping) {
          return;
        }
        job = std::move(state->jobs.front());
        state->jobs.pop_front();
      }
      job(token);
    }
  });
}

TransportWorker::~TransportWorker() {
  stop();
}

bool TransportWorker::post(Job job) {
  {
    std::lock_guard lock(m_state->mutex);
    if (m_state->stopping) {
      return false;
    }
    m_state->jobs.push_back(std::move(job));
  }
  m_state->wake.notify_one();
  return true;
}

void TransportWorker::stop() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(m_state->mutex);
    m_state->stopping = true;
    dropped.swap(m_state->jobs);
  }
  m_state->wake.notify_all();
  // Destroyed outside the lock, as a job's captures may run code of their own, even a call back
  // into this worker.
  dropped.clear();
  if (!m_thread.joinable()) {
    return;
  }
  if (m_thread.get_id() == std::this_thread::get_id()) {
    m_thread.detach();
  } else {
    m_thread.join();
  }
}

bool TransportWorker::isStopping() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->stopping;
}

}  // namespace kalvo::analytics::detail
