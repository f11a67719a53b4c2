/*
 * Chooses how a light's shadow is filtered and measures the light for contact hardening. The
 * shadow type picks a kind and a tap count, the soft-shadow mode may then add contact hardening,
 * and the result can be packed into one integer. The warning for types without a filter of their
 * own goes through the same choice, so message and filter agree.
 */
#include "renderer/lights/ShadowFilterTable.h"

#include <algorithm>

#include "logging/Log.h"
#include "scenemodel/Light.h"

namespace pryden {

namespace {

constexpr float kSunDiameterRadians = 0.00925f;  // 0.53 degrees

}  // namespace

std::int32_t ShadowFilter::packed() const {
  // Type 3 gives 3 | 8 << 8 | 1 << 16 = 67587. The tap count has eight bits, so 256 or more would
  // run into the contact-hardening bit.
  return static_cast<std::int32_t>(kind) | (taps << 8) | ((isContactHardening ? 1 : 0) << 16);
}

ShadowFilter shadowFilterFor(std::int32_t shadowType, std::int32_t softShadowMode) {
  ShadowFilter filter;
  switch (shadowType) {
    case 1:
      // Returns before the mode is read, which keeps the hard filter at one tap without contact
      // hardening.
      return filter;
    case 2:
      filter = {ShadowFilterKind::VogelDisk, 8};
      break;
    case 3:
      filter = {ShadowFilterKind::VogelDisk, 8, true};
      break;
    case 4:
      filter = {ShadowFilterKind::VogelDisk, 16};
      break;
    case 5:
      filter = {ShadowFilterKind::Grid, 9};
      break;
    case 6:
      filter = {ShadowFilterKind::PoissonDisk, 8};
      break;
    case 7:
      filter = {ShadowFilterKind::RotatedPoissonDisk, 8};
      break;
    case 8:
      filter = {ShadowFilterKind::VogelDisk, 16};
      break;
    default:
      filter = {ShadowFilterKind::RotatedPoissonDisk, 8};
      filter.unbuiltName = shadowType == 9    ? "variance shadow maps"
                           : shadowType == 10 ? "exponential shadow maps"
                                              : "an unknown shadow type";
      break;
  }
  // The flag is only ever added: type 3 keeps it in every mode.
  filter.isContactHardening = filter.isContactHardening || softShadowMode == 1;
  return filter;
}

float shadowLightSize(const shared::Light& light) {
  if (light.type == shared::Light::typeDirectional) {
    // Size X of 100 gives 100 * 0.01 * 0.00925 = 0.00925 radians; a negative size counts as 0.
    return std::max(light.area.size.x, 0.0f) * 0.01f * kSunDiameterRadians;
  }
  return std::max(0.5f * (light.area.size.x + light.area.size.y), 0.0f);
}

void logUnbuiltShadowFilter(const shared::Light& light) {
  if (light.shadow.type == shared::Light::shadowNone) {
    return;
  }
  const ShadowFilter filter = shadowFilterFor(light.shadow.type, light.shadow.softShadowMode);
  if (filter.unbuiltName != nullptr) {
    LOG(WARNING) << "[Shadows] light \"" << light.name << "\": shadow type " << light.shadow.type << " ("
                 << filter.unbuiltName << ") is not built; its shadow is filtered with the rotated Poisson disk"
                 << (filter.isContactHardening ? " with contact hardening" : "");
  }
}

}  // namespace pryden
