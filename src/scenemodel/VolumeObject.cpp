#include "scenemodel/VolumeObject.h"

#include <algorithm>

#include "base/data/Hash.h"

namespace pryden::shared {

using quillo::data::hashCombine;

namespace {

void hashMedium(std::uint64_t& h, const VolumeMedium& medium) {
  hashCombine(h, medium.Scattering);
  hashCombine(h, medium.Phase);
  hashCombine(h, medium.ClipEnabled);
  hashCombine(h, medium.ClipRange);
}

}  // namespace

std::uint64_t VolumeObject::computeHash() const {
  std::uint64_t h = 0;
  hashCombine(h, std::string_view(Name));
  hashCombine(h, Type);
  hashCombine(h, Transform);
  hashCombine(h, Enabled);
  hashCombine(h, Orientation);
  hashCombine(h, NoiseEnabled);
  if (NoiseEnabled) {
    if (NoiseTransform) {
      hashCombine(h, *NoiseTransform);
    }
    hashCombine(h, GradientEnabled);
    if (GradientEnabled) {
      quillo::data::hashCombineBytes(h, GradientValues.data(), sizeof(float) * GradientValues.size());
    }
    for (float f : {Octaves, Lacunarity, Persistence, Scale, AnimSpeed, TimePeriod}) {
      hashCombine(h, f);
    }
    if (MovementOrientation) {
      hashCombine(h, *MovementOrientation);
    }
    hashCombine(h, MovementVector);
    for (float f : {MovementSpeed, LowClip, HighClip, Brightness, Contrast}) {
      hashCombine(h, f);
    }
  }
  if (Type == TwoMediaType) {
    hashCombine(h, MediaTransitionRange);
    hashMedium(h, MediaA);
    hashMedium(h, MediaB);
  } else if (Type == SingleMediumType) {
    hashCombine(h, Scattering);
    hashCombine(h, Phase);
    hashCombine(h, Size);
  }
  return h;
}

}  // namespace pryden::shared
