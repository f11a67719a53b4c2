#include "rest/detail/StopSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace pryden::shared::detail {

StopSignal::StopSignal() : m_descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
  if (m_descriptor >= 0) {
    ::close(m_descriptor);
  }
}

void StopSignal::raise() {
  if (m_isRaised.exchange(true, std::memory_order_acq_rel)) {
    return;
  }
  if (m_descriptor >= 0) {
    const std::uint64_t one = 1;
    // The counter stays non-zero, so the descriptor stays readable for every later wait.
    (void)!::write(m_descriptor, &one, sizeof one);
  }
}

}  // namespace pryden::shared::detail
