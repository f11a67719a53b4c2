/*
 * Packs the enabled volumes into one buffer of fixed-size records and a second buffer of their
 * gradient tables. The update gathers the volumes, hashes them and returns early if the hash
 * matches the last build. Otherwise it converts each volume and appends its table in the same
 * order, so position alone links a record to its gradient. Helper functions derive the matrices
 * and the plane that the shaders need in ready form.
 */
#include "renderer/lights/PrydenVolumeBuffer.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "base/data/Hash.h"
#include "logging/Log.h"
#include "renderer/lights/ILightBufferScene.h"
#include "scenemodel/VolumeObject.h"

// Both constants must agree because the gradient buffer is sized by one of them while the volume's
// table is defined with the other.
static_assert(pryden::PrydenVolumeBuffer::kGradientSize == pryden::shared::VolumeObject::GradientSize);

namespace pryden {

namespace {

std::int32_t flag(bool value) { return value ? 1 : 0; }

// World to noise space. A scale of 0 leaves nothing to invert: the noise then stays in world space
// rather than sending infinities to the shaders.
glm::mat4 noiseMatrix(const shared::VolumeObject& volume) {
  if (!volume.NoiseTransform) {
    return glm::mat4(1.0f);
  }
  // A Scale of 10 is the neutral size. With an identity transform, Scale 20 gives a factor of 2,
  // so after inversion the world point (4, 0, 0) lands at (2, 0, 0) in noise space.
  const float scale = volume.Scale * 0.1f;
  const glm::mat4 noiseToWorld = *volume.NoiseTransform * glm::scale(glm::mat4(1.0f), glm::vec3(scale));
  const float determinant = glm::determinant(noiseToWorld);
  // The uniform factor enters the determinant cubed, so tiny scales are rejected along with 0. The
  // finite test comes first because a NaN would pass the comparison.
  if (!std::isfinite(determinant) || std::abs(determinant) < 1e-30f) {
    LOG(WARNING) << "[PrydenVolumeBuffer] Noise transform of volume " << volume.id << " with scale " << volume.Scale
                 << " cannot be inverted; using the identity";
    return glm::mat4(1.0f);
  }
  return glm::inverse(noiseToWorld);
}

// Widens the 3x3 orientation to 4x4 with no translation; a volume without one gets the identity.
glm::mat4 movementMatrix(const shared::VolumeObject& volume) {
  if (!volume.MovementOrientation) {
    return glm::mat4(1.0f);
  }
  const glm::mat3& m = *volume.MovementOrientation;
  return glm::mat4(glm::vec4(m[0], 0.0f), glm::vec4(m[1], 0.0f), glm::vec4(m[2], 0.0f), glm::vec4(0, 0, 0, 1));
}

// The plane through the volume's origin whose normal is its oriented up axis.
glm::vec4 transitionPlane(const shared::VolumeObject& volume) {
  const glm::mat4 m = volume.Transform * shared::orientationToMatrix(volume.Orientation);
  const glm::vec3 origin(m[3]);
  glm::mat4 rotation(1.0f);
  for (int i = 0; i < 3; ++i) {
    const float length = glm::length(glm::vec3(m[i]));
    // Normalising each axis keeps the volume's scale out of the normal. A collapsed axis becomes
    // zero instead of a division by zero.
    rotation[i] = length > 0.0f ? glm::vec4(glm::vec3(m[i]) / length, 0.0f) : glm::vec4(0.0f);
  }
  const glm::vec3 normal(rotation * glm::vec4(0, 1, 0, 0));
  // With a unit normal, the dot product with (p, 1) is the signed distance to the plane. An
  // unrotated volume at (0, 3, 0) gives (0, 1, 0, -3), so a point at height 5 yields 2.
  return glm::vec4(normal, -glm::dot(normal, origin));
}

}  // namespace

GpuVolumeData PrydenVolumeBuffer::buildVolumeRecord(const shared::VolumeObject& volume) {
  GpuVolumeData record{};
  record.enabled = flag(volume.Enabled);
  record.transform = volume.Transform;
  record.type = volume.Type;
  record.orientation = volume.Orientation;
  record.noiseEnabled = flag(volume.NoiseEnabled);
  record.gradientEnabled = flag(volume.GradientEnabled);
  record.noiseMatrix = noiseMatrix(volume);
  record.octaves = volume.Octaves;
  record.lacunarity = volume.Lacunarity;
  record.persistence = volume.Persistence;
  record.animSpeed = volume.AnimSpeed;
  record.timePeriod = volume.TimePeriod;
  record.movementMatrix = movementMatrix(volume);
  record.movementVector = volume.MovementVector;
  record.movementSpeed = volume.MovementSpeed;
  record.lowClip = volume.LowClip;
  record.highClip = volume.HighClip;
  record.brightness = volume.Brightness;
  record.contrast = volume.Contrast;
  // The two types share the same record slots with different meanings, so a reader must look at
  // the type first. Any other type leaves these slots at their initial values.
  if (volume.Type == shared::VolumeObject::TwoMediaType) {
    record.transitionRangeOrScattering = volume.MediaTransitionRange;
    record.scatteringAOrPhase = volume.MediaA.Scattering;
    record.phaseA = volume.MediaA.Phase;
    record.clipEnabledA = flag(volume.MediaA.ClipEnabled);
    record.clipRangeAOrHalfSizeX = volume.MediaA.ClipRange;
    record.scatteringBOrHalfSizeY = volume.MediaB.Scattering;
    record.phaseBOrHalfSizeZ = volume.MediaB.Phase;
    record.clipEnabledB = flag(volume.MediaB.ClipEnabled);
    record.clipRangeB = volume.MediaB.ClipRange;
    record.transitionPlane = transitionPlane(volume);
  } else if (volume.Type == shared::VolumeObject::SingleMediumType) {
    record.transitionRangeOrScattering = volume.Scattering;
    record.scatteringAOrPhase = volume.Phase;
    // Sizes are stored as half extents: a Size of (4, 2, 6) becomes 2, 1 and 3.
    record.clipRangeAOrHalfSizeX = volume.Size.x / 2.0f;
    record.scatteringBOrHalfSizeY = volume.Size.y / 2.0f;
    record.phaseBOrHalfSizeZ = volume.Size.z / 2.0f;
  }
  return record;
}

void PrydenVolumeBuffer::update(const ILightBufferScene& scene) {
  std::vector<std::shared_ptr<const shared::VolumeObject>> collected;
  std::uint64_t hash = 0;
  for (auto& volume : scene.getVolumeObjects()) {
    if (volume != nullptr && volume->Enabled) {
      // Only the volume's own Hash is looked at, so an edit must change it to reach the GPU. It is
      // read before the pointer is moved from on the next line.
      quillo::data::hashCombine(hash, volume->Hash);
      collected.push_back(std::move(volume));
    }
  }
  // With no enabled volume the hash is 0, so m_isBuilt is what tells an empty scene already built
  // from one never built.
  if (m_isBuilt && hash == m_stateHash) {
    return;
  }
  m_stateHash = hash;
  m_isBuilt = true;
  m_volumes = std::move(collected);

  std::vector<GpuVolumeData> records;
  std::vector<float> gradients;
  records.reserve(m_volumes.size());
  gradients.reserve(m_volumes.size() * kGradientSize);
  for (const auto& volume : m_volumes) {
    records.push_back(buildVolumeRecord(*volume));
    // Tables are joined back to back with no stored offsets, so they must be appended in record
    // order.
    gradients.insert(gradients.end(), volume->GradientValues.begin(), volume->GradientValues.end());
  }
  static_cast<void>(m_volumeBuffer.create(records.size() * sizeof(GpuVolumeData), records.data(), kStorageFlags,
                                          "Volume records"));
  static_cast<void>(m_gradientBuffer.create(gradients.size() * sizeof(float), gradients.data(), kStorageFlags,
                                            "Volume gradient tables"));
}

}  // namespace pryden
