/*
 * Turns settings, driver texts and render scenes into the analytics library's types and hands them
 * over. Startup gives initializeAnalytics a Setup and a permission function; it installs
 * sendSceneStatistics as the hook first and creates the instance last. From then on a finished
 * render reaches that hook, which looks the instance up anew and reads the scene through two
 * callbacks. Consent lives apart from the instance, as an atomic flag that the permission function
 * asks on each call, so a changed answer needs no new instance.
 */
#include "app/AppAnalytics.h"

#include <cpprest/json.h>

#include "analytics/RendererAnalyticsInstance.h"
#include "gl/Info.h"

namespace pryden {

namespace analytics = kalvo::analytics;

void AnalyticsConsent::load(const SettingsManager& userSettings) {
  m_granted = userSettings.getBool(settingKey, false);
}

void AnalyticsConsent::set(bool agreed, SettingsManager& userSettings) {
  userSettings.setBool(settingKey, agreed, false);
  m_granted = agreed;
}

analytics::AnalyticsPermission AnalyticsConsent::permission(std::shared_ptr<const AnalyticsConsent> consent) {
  // The closure owns a share of the consent, so it can outlive the application object that made
  // it. A null consent answers no.
  return [consent = std::move(consent)] { return consent != nullptr && consent->isGranted(); };
}

analytics::AnalyticsOptions analyticsOptionsFromSettings(const SettingsManager& applicationSettings) {
  analytics::AnalyticsOptions options;
  options.productionTitleId = applicationSettings.getString("AnalyticsTitleId", "");
  options.serviceEndpoint = applicationSettings.getString("AnalyticsEndpoint", "");
  const web::json::value document = applicationSettings.toJson();
  // The type and the field are tested first because at() throws for a missing field. Unusable
  // entries are skipped one by one: a list of "A", "" and 7 yields just "A".
  if (document.is_object() && document.has_field("AnalyticsDevelopmentTitleIds") &&
      document.at("AnalyticsDevelopmentTitleIds").is_array()) {
    for (const auto& id : document.at("AnalyticsDevelopmentTitleIds").as_array()) {
      if (id.is_string() && !id.as_string().empty()) {
        options.developmentTitleIds.push_back(id.as_string());
      }
    }
  }
  return options;
}

analytics::GlDriverSnapshot currentGlDriverSnapshot() {
  analytics::GlDriverSnapshot gl;
  gl.version = quillo::gl::Info::getVersion();
  gl.vendor = quillo::gl::Info::getVendorName();
  gl.renderer = quillo::gl::Info::getRenderer();
  // The wrapper's unknown value (negative) is reported as it is, as its unsigned pattern.
  gl.videoMemoryBytes = static_cast<std::uint64_t>(quillo::gl::Info::getVideoMemoryBytes());
  return gl;
}

void AppAnalytics::initializeAnalytics(int hostKind, const std::function<void(FinishedRenderHook)>& setFinishedRenderHook,
                                       const shared::VersionInformation& version,
                                       analytics::AnalyticsPermission permission, Setup setup) {
  // Calling an empty std::function would throw, so a caller without a hook may pass none.
  if (setFinishedRenderHook) {
    setFinishedRenderHook(&AppAnalytics::sendSceneStatistics);
  }
  const analytics::AnalyticsHardwareInfo hardware = analytics::collectHardwareInfo(setup.gl, setup.hardwareSources);
  // The caller's record is const and stays as it is; only this copy gets the host kind's text as
  // its application name.
  shared::VersionInformation reported = version;
  reported.application = analytics::hostKindText(hostKind);
  analytics::createRendererAnalytics(hardware, reported, std::move(permission), std::move(setup.options));
}

void AppAnalytics::releaseAnalytics() { analytics::releaseRendererAnalytics(); }

void AppAnalytics::sendSceneStatistics(const IReportedScene* scene) {
  // Holding the shared pointer keeps the instance alive until the report is made, even if it is
  // released meanwhile.
  const std::shared_ptr<analytics::IRendererAnalytics> instance = analytics::rendererAnalyticsInstance();
  if (scene == nullptr || instance == nullptr) {
    return;
  }
  const shared::SceneDescription& description = scene->getSceneDescription();
  // Both callbacks capture the bare scene pointer, so they may be called only while the scene
  // exists.
  analytics::reportFinishedRender(*instance, description.getSceneSettings(), description.getRenderSettings().get(),
                                  description.getCamera().get(), [scene] { return collectSceneStatistics(*scene); },
                                  [scene] { return collectMaterialChannelCounts(*scene); });
}

analytics::SceneStatistics collectSceneStatistics(const IReportedScene& scene) {
  const std::vector<analytics::PolygonObjectCounts> objects = scene.getPolygonObjectCounts();
  // Clamps instead of wrapping: 4294967296 objects are reported as 4294967295, where a plain cast
  // would give 0.
  const auto count32 = [](std::size_t n) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
  };
  return analytics::computeSceneStatistics(objects, count32(scene.getLightCount()),
                                           count32(scene.getMaterialSettings().size()),
                                           count32(scene.getSceneDescription().getVolumes().size()));
}

std::vector<analytics::MaterialChannelCount> collectMaterialChannelCounts(const IReportedScene& scene) {
  const std::vector<const shared::MaterialSettings*> materials = scene.getMaterialSettings();
  return analytics::collectMaterialChannelCounts(materials);
}

}  // namespace pryden
