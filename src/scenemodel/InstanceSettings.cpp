/*
 * Keeps an instance's transform in an owned, polymorphic stream that holds either one matrix or a
 * previous and a current one. A record starts with the single-value kind and changes to the
 * two-value kind when a previous transform is first set. Copying, hashing and comparing go through
 * the accessors or a clone, so they need not know which kind is present, and a missing stream
 * reads as the identity.
 */
#include "scenemodel/InstanceSettings.h"

#include "base/data/Hash.h"

namespace pryden::shared {

using quillo::data::animated_prev_curr;
using quillo::data::static_single_value;

namespace {

// The accessors return references, so the fallback matrix needs storage that outlives the call.
const glm::mat4& identity() {
  static const glm::mat4 matrix(1.0f);
  return matrix;
}

}  // namespace

InstanceSettings::InstanceSettings(quillo::data::Identifier instanceId)
    : transform(std::make_unique<static_single_value<glm::mat4>>(identity())) {
  id = instanceId;
}

// A source without a stream yields a copy with an identity stream, which reads the same and
// restores the rule that `transform` is not null.
InstanceSettings::InstanceSettings(const InstanceSettings& other)
    : Object(other),
      modelId(other.modelId),
      transform(other.transform ? other.transform->clone()
                                : std::make_unique<static_single_value<glm::mat4>>(identity())),
      color(other.color),
      hash(other.hash) {}

InstanceSettings& InstanceSettings::operator=(const InstanceSettings& other) {
  if (this != &other) {
    // Cloning happens before any member changes, so an exception from it leaves this record as it
    // was. The old stream is replaced, so don't keep references to its matrices across an
    // assignment.
    InstanceSettings copy(other);
    id = copy.id;
    modelId = copy.modelId;
    transform = std::move(copy.transform);
    color = copy.color;
    hash = copy.hash;
  }
  return *this;
}

InstanceSettings::~InstanceSettings() = default;

const glm::mat4& InstanceSettings::currentTransform() const {
  return transform ? transform->current() : identity();
}

bool InstanceSettings::hasPreviousTransform() const {
  return transform && transform->hasPrevious();
}

const glm::mat4& InstanceSettings::previousTransform() const {
  return hasPreviousTransform() ? transform->previous() : currentTransform();
}

void InstanceSettings::setCurrentTransform(const glm::mat4& matrix) {
  if (!transform) {
    transform = std::make_unique<static_single_value<glm::mat4>>(matrix);
    return;
  }
  // Writes into the existing stream, so a record with a previous transform keeps its two-value
  // kind.
  transform->setCurrent(matrix);
}

void InstanceSettings::setPreviousTransform(const glm::mat4& matrix) {
  if (!hasPreviousTransform()) {
    auto stream = std::make_unique<animated_prev_curr>();
    // The current matrix is read from the old stream before the next line destroys it. With
    // current A and no previous, setting B gives a stream with current A and previous B.
    stream->setCurrent(currentTransform());
    transform = std::move(stream);
  }
  transform->setPrevious(matrix);
}

std::uint64_t InstanceSettings::computeHash() const {
  using quillo::data::hashCombine;
  std::uint64_t h = 0;
  hashCombine(h, modelId);
  hashCombine(h, currentTransform());
  hashCombine(h, color);
  // An instance without a previous transform adds nothing here, so its hash doesn't depend on
  // which kind of stream holds the current matrix.
  if (hasPreviousTransform()) {
    hashCombine(h, transform->previous());
  }
  return h;
}

// Previous transforms are compared only once both sides are known to have one or both to lack one;
// the stored hashes must match too.
bool InstanceSettings::operator==(const InstanceSettings& other) const {
  return id == other.id && modelId == other.modelId && color == other.color && hash == other.hash &&
         currentTransform() == other.currentTransform() && hasPreviousTransform() == other.hasPreviousTransform() &&
         (!hasPreviousTransform() || previousTransform() == other.previousTransform());
}

}  // namespace pryden::shared
