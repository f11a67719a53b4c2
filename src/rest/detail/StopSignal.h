#pragma once

#include <atomic>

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

private:
  std::atomic<bool> m_isRaised{false};
  int m_descriptor = -1;
};

}  // namespace pryden::shared::detail
