/*
 * Reads the setting anew at each call and maps it to the enum, with GGX for anything but 0 and 1.
 * Static variables keep the warnings from repeating at every call.
 */
#include "renderer/common/SpecularDistribution.h"

#include <memory>
#include <mutex>

#include "settings/RenderDebugSettings.h"
#include "settings/SettingsRegistry.h"
#include "logging/Log.h"

namespace pryden {

SpecularDistribution specularDistribution() {
  static const auto defaults = std::make_shared<RenderDebugSettings>();
  const std::int32_t value = SettingsRegistry::instance().get<RenderDebugSettings>(defaults)->specularDistribution;
  if (value == static_cast<std::int32_t>(SpecularDistribution::Beckmann)) {
    static std::once_flag reported;
    // Logged the first time Beckmann is found and not again in this process, even after a switch
    // to GGX and back.
    std::call_once(reported, [] {
      LOG(WARNING) << "[Shading] specular distribution Beckmann shades the direct light only: the indirect light keeps "
                      "the GGX split-sum table and prefiltered environment";
    });
    return SpecularDistribution::Beckmann;
  }
  if (value != static_cast<std::int32_t>(SpecularDistribution::Ggx)) {
    // Holds the last unknown value, so a repeated 5 is logged once and a change to 7 is logged
    // again. It starts at GGX's value, which cannot reach this branch, so the first unknown value
    // is always reported.
    static std::int32_t reported = static_cast<std::int32_t>(SpecularDistribution::Ggx);
    if (reported != value) {
      reported = value;
      LOG(WARNING) << "[Shading] specular distribution " << value << " is neither 0 (Beckmann) nor 1 (GGX); shading with GGX";
    }
  }
  return SpecularDistribution::Ggx;
}

}  // namespace pryden
