/*
 * Reports usage events together with a record of the host application. The record lives in one
 * process-wide holder, is filled by the first report and is then reused for later ones, until a
 * reset brings back the unfilled state.
 */
#include "plugin/core/PluginUsageEvents.h"

#include <memory>

#include "analytics/RendererAnalyticsInstance.h"
#include "host/services/HostFacts.h"

namespace pryden {

namespace {

// Filled on the main thread only (every command runs there), so a plain flag serves.
struct HostInfoHolder {
  HostToolInfo record{"?", -1, -1, -1};
  bool filled = false;
};

HostInfoHolder& holder() {
  static HostInfoHolder value;
  return value;
}

}  // namespace

const HostToolInfo& analyticsHostInfo() { return holder().record; }
bool isAnalyticsHostInfoFilled() { return holder().filled; }
void resetAnalyticsHostInfo() { holder() = HostInfoHolder{}; }

void reportPluginEvent(const ConnectorEvent& event) {
  HostInfoHolder& info = holder();
  if (!info.filled) {
    const kvhost::Int32 version = kvhost::GeGetVersion();
    // Splits the version number by thousands: 21207 gives 21 and 207.
    info.record = HostToolInfo{"c4d", version / 1000, version % 1000, 0};
    info.filled = true;
  }
  // Asked for at each event and not kept, so a client that starts later receives the events that
  // follow.
  std::shared_ptr<kalvo::analytics::IRendererAnalytics> analytics = kalvo::analytics::rendererAnalyticsInstance();
  if (!analytics) {
    analytics = kalvo::analytics::nullRendererAnalytics();
  }
  analytics->sendConnectorEvent(info.record, event);
}

}  // namespace pryden
