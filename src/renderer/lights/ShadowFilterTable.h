#pragma once

#include <cstdint>
#include <string>

namespace pryden::shared {
struct Light;
}

namespace pryden {

// The filters the shadow lookups have (data/Include/shadows.glsl), as the light record's shadow
// type and soft-shadow mode choose them:
//
// | "ShadowType"           | filter                                                      |
// |------------------------|-------------------------------------------------------------|
// | 1 Hard                 | one bilinear compare tap (a texel-wide edge)                |
// | 2 Filtered             | Vogel disk, 8 taps, turned per pixel and sample             |
// | 3 Contact Hardening    | Vogel disk, 8 taps, turned; always contact hardening        |
// | 4 Accurate             | Vogel disk, 16 taps, turned                                 |
// | 5 PCF                  | 3 x 3 grid of bilinear taps                                 |
// | 6 Poisson              | Poisson disk, 8 taps, fixed                                 |
// | 7 Rotated Poisson      | Poisson disk, 8 taps, turned                                |
// | 8 Stratified Poisson   | Vogel disk, 16 taps (one per ring), turned                  |
// | 9 Variance, 10 Exponential, any other | not built: the rotated Poisson disk, logged  |
//
// "Turned": the disk's angle comes from interleaved gradient noise of the pixel, shifted for each
// sample of the frame, so the frame's multi-sample accumulation converges to the filtered shadow.
// "SoftShadowMode" 1 (percentage-closer soft shadows) makes every disk and grid filter contact
// hardening: a blocker search over the light's size and a filter as wide as the penumbra that size
// casts from the blockers' mean distance; any other mode keeps the fixed radius "SampleRadius" (in
// texels of the map; of the first cascade for a directional light, so every cascade filters the
// same width in the world). The hard filter ignores the mode.
enum class ShadowFilterKind : std::int32_t {
  Hard = 0,
  PoissonDisk = 1,
  RotatedPoissonDisk = 2,
  VogelDisk = 3,
  Grid = 4,
};

struct ShadowFilter {
  ShadowFilterKind kind = ShadowFilterKind::Hard;
  std::int32_t taps = 1;
  bool isContactHardening = false;
  // Set when the shadow type names a filter this renderer does not build: what it names.
  const char* unbuiltName = nullptr;

  // The word the light record carries to the shaders: kind, taps << 8, contact hardening << 16.
  std::int32_t packed() const;
};

[[nodiscard]] ShadowFilter shadowFilterFor(std::int32_t shadowType, std::int32_t softShadowMode);

// The size of the light the penumbrae of contact-hardening shadows come from: for point, spot and
// area lights the mean of its shape's "Area" "Size" X and Y (scene units, a diameter); for a
// directional light the sun's angular diameter in radians, "Size" X in hundredths of the real
// sun's 0.53 degrees (100, the record's default, is the sun).
[[nodiscard]] float shadowLightSize(const shared::Light& light);

// Logs (warning) that the light's shadow type is not built and which filter stands in for it;
// nothing for a built one. The light component calls it when a light takes the type.
void logUnbuiltShadowFilter(const shared::Light& light);

}  // namespace pryden
