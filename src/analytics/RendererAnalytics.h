#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <json/value.h>

#include "analytics/AnalyticsOptions.h"
#include "analytics/EventContents.h"
#include "analytics/IRendererAnalytics.h"

namespace kalvo::analytics::renderer {

// The analytics client: logs in to the service under a pseudonymous id kept on disk and writes
// telemetry events, each submitted event starting a login of its own until the first login has
// completed. Nothing is stored or sent without the user's consent (the permission function): the
// data folders "<local app data>/KALVO/pf_data/<title id>/<application>" (0700) and the pseudo id
// file "usr_pseudo_id.dat" (0600) are created only when a login is first permitted. The pseudo id
// works as the account's login and is never logged.
//
// Threads: construction, init and the event operations on any caller thread (init before the
// others); every transport callback, the hardware event it starts and the events' own functions
// on the transport's worker. Destruction stops the transport first, so no callback outlives it.
class RendererAnalytics final : public IRendererAnalytics {
public:
  using Callback = std::function<void()>;

  explicit RendererAnalytics(AnalyticsOptions options = {});
  ~RendererAnalytics() override;
  RendererAnalytics(const RendererAnalytics&) = delete;
  RendererAnalytics& operator=(const RendererAnalytics&) = delete;

  // Once: keeps the records and the permission; when permitted, prepares the data folders and the
  // pseudo id and logs in, then reports the hardware when it changed since the last report.
  void init(const AnalyticsHardwareInfo& hardware, const pryden::shared::VersionInformation& version,
            AnalyticsPermission permission) override;
  void sendRenderRequestEvent(const RenderRequestInfo& request, const pryden::shared::RenderSettings& settings,
                              const CameraInfo& camera, const SceneStatistics& scene,
                              const std::vector<MaterialChannelCount>& materials) override;
  void sendConnectorEvent(const SourceToolInfo& sourceTool, const ConnectorEvent& event) override;

  // "kalvo_renderer_hardware", when the report file "renderer_hw.dat" does not hold this hardware
  // description; the file is written only once the service accepted the event.
  void sendHardwareEvent();
  // Adds "EventVersion" and "RendererVersion" and writes the event, logging in first while no
  // login has completed. Dropped while disabled.
  void submitEvent(std::uint32_t eventVersion, EventContents contents, Callback onSuccess, Callback onError);

  // Switched off by the environment, or the user has not agreed (no permission function: no).
  bool isDisabled() const;
  bool isEnabledByEnvironment() const { return m_enabled; }
  bool isLoggedIn() const { return m_loggedIn; }
  const std::string& titleId() const { return m_titleId; }
  // Empty until storage was prepared, or when there is no local application-data folder.
  std::filesystem::path dataFolder() const;
  std::filesystem::path titleFolder() const;
  std::filesystem::path applicationFolder() const;

  // An event with the current time and "custom.kalvo.analytics." + the namespace word.
  static EventContents makeEvent(std::string name, std::string_view namespaceWord, Json::Value payload);

private:
  struct PendingEvent;

  IAnalyticsTransport& prepareStorage();
  void login(Callback continuation, Callback onFailure);
  void writeEvent(const std::shared_ptr<const PendingEvent>& event);
  void logError(std::string_view context, const TransportError& error) const;

  AnalyticsOptions m_options;
  bool m_enabled = true;
  std::atomic<bool> m_loggedIn{false};
  std::string m_titleId;
  bool m_initialized = false;
  pryden::shared::VersionInformation m_versionInfo;
  AnalyticsPermission m_permission;
  AnalyticsHardwareInfo m_hardwareInfo;

  mutable std::mutex m_storageMutex;
  std::atomic<bool> m_storageReady{false};
  std::filesystem::path m_dataFolder;
  std::filesystem::path m_titleFolder;
  std::filesystem::path m_applicationFolder;
  std::string m_pseudoUserId;
  std::unique_ptr<IAnalyticsTransport> m_transport;
};

// {"Build", "Channel", "Id", "Major", "Minor", "Patch", "Suffix"} of the running build.
Json::Value buildVersionPayload(const pryden::shared::VersionInformation& version);

// Whether the text is a pseudo id this client would have written: a canonical lower-case UUID.
bool isValidPseudoUserId(const std::string& text);

}  // namespace kalvo::analytics::renderer
