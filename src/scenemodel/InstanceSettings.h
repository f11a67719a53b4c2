#pragma once

// One placed copy of a model: which model, its world transform (with the previous frame's
// transform once one is known, for motion vectors) and its instance colour.

#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "base/data/AnimatedValue.h"
#include "base/data/Identifier.h"
#include "scenemodel/Object.h"

namespace pryden::shared {

struct InstanceSettings : Object {
  explicit InstanceSettings(quillo::data::Identifier instanceId);
  // Copies clone the transform stream, so no two records ever share one. There is no move: a
  // moved-from record would be left without a stream.
  InstanceSettings(const InstanceSettings& other);
  InstanceSettings& operator=(const InstanceSettings& other);
  ~InstanceSettings() override;

  // A record whose stream was taken away reads as the identity without a previous transform.
  const glm::mat4& currentTransform() const;
  bool hasPreviousTransform() const;
  // The previous transform; the current one when there is none.
  const glm::mat4& previousTransform() const;
  void setCurrentTransform(const glm::mat4& transform);
  // Turns a single-value stream into a previous/current one that keeps the current transform.
  void setPreviousTransform(const glm::mat4& transform);

  // Model id, current transform, colour, and the previous transform when there is one.
  std::uint64_t computeHash() const;

  // Compares values, not stream kinds.
  bool operator==(const InstanceSettings& other) const;

  quillo::data::Identifier modelId = quillo::data::invalidIdentifier;
  std::unique_ptr<quillo::data::TransformStream> transform;  // owned; never null after construction
  glm::vec4 color{1.0f};
  std::uint64_t hash = 0;  // content hash, recomputed by the repository on upsert
};

}  // namespace pryden::shared
