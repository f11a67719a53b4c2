#pragma once

#include <vector>

#include "analytics/RendererAnalyticsInstance.h"
#include "plugin/core/PluginUsageEvents.h"

namespace pryden::test {

// The analytics client as the plug-in's usage events reach it: keeps each event with its host-tool
// record. Install it with kalvo::analytics::installRendererAnalytics.
class RecordingAnalytics final : public kalvo::analytics::IRendererAnalytics {
public:
  struct Sent {
    HostToolInfo host;
    ConnectorEvent event;
  };

  void init(const kalvo::analytics::AnalyticsHardwareInfo&, const pryden::shared::VersionInformation&,
            kalvo::analytics::AnalyticsPermission) override {}
  void sendRenderRequestEvent(const kalvo::analytics::RenderRequestInfo&, const pryden::shared::RenderSettings&,
                              const kalvo::analytics::CameraInfo&, const kalvo::analytics::SceneStatistics&,
                              const std::vector<kalvo::analytics::MaterialChannelCount>&) override {}
  void sendConnectorEvent(const HostToolInfo& host, const ConnectorEvent& event) override { sent.push_back({host, event}); }

  std::vector<Sent> sent;
};

}  // namespace pryden::test
