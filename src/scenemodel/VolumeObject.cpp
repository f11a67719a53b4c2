/*
 * Hashes a volume's content and turns its orientation code into a rotation matrix. The hash takes
 * the fields in a fixed order and skips what the volume does not currently use: the noise settings
 * while noise is off, the gradient values while the gradient is off, and media that do not belong
 * to the type. Two volumes that differ only in skipped fields therefore get the same hash.
 */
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

glm::mat4 orientationToMatrix(std::int32_t orientation) {
  // Columns x, y (up), z of rotations about z (codes 0, 1, 3) or x (4, 5), written out exactly.
  switch (orientation) {
    case 0:
      // Each vec4 is a column, as glm stores matrices. The second one is the image of +Y, here (1,
      // 0, 0), so code 0 turns the up axis to +X.
      return glm::mat4(glm::vec4(0, -1, 0, 0), glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1));
    case 1:
      return glm::mat4(glm::vec4(0, 1, 0, 0), glm::vec4(-1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1));
    case 3:
      return glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, -1, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1));
    case 4:
      return glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, -1, 0, 0), glm::vec4(0, 0, 0, 1));
    case 5:
      return glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, -1, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 0, 1));
    default:
      return glm::mat4(1.0f);
  }
}

std::uint64_t VolumeObject::computeHash() const {
  std::uint64_t h = 0;
  hashCombine(h, std::string_view(Name));
  hashCombine(h, Type);
  hashCombine(h, Transform);
  hashCombine(h, Enabled);
  hashCombine(h, Orientation);
  hashCombine(h, NoiseEnabled);
  if (NoiseEnabled) {
    // An absent matrix adds no step to the hash, whereas a stored identity matrix does.
    if (NoiseTransform) {
      hashCombine(h, *NoiseTransform);
    }
    hashCombine(h, GradientEnabled);
    if (GradientEnabled) {
      // The 256 floats go in as 1024 raw bytes, in which 0.0 and -0.0 differ.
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
  // Any other type adds no media step; Type itself has already gone into the hash above.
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
