/*
 * Keeps the current analytics client in one mutex-guarded slot. Creating a client empties the
 * slot, installs the new one and then runs its init, while releasing is installing null. Readers
 * leave with a shared_ptr of their own, so a client swapped out meanwhile lives until the last
 * such copy goes.
 */
#include "analytics/RendererAnalyticsInstance.h"

#include <mutex>

#include "analytics/RendererAnalytics.h"

namespace kalvo::analytics {

namespace {

struct Holder {
  std::mutex mutex;
  std::shared_ptr<IRendererAnalytics> instance;
};

Holder& holder() {
  static Holder value;
  return value;
}

}  // namespace

std::shared_ptr<IRendererAnalytics> createRendererAnalytics(const AnalyticsHardwareInfo& hardware,
                                                            const pryden::shared::VersionInformation& version,
                                                            AnalyticsPermission permission, AnalyticsOptions options) {
  releaseRendererAnalytics();
  auto instance = std::make_shared<renderer::RendererAnalytics>(std::move(options));
  // Installed before init runs, so a reader on another thread can already be handed the client
  // while init is still under way.
  installRendererAnalytics(instance);
  instance->init(hardware, version, std::move(permission));
  return instance;
}

void installRendererAnalytics(std::shared_ptr<IRendererAnalytics> instance) {
  {
    std::lock_guard lock(holder().mutex);
    holder().instance.swap(instance);
  }
  // The previous instance goes here, outside the lock: its client may take a while to stop.
}

void releaseRendererAnalytics() { installRendererAnalytics(nullptr); }

std::shared_ptr<IRendererAnalytics> rendererAnalyticsInstance() {
  std::lock_guard lock(holder().mutex);
  return holder().instance;
}

const std::shared_ptr<IRendererAnalytics>& nullRendererAnalytics() {
  static const std::shared_ptr<IRendererAnalytics> instance = std::make_shared<NullRendererAnalytics>();
  return instance;
}

}  // namespace kalvo::analytics
