/*
 * Computes a light's content hash, compares lights field by field and names their enumerated
 * values for display. The hash and the comparison deliberately differ in scope: computeHash folds
 * in only the groups that the type, shadow type and extinction switch make relevant, while
 * operator== looks at every group and at the stored hash. The label functions are independent of a
 * Light instance and map any integer to some text.
 */
#include "scenemodel/Light.h"

#include "base/data/Hash.h"

namespace pryden::shared {


// Until a type is set the light stays typeNone, for which computeHash skips the spot and area
// groups.
Light::Light(quillo::data::Identifier lightId) {
  id = lightId;
}

// Works from the current fields and neither reads nor updates the stored hash; the caller assigns
// the result. Two lights with equal content but different ids get the same value.
std::uint64_t Light::computeHash() const {
  using quillo::data::hashCombine;
  std::uint64_t h = 0;
  hashCombine(h, std::string_view(name));
  hashCombine(h, type);
  hashCombine(h, shadow.type);
  hashCombine(h, viewMatrix);
  hashCombine(h, enabled);

  hashCombine(h, source.color);
  hashCombine(h, source.intensity);
  hashCombine(h, source.photometricModeEnabled);
  hashCombine(h, source.customAttenuation);
  hashCombine(h, source.attenuationMultiplier);
  hashCombine(h, source.oneSided);
  hashCombine(h, source.diffuseEnabled);
  hashCombine(h, source.specularEnabled);
  hashCombine(h, source.falloffType);
  hashCombine(h, source.falloff);
  hashCombine(h, source.clipNearEnabled);
  hashCombine(h, source.clipNearRange);
  hashCombine(h, source.clipFarEnabled);
  hashCombine(h, source.clipFarRange);

  // Editing the angles of a point light leaves its hash unchanged. The type was folded in above,
  // so switching to a spot light still changes the input.
  if (type == typeSpot) {
    hashCombine(h, spot.outerAngle);
    hashCombine(h, spot.innerAngle);
  }
  if (type == typeArea) {
    hashCombine(h, area.shape);
    hashCombine(h, area.size);
    hashCombine(h, area.showSurface);
  }
  // Two volumetric flags, castObjectShadows and applyShadowColor, sit in this block because they
  // count only for a light with shadows.
  if (shadow.type != shadowNone) {
    hashCombine(h, shadow.absoluteBias);
    hashCombine(h, shadow.slopeBias);
    hashCombine(h, shadow.softShadowMode);
    hashCombine(h, shadow.sampleRadius);
    hashCombine(h, shadow.automaticShadowRangeEnabled);
    hashCombine(h, shadow.customShadowRange);
    hashCombine(h, shadow.color);
    hashCombine(h, shadow.shadowMap.useDefaultSize);
    hashCombine(h, shadow.shadowMap.sizePx);
    hashCombine(h, shadow.shadowMap.sizeOverride);
    hashCombine(h, shadow.shadowMap.sizeReference);
    hashCombine(h, shadow.cascades.count);
    hashCombine(h, shadow.cascades.logSplitWeight);
    hashCombine(h, volumetrics.castObjectShadows);
    hashCombine(h, volumetrics.applyShadowColor);
    // Every shadowed light's size sets the penumbrae of its contact-hardening shadows.
    if (type != typeArea) {
      // An area light has already folded its size in above, so it is left out here to avoid
      // hashing it twice.
      hashCombine(h, area.size);
    }
  }
  hashCombine(h, volumetrics.castVolumetricLight);
  // The switch is not hashed itself; turning it on shows up through these three additional values.
  if (volumetrics.extinctionEnabled) {
    hashCombine(h, volumetrics.extinctionShadowRange);
    hashCombine(h, volumetrics.resolution);
    hashCombine(h, volumetrics.resolutionScale);
  }
  hashCombine(h, subsurface.scale);
  return h;
}

bool Light::operator==(const Light& other) const {
  // A new field of Light must be added to this list by hand, while one inside a nested group is
  // covered by that group's defaulted comparison. Lights with equal fields still differ if only
  // one has had its stored hash recomputed.
  return id == other.id && enabled == other.enabled && hash == other.hash && name == other.name &&
         hostPath == other.hostPath && viewMatrix == other.viewMatrix && type == other.type && source == other.source &&
         point == other.point && spot == other.spot && directional == other.directional && area == other.area &&
         shadow == other.shadow && volumetrics == other.volumetrics && subsurface == other.subsurface;
}

std::string_view lightTypeLabel(std::int32_t type) {
  switch (type) {
    case Light::typePoint:
      return "Point";
    case Light::typeSpot:
      return "Spot";
    case Light::typeDirectional:
      return "Directional";
    case Light::typeArea:
      return "Area";
    default:
      return "???";
  }
}

// The value is the index into the table, so the order of entries is fixed: 3 reads "Contact
// Hardening", while -1 and 11 fall outside and read "None".
std::string_view shadowTypeLabel(std::int32_t shadowType) {
  static constexpr std::string_view labels[] = {"None",
                                                "Hard",
                                                "Filtered",
                                                "Contact Hardening",
                                                "Accurate",
                                                "PCF",
                                                "Poisson",
                                                "Rotated Poisson",
                                                "Stratified Poisson",
                                                "Variance Shadowmaps",
                                                "Exponential Shadowmaps"};
  // The size is cast to a signed type so that the comparison is between signed integers.
  if (shadowType < 0 || shadowType >= static_cast<std::int32_t>(std::size(labels))) {
    return labels[0];
  }
  return labels[shadowType];
}

std::string_view softShadowModeLabel(std::int32_t mode) {
  return mode == 1 ? "Percentage-Closer-Soft-Shadows" : "Multi-View-Rendering";
}

}  // namespace pryden::shared
