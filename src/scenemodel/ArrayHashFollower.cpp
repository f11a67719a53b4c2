#include "scenemodel/ArrayHashFollower.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace pryden::shared {

namespace {

// The hash advances in steps this long, so a stop is noticed soon.
constexpr std::size_t stepBytes = std::size_t{1} << 20;
// How long a caught-up thread waits for the next piece after a pause before it ends.
constexpr std::chrono::milliseconds lingerAfterPause{50};

}  // namespace

ArrayHashFollower::ArrayHashFollower(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

ArrayHashFollower::~ArrayHashFollower() { stop(); }

void ArrayHashFollower::start() {
  {
    std::lock_guard lock(m_mutex);
    m_isPaused = false;
    if (m_isRunning || m_isBroken || m_value) {
      return;
    }
  }
  m_wake.notify_all();
  // The thread before has left run() (or is about to): joining it takes no time.
  if (m_thread.joinable()) {
    m_thread.join();
  }
  m_isStopping = false;
  try {
    std::lock_guard lock(m_mutex);
    m_isRunning = true;
    m_thread = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the array is hashed in one pass when stored.
    std::lock_guard lock(m_mutex);
    m_isRunning = false;
    m_isBroken = true;
  }
}

void ArrayHashFollower::stop() {
  {
    std::lock_guard lock(m_mutex);
    m_isStopping = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

void ArrayHashFollower::advance(std::size_t finalBytes) {
  {
    std::lock_guard lock(m_mutex);
    m_final = std::max(m_final, std::min(finalBytes, m_size));
  }
  start();
  m_wake.notify_all();
}

void ArrayHashFollower::pause(std::size_t finalBytes) {
  finalBytes = std::min(finalBytes, m_size);
  {
    std::lock_guard lock(m_mutex);
    if (finalBytes >= m_final) {
      // What was reported final stays so: the thread may go on hashing it.
      m_isPaused = true;
      m_wake.notify_all();
      return;
    }
  }
  stop();
  m_final = finalBytes;
  m_value.reset();
  if (m_hashed > finalBytes) {
    m_stream = quillo::data::SipHashStream(0, 0);
    m_hashed = 0;
  }
}

std::optional<ArrayHash> ArrayHashFollower::finish() {
  {
    std::lock_guard lock(m_mutex);
    if (m_final != m_size) {
      return std::nullopt;
    }
  }
  start();
  std::unique_lock lock(m_mutex);
  m_wake.wait(lock, [this] { return m_value.has_value() || m_isBroken; });
  if (!m_value) {
    return std::nullopt;
  }
  return ArrayHash{*m_value, m_bytes, m_size};
}

void ArrayHashFollower::run() {
  std::unique_lock lock(m_mutex);
  while (!m_isStopping) {
    if (m_hashed == m_size && !m_value) {
      // The array hashes' own chain: one byte-range step from 0 (an empty array hashes to 0).
      m_value = m_size == 0 ? 0 : m_stream.finish();
      break;
    }
    if (m_final > m_hashed) {
      const std::size_t final = m_final;
      lock.unlock();
      while (m_hashed < final && !m_isStopping) {
        const std::size_t step = std::min(stepBytes, final - m_hashed);
        m_stream.update(m_bytes + m_hashed, step);
        m_hashed += step;
      }
      lock.lock();
      continue;
    }
    const auto hasWork = [this] { return m_isStopping || m_final > m_hashed || (m_hashed == m_size && !m_value); };
    if (m_isPaused) {
      if (!m_wake.wait_for(lock, lingerAfterPause, [&] { return hasWork() || !m_isPaused; })) {
        break;
      }
    } else {
      m_wake.wait(lock, [&] { return hasWork() || m_isPaused; });
    }
  }
  m_isRunning = false;
  lock.unlock();
  m_wake.notify_all();
}

}  // namespace pryden::shared
