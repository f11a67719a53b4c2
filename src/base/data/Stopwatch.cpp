/*
 * Converts the platform's performance counter to nanoseconds and builds a stopwatch and an
 * interval check on it. A clock passed in replaces the counter for both.
 */
#include "base/data/Stopwatch.h"

#include "platform/Clock.h"

namespace quillo::data {

std::int64_t monotonicNanoseconds() {
  const std::int64_t counter = quillo::platform::performanceCounter();
  const std::int64_t frequency = quillo::platform::performanceFrequency();
  // Whole seconds and the remainder are converted apart, so the full counter is never multiplied
  // by 1e9 before dividing. At frequency 10,000,000, a counter of 25,000,000 gives 2,000,000,000 +
  // 500,000,000 ns.
  return counter / frequency * 1000000000 + (counter % frequency) * 1000000000 / frequency;
}

Stopwatch::Stopwatch(bool startNow, NanosecondClock clock) : m_clock(std::move(clock)) {
  if (startNow) {
    start();
  }
}

std::int64_t Stopwatch::now() const {
  return m_clock ? m_clock() : monotonicNanoseconds();
}

void Stopwatch::start() {
  m_running = true;
  m_startNs = now();
}

void Stopwatch::stop() {
  if (m_running) {
    m_running = false;
    m_stopNs = now();
  }
}

std::int64_t Stopwatch::elapsedMs(bool stopFirst) {
  if (stopFirst) {
    stop();
  }
  const std::int64_t end = m_running ? now() : m_stopNs;
  return (end - m_startNs) / 1000000;
}

IntervalTimer::IntervalTimer(std::int32_t intervalMs, bool startNow, NanosecondClock clock)
    : m_stopwatch(startNow, std::move(clock)), m_intervalMs(intervalMs) {}

bool IntervalTimer::hasElapsed(bool restart) {
  const std::int64_t elapsed = m_stopwatch.elapsedMs(false);
  const bool passed = elapsed >= m_intervalMs;
  if (passed && restart) {
    // The new period begins now, not where the old one ran out, so a late check is not made up
    // for.
    m_stopwatch.start();
  }
  return passed;
}

void IntervalTimer::restart() {
  m_stopwatch.start();
}

}  // namespace quillo::data
