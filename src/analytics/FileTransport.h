#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "analytics/IAnalyticsTransport.h"

namespace kalvo::analytics {

namespace detail {
class TransportWorker;
}

// The default transport while no service endpoint is configured: every event becomes one JSON
// line {"EventNamespace", "Name", "OriginalTimestamp", "Payload"} appended to a user-only file
// (0600, never through a link). The custom id is not written. A login succeeds when the file can
// be opened; writes before a successful login are refused, as the service would. A file that would
// grow beyond the limit is first moved to "<name>.1" (replacing the older one).
class FileTransport final : public IAnalyticsTransport {
public:
  static constexpr std::uintmax_t defaultSizeLimit = 8u << 20;

  explicit FileTransport(std::filesystem::path eventsFile, std::uintmax_t sizeLimit = defaultSizeLimit);
  ~FileTransport() override;

  void loginWithCustomId(const std::string& customId, TransportCallback done) override;
  void writeTelemetryEvent(const EventContents& event, TransportCallback done) override;
  void shutdown() override;

  // The name of the events file in the analytics application folder.
  static constexpr const char* defaultFileName = "telemetry-events.jsonl";

private:
  void rotateIfFull(std::uintmax_t adding) const;

  std::filesystem::path m_file;
  std::uintmax_t m_sizeLimit;
  std::atomic<bool> m_loggedIn{false};
  std::unique_ptr<detail::TransportWorker> m_worker;
};

}  // namespace kalvo::analytics
