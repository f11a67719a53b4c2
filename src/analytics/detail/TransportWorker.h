#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kalvo::analytics::detail {

// The one thread a transport does its requests and callbacks on, first come first served.
class TransportWorker {
  struct State;

public:
  // Tells a running job whether the worker is stopping; the job then skips its callback.
  class StopToken {
  public:
    explicit StopToken(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    bool isStopping() const;

  private:
    std::shared_ptr<State> m_state;
  };
  // A job makes its callback its last step: the callback may end the transport's life.
  using Job = std::function<void(const StopToken& stop)>;

  TransportWorker();
  ~TransportWorker();
  TransportWorker(const TransportWorker&) = delete;
  TransportWorker& operator=(const TransportWorker&) = delete;

  // False (and the job dropped) once stopping.
  bool post(Job job);
  // Drops queued jobs and waits for the running one. Called from a job itself it cannot wait, so
  // the thread finishes that job on its own (it keeps the state it needs alive).
  void stop();
  bool isStopping() const;

private:
  std::shared_ptr<State> m_state;
  std::thread m_thread;
};

}  // namespace kalvo::analytics::detail
