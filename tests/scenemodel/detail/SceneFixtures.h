/*
 * Makes minimal instances and meshes that are tied together by the model id, which is modelId on
 * the instance and MeshId on the mesh.
 */
#pragma once

#include <memory>

#include <glm/mat4x4.hpp>

#include "scenemodel/InstanceSettings.h"
#include "scenemodel/Submesh.h"

namespace pryden::shared::test {

// An instance of a model placed at x on the X axis.
inline std::shared_ptr<InstanceSettings> makeInstance(quillo::data::Identifier id, quillo::data::Identifier model,
                                                      float x) {
  auto instance = std::make_shared<InstanceSettings>(id);
  instance->modelId = model;
  glm::mat4 transform(1.0f);
  // Column 3 of a glm matrix holds the translation, so this moves the instance along X alone.
  transform[3][0] = x;
  instance->setCurrentTransform(transform);
  return instance;
}

inline std::shared_ptr<Submesh> makeMesh(quillo::data::Identifier id, quillo::data::Identifier model) {
  auto mesh = std::make_shared<Submesh>();
  mesh->id = id;
  mesh->MeshId = model;
  return mesh;
}

}  // namespace pryden::shared::test
