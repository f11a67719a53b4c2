#pragma once

#include "analytics/ConnectorEvent.h"
#include "analytics/RenderRequestRecords.h"

// The usage events the plug-in's commands report (the event names are sent with the prefix
// "kvcon_c4d_"). Host main thread only.
namespace pryden {

using ConnectorEvent = kalvo::analytics::ConnectorEvent;
// The host application that accompanies every event: "c4d" and the host's version number V as
// V / 1000, V % 1000 and 0.
using HostToolInfo = kalvo::analytics::SourceToolInfo;

// The one host-tool record of the process: "?" and -1, -1, -1 until the first report fills it from
// the host's version number; it then stays as filled.
const HostToolInfo& analyticsHostInfo();
bool isAnalyticsHostInfoFilled();
// Back to the unfilled record, as a new load of the library has it (tests).
void resetAnalyticsHostInfo();

// Hands the event and the host-tool record (filled on the first call) to the process-wide analytics
// instance; while no analytics client has started, the do-nothing instance takes it.
void reportPluginEvent(const ConnectorEvent& event);

}  // namespace pryden
