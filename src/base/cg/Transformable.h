#pragma once

#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "base/data/Node.h"

namespace quillo::cg {

// A node placed in the world by one object-to-world matrix (for a camera: camera-to-world).
class Transformable : public data::Node {
public:
  Transformable() = default;
  explicit Transformable(const std::string& name) { setName(name); }

  const glm::mat4& getTransform() const { return m_transform; }
  void setTransform(const glm::mat4& transform) { m_transform = transform; }
  // The translation column.
  glm::vec3 getPosition() const { return glm::vec3(m_transform[3]); }

private:
  glm::mat4 m_transform{1.0f};
};

}  // namespace quillo::cg
