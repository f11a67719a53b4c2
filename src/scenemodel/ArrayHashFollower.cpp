#include "scenemodel/ArrayHashFollower.h"

#include <algorithm>
#include <system_error>

namespace pryden::shared {

namespace {

// The hash advances in steps this long, so a stop is noticed soon.
constexpr std::size_t stepBytes = std::size_t{1} << 20;

}  // namespace

ArrayHashFollower::ArrayHashFollower(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

ArrayHashFollower::~ArrayHashFollower() { stop(); }

void ArrayHashFollower::start() {
  if (m_thread.joinable() || m_isBroken) {
    return;
  }
  m_isStopping = false;
  try {
    m_thread = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the array is hashed in one pass when stored.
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
  stop();
  finalBytes = std::min(finalBytes, m_size);
  if (finalBytes < m_final) {
    m_final = finalBytes;
    m_value.reset();
    if (m_hashed > finalBytes) {
      m_stream = quillo::data::SipHashStream(0, 0);
      m_hashed = 0;
    }
  }
}

std::optional<ArrayHash> ArrayHashFollower::finish() {
  if (m_final != m_size) {
    return std::nullopt;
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
  for (;;) {
    std::size_t final = 0;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [&] { return m_isStopping || m_final > m_hashed || (m_hashed == m_size && !m_value); });
      if (m_isStopping) {
        return;
      }
      if (m_hashed == m_size) {
        // The array hashes' own chain: one byte-range step from 0 (an empty array hashes to 0).
        m_value = m_size == 0 ? 0 : m_stream.finish();
        break;
      }
      final = m_final;
    }
    while (m_hashed < final && !m_isStopping) {
      const std::size_t step = std::min(stepBytes, final - m_hashed);
      m_stream.update(m_bytes + m_hashed, step);
      m_hashed += step;
    }
  }
  m_wake.notify_all();
}

}  // namespace pryden::shared
