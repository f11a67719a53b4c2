#pragma once

// Connects the application to the usage analytics: gathers the machine's description once the
// engine runs, creates the process-wide analytics instance and reports every finished render of
// the render output or the editor viewport with statistics of its scene. The standalone program
// calls it as host kind 0, the engine inside the plug-in as host kind 1.
//
// Consent is opt-in: the user setting "SendAnonymousUsage" is false until the user agrees in the
// preferences, and without a user interface the answer is always no.
//
// Threads: initialise, the finished-render hook and release on the main thread (the first needs
// the engine's GL context current). The permission is read on the analytics worker too.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "analytics/AnalyticsOptions.h"
#include "analytics/HardwareQuery.h"
#include "analytics/IRendererAnalytics.h"
#include "analytics/RenderReport.h"
#include "settings/SettingsManager.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/VersionInformation.h"

namespace pryden {

// What the finished-render hook reads of a render scene.
class IReportedScene {
public:
  virtual ~IReportedScene() = default;
  // The description the scene was built from: scene settings, camera, render settings, volumes.
  virtual const shared::SceneDescription& getSceneDescription() const = 0;
  // One entry per polygon object: its instance count and its geometry's counts.
  virtual std::vector<kalvo::analytics::PolygonObjectCounts> getPolygonObjectCounts() const = 0;
  virtual std::size_t getLightCount() const = 0;
  // The settings of every material of the render scene.
  virtual std::vector<const shared::MaterialSettings*> getMaterialSettings() const = 0;
};

// Called on the main thread after the output composer marked the scene's request finished.
using FinishedRenderHook = std::function<void(const IReportedScene* scene)>;

// The user's answer to "may anonymous usage data be sent?", readable from any thread.
class AnalyticsConsent {
public:
  static constexpr const char* settingKey = "SendAnonymousUsage";

  // Without a user interface nobody can be asked: the answer stays no.
  explicit AnalyticsConsent(bool hasUserInterface) : m_hasUserInterface(hasUserInterface) {}

  // Takes the stored answer (false when the user never answered). Main thread.
  void load(const SettingsManager& userSettings);
  // The user's answer from the preferences: stored and in effect at once. Main thread.
  void set(bool agreed, SettingsManager& userSettings);
  bool isGranted() const { return m_hasUserInterface && m_granted.load(); }
  // A permission function for the analytics client; it keeps this consent alive.
  static kalvo::analytics::AnalyticsPermission permission(std::shared_ptr<const AnalyticsConsent> consent);

private:
  bool m_hasUserInterface;
  std::atomic<bool> m_granted{false};
};

// The deployment configuration from the application settings: "AnalyticsTitleId",
// "AnalyticsDevelopmentTitleIds" (a list of texts) and "AnalyticsEndpoint".
kalvo::analytics::AnalyticsOptions analyticsOptionsFromSettings(const SettingsManager& applicationSettings);

// The GL wrapper's driver texts and video memory; the GL context must be current.
kalvo::analytics::GlDriverSnapshot currentGlDriverSnapshot();

class AppAnalytics {
public:
  struct Setup {
    kalvo::analytics::GlDriverSnapshot gl;
    kalvo::analytics::AnalyticsOptions options;
    kalvo::analytics::HardwareSources hardwareSources;
  };

  // Installs the finished-render hook through `setFinishedRenderHook` (replacing the one set
  // before), gathers the hardware description (failed queries are logged and leave "?" and empty
  // lists), replaces the version's application name with the host kind's text and creates the
  // process-wide analytics instance.
  static void initializeAnalytics(int hostKind, const std::function<void(FinishedRenderHook)>& setFinishedRenderHook,
                                  const shared::VersionInformation& version,
                                  kalvo::analytics::AnalyticsPermission permission, Setup setup);
  static void releaseAnalytics();
  // The finished-render hook: a render-request event for the render output and the editor
  // viewport; nothing for other targets, a null scene or while no instance exists.
  static void sendSceneStatistics(const IReportedScene* scene);
};

kalvo::analytics::SceneStatistics collectSceneStatistics(const IReportedScene& scene);
std::vector<kalvo::analytics::MaterialChannelCount> collectMaterialChannelCounts(const IReportedScene& scene);

}  // namespace pryden
