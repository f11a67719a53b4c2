#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <glm/mat4x4.hpp>

#include "base/data/Identifier.h"
#include "host/values/Matrix.h"

namespace kvhost {
class BaseObject;
}

namespace pryden {

// What a render instance's walk collects for one polygon object it draws, before its instance
// records are made. The object is the document's and is only valid during the parse that collected
// it; a source kept in the parse cache is used again only through its model id.
struct InstanceSource {
  kvhost::BaseObject* object = nullptr;
  quillo::data::Identifier modelId;
  // The chain hash of the object-path ids of the instance objects on the way, outermost first.
  std::uint64_t key = 0;
  // The instancing object's recorded motion, when motion blur needs it.
  std::optional<kvhost::Matrix> motionMatrix;
  // The renderer matrices of the way's local matrices, multiplied in order.
  glm::mat4 matrix{1.0f};
  // The left factor of a multi-instance's copy matrices: always the identity.
  glm::mat4 preMatrix{1.0f};
};

// Per-copy values of one instance record: the copy's host matrix, its host colour and its key. An
// empty one leaves the source's own value.
struct InstanceOverrides {
  std::function<kvhost::Matrix()> matrixOf;
  std::function<kvhost::Vector()> colorOf;
  std::function<std::uint64_t(const InstanceSource&)> keyOf;
};

}  // namespace pryden
