#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "analytics/IAnalyticsTransport.h"

namespace kalvo::analytics::test {

// Collects one transport callback for a test to wait on.
class TransportResult {
public:
  TransportCallback callback() {
    return [promise = m_promise](const std::optional<TransportError>& error) { promise->set_value(error); };
  }
  // The callback's value; fails the wait (no value in the outer optional) after ten seconds.
  std::optional<std::optional<TransportError>> wait() {
    if (m_future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      return std::nullopt;
    }
    return m_future.get();
  }

private:
  std::shared_ptr<std::promise<std::optional<TransportError>>> m_promise =
      std::make_shared<std::promise<std::optional<TransportError>>>();
  std::future<std::optional<TransportError>> m_future = m_promise->get_future();
};

}  // namespace kalvo::analytics::test
