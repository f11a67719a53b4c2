#pragma once

#include <functional>
#include <vector>

#include "analytics/ConnectorEvent.h"
#include "analytics/HardwareInfo.h"
#include "analytics/RenderRequestRecords.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/VersionInformation.h"

namespace kalvo::analytics {

// The user's answer to "may usage data be sent?". Called on any thread, the transport's worker
// included, at every event and login, so a change takes effect at once. An empty function counts
// as "no": nothing is collected until the user agrees.
using AnalyticsPermission = std::function<bool()>;

// What the rest of the system sees of the usage analytics. Every operation is fire-and-forget: it
// returns at once, never fails visibly, and does nothing while the user has not agreed.
class IRendererAnalytics {
public:
  virtual ~IRendererAnalytics() = default;

  // Once per instance; later calls are ignored. Called on the creating thread.
  virtual void init(const AnalyticsHardwareInfo& hardware,
                    const pryden::shared::VersionInformation& version,
                    AnalyticsPermission permission) = 0;
  // A finished render request; the records are copied into the event before this returns.
  virtual void sendRenderRequestEvent(const RenderRequestInfo& request,
                                      const pryden::shared::RenderSettings& settings,
                                      const CameraInfo& camera, const SceneStatistics& scene,
                                      const std::vector<MaterialChannelCount>& materials) = 0;
  // A usage event of the host plug-in.
  virtual void sendConnectorEvent(const SourceToolInfo& sourceTool, const ConnectorEvent& event) = 0;
};

// Does nothing; stands in while no real instance exists.
class NullRendererAnalytics final : public IRendererAnalytics {
public:
  void init(const AnalyticsHardwareInfo&, const pryden::shared::VersionInformation&,
            AnalyticsPermission) override {}
  void sendRenderRequestEvent(const RenderRequestInfo&, const pryden::shared::RenderSettings&,
                              const CameraInfo&, const SceneStatistics&,
                              const std::vector<MaterialChannelCount>&) override {}
  void sendConnectorEvent(const SourceToolInfo&, const ConnectorEvent&) override {}
};

}  // namespace kalvo::analytics
