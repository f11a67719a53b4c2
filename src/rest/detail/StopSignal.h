#pragma once

#include <atomic>
#include <chrono>

namespace pryden::shared::detail {

// Tells every thread of the HTTP transport to end what it waits for. Raised once, never lowered;
// its descriptor becomes readable then, so a thread waiting on a socket wakes at once.
class StopSignal {
public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void raise();
  bool isRaised() const { return m_isRaised.load(std::memory_order_acquire); }
  // For poll(); -1 when the system gave none (then waits are woken by their time-outs only).
  int descriptor() const { return m_descriptor; }
  // Waits up to `duration`, ending at once when the signal is raised; true when it is.
  bool waitFor(std::chrono::milliseconds duration) const;

  // The signal of the transport whose connection this thread serves, or null on any other thread:
  // what an endpoint that waits (a snapshot) ends its wait on.
  static const StopSignal* ofThisThread();

  // Makes `signal` the one of this thread while it lives.
  class ThreadScope {
  public:
    explicit ThreadScope(const StopSignal& signal);
    ~ThreadScope();
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

  private:
    const StopSignal* m_previous;
  };

private:
  std::atomic<bool> m_isRaised{false};
  int m_descriptor = -1;
};

}  // namespace pryden::shared::detail
