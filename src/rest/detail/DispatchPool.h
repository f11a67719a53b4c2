#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pryden::shared::detail {

// The threads endpoints that read a request body run on. Such endpoints block (a piece of an upload is read until it has
// arrived), and the HTTP library receives request bodies on its own threads: were endpoints to
// wait there, enough slow requests at once would leave none to receive with, and the listener
// would stall for good.
class DispatchPool {
public:
  explicit DispatchPool(std::size_t threads);
  ~DispatchPool();
  DispatchPool(const DispatchPool&) = delete;
  DispatchPool& operator=(const DispatchPool&) = delete;

  // False once stopped; the job is then not run.
  [[nodiscard]] bool post(std::function<void()> job);
  // Runs every job already queued, then ends the threads. Later posts are refused.
  void stop();

private:
  void run();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  bool m_stopping = false;
  std::vector<std::thread> m_threads;
};

}  // namespace pryden::shared::detail
