/*
 * Combines an atomic flag with an eventfd so that both polling code and sleeping threads notice a
 * stop. The flag is the truth that waits check; the descriptor only wakes them. A thread-local
 * pointer lets code deep in a call find the signal of its thread.
 */
#include "rest/detail/StopSignal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace pryden::shared::detail {

namespace {

thread_local const StopSignal* currentSignal = nullptr;

}  // namespace

StopSignal::StopSignal() : m_descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
  if (m_descriptor >= 0) {
    ::close(m_descriptor);
  }
}

void StopSignal::raise() {
  // The exchange lets just the first caller write to the descriptor.
  if (m_isRaised.exchange(true, std::memory_order_acq_rel)) {
    return;
  }
  if (m_descriptor >= 0) {
    const std::uint64_t one = 1;
    // The counter stays non-zero, so the descriptor stays readable for every later wait.
    (void)!::write(m_descriptor, &one, sizeof one);
  }
}

bool StopSignal::waitFor(std::chrono::milliseconds duration) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + duration;
  for (;;) {
    if (isRaised()) {
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      return false;
    }
    if (m_descriptor < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 50)));
      continue;
    }
    pollfd wait{m_descriptor, POLLIN, 0};
    // The remaining time was rounded down, so one millisecond is added: with 10.9 ms left, poll
    // gets 11 and doesn't wake before the deadline. The cap keeps the value within an int.
    if (::poll(&wait, 1, static_cast<int>(std::min<long long>(left + 1, 1 << 30))) < 0 && errno != EINTR) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 50)));
    }
  }
}

const StopSignal* StopSignal::ofThisThread() { return currentSignal; }

// Keeping the previous pointer lets scopes nest. The signal must outlive the scope.
StopSignal::ThreadScope::ThreadScope(const StopSignal& signal) : m_previous(currentSignal) { currentSignal = &signal; }

StopSignal::ThreadScope::~ThreadScope() { currentSignal = m_previous; }

}  // namespace pryden::shared::detail
