#pragma once

// The process-wide analytics instance. Set, read and released by the application (main thread in
// the standalone program); readers copy the pointer before use. Guarded, so plug-in threads may
// read it too.

#include <memory>

#include "analytics/AnalyticsOptions.h"
#include "analytics/IRendererAnalytics.h"

namespace kalvo::analytics {

// Releases the previous instance, makes a new client the process-wide instance, runs its init
// and returns it.
std::shared_ptr<IRendererAnalytics> createRendererAnalytics(const AnalyticsHardwareInfo& hardware,
                                                            const pryden::shared::VersionInformation& version,
                                                            AnalyticsPermission permission,
                                                            AnalyticsOptions options = {});
// Makes `instance` the process-wide one, releasing the previous (an embedded engine that makes its
// own client, and tests with a recording instance).
void installRendererAnalytics(std::shared_ptr<IRendererAnalytics> instance);
// Empties the process-wide instance; the client is destroyed with its last holder.
void releaseRendererAnalytics();
// A copy of the process-wide instance; empty while there is none.
std::shared_ptr<IRendererAnalytics> rendererAnalyticsInstance();
// The shared do-nothing instance, alive until the program ends.
const std::shared_ptr<IRendererAnalytics>& nullRendererAnalytics();

}  // namespace kalvo::analytics
