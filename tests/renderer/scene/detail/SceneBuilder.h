/*
 * Fills a real scene repository with small valid records and hands its pending changes over as an
 * update description or as a PrydenScene built from one. The constructor puts in the scene
 * settings, render settings and camera; the adders then upsert one record per call, and take() or
 * build() collects what has gathered. Every upsert is wrapped in EXPECT_TRUE, so a refused record
 * fails the test but lets it run on. The settings registry is separate, process-wide state, which
 * RegistryScope sets up and clears around a test.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "settings/SettingsRegistry.h"
#include "renderer/scene/PrydenScene.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/SceneUpdateDescription.h"

namespace pryden::test {

// Only the last digit of n counts: the 35 characters of the prefix plus one digit make up the 36
// of a UUID, so sceneUuid(12) equals sceneUuid(2). A negative n would add a minus sign and break
// the length.
inline quillo::data::Uuid sceneUuid(int n) {
  return quillo::data::uuidFromString("00000000-0000-4000-8000-00000000000" + std::to_string(n % 10));
}

// A scene repository filled record by record, as the REST side does, and the update descriptions
// it hands over.
class SceneBuilder {
public:
  // renderSettings() and camera() copy the records upserted here, so both must exist before either
  // is called.
  explicit SceneBuilder(const quillo::data::Uuid& id = sceneUuid(1), const std::string& name = "Scene")
      : m_repository(id) {
    shared::SceneSettings settings(id);
    m_repository.setSceneSettings(settings);
    auto render = std::make_shared<shared::RenderSettings>(quillo::data::Identifier(1));
    render->sceneName = name;
    render->viewport.width = 64;
    render->viewport.height = 64;
    render->viewport.finalWidth = 64;
    render->viewport.finalHeight = 64;
    EXPECT_TRUE(m_repository.upsertRenderSettings(render));
    EXPECT_TRUE(m_repository.upsertCamera(std::make_shared<shared::CameraSettings>(quillo::data::Identifier(2))));
  }

  shared::SceneRepository& repository() { return m_repository; }

  // A unit quad of that submesh id in model `meshId`, with a material id.
  void mesh(quillo::data::Identifier id, quillo::data::Identifier meshId, quillo::data::Identifier material = 0,
            const std::string& name = "Quad") {
    auto mesh = std::make_shared<shared::Submesh>();
    mesh->id = id;
    mesh->Name = name;
    mesh->MeshId = meshId;
    mesh->Material.MaterialId = material;
    // The corners run counter-clockwise seen from +z, in agreement with the normal (0, 0, 1); the
    // two triangles share the diagonal from corner 0 to corner 2.
    mesh->geometry.resizeVertices(4) = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh->geometry.resizeNormals(4).assign(4, glm::vec3(0, 0, 1));
    mesh->geometry.resizeTexcoords(4) = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->geometry.resizeIndices(6) = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(m_repository.upsertMeshSettings(mesh));
  }
  // Any triangle mesh (UVs (0, 0), as the plug-in sends without a UV tag).
  void mesh(quillo::data::Identifier id, quillo::data::Identifier meshId, quillo::data::Identifier material,
            const std::vector<glm::vec3>& vertices, const std::vector<glm::vec3>& normals,
            const std::vector<std::uint32_t>& indices, const std::string& name = "Mesh") {
    auto mesh = std::make_shared<shared::Submesh>();
    mesh->id = id;
    mesh->Name = name;
    mesh->MeshId = meshId;
    mesh->Material.MaterialId = material;
    mesh->geometry.resizeVertices(vertices.size()).assign(vertices.begin(), vertices.end());
    mesh->geometry.resizeNormals(normals.size()).assign(normals.begin(), normals.end());
    // Sized by the vertices, one UV for each, while the normals keep the count the caller passed;
    // nothing here checks that the two agree.
    mesh->geometry.resizeTexcoords(vertices.size()).assign(vertices.size(), glm::vec2(0.0f));
    mesh->geometry.resizeIndices(indices.size()).assign(indices.begin(), indices.end());
    EXPECT_TRUE(m_repository.upsertMeshSettings(mesh));
  }
  // `model` is the `meshId` given to mesh(), not the id of a submesh. The transform is a pure
  // translation: at = (1, 2, 3) gives (1, 2, 3, 1) in the fourth column.
  void instance(quillo::data::Identifier id, quillo::data::Identifier model, const glm::vec3& at = glm::vec3(0.0f)) {
    auto instance = std::make_shared<shared::InstanceSettings>(id);
    instance->modelId = model;
    instance->setCurrentTransform(glm::translate(glm::mat4(1.0f), at));
    EXPECT_TRUE(m_repository.upsertInstance(instance));
  }
  // The record is copied, so changing the caller's light afterwards does not reach the repository
  // until light() is called again.
  void light(const shared::Light& light) { EXPECT_TRUE(m_repository.upsertLight(std::make_shared<shared::Light>(light))); }
  void material(const shared::MaterialSettings& material) {
    EXPECT_TRUE(m_repository.upsertMaterial(std::make_shared<shared::MaterialSettings>(material)));
  }
  // Edits a copy and upserts that, so whoever still holds the earlier record keeps its old values.
  // The copy starts from the current settings: fields that `edit` leaves alone stay as they are.
  void renderSettings(const std::function<void(shared::RenderSettings&)>& edit) {
    auto render = std::make_shared<shared::RenderSettings>(*m_repository.getDescription().getRenderSettings());
    edit(*render);
    EXPECT_TRUE(m_repository.upsertRenderSettings(render));
  }
  void camera(const std::function<void(shared::CameraSettings&)>& edit) {
    auto camera = std::make_shared<shared::CameraSettings>(*m_repository.getDescription().getCamera());
    edit(*camera);
    EXPECT_TRUE(m_repository.upsertCamera(camera));
  }

  // The pending changes as one hand-over (the repository starts a new manifest).
  std::shared_ptr<shared::SceneUpdateDescription> take(std::shared_ptr<const shared::RenderOutputDescription> output = {}) {
    return std::make_shared<shared::SceneUpdateDescription>(m_repository, std::move(output));
  }
  // Goes through take(), so it uses up the pending changes too; a later take() brings only what
  // was upserted after it.
  std::shared_ptr<PrydenScene> build() {
    // Held in a local so that scene, frame clock and output all come from the same hand-over.
    const auto update = take();
    return std::make_shared<PrydenScene>(update->getScene(), update->getFrameClock(), update->getOutput());
  }

private:
  shared::SceneRepository m_repository;
};

// The fields not set here keep the defaults of Light(id); makeLight(3, type) gives a white light
// named "Light 3" without a shadow type of its own.
inline shared::Light makeLight(quillo::data::Identifier id, std::int32_t type, std::int32_t shadowType = 0) {
  shared::Light light(id);
  light.name = "Light " + std::to_string(id.value);
  light.type = type;
  light.source.intensity = 1.0f;
  light.source.color = glm::vec3(1.0f);
  light.shadow.type = shadowType;
  return light;
}

// The process-wide registry with the developer content lists, emptied again afterwards.
struct RegistryScope {
  // The reset comes first so that settings left by an earlier test cannot leak in. Scopes must not
  // be nested: the inner destructor would empty the registry for the outer one as well.
  RegistryScope() {
    auto& registry = SettingsRegistry::instance();
    registry.reset();
    registry.registerSettings<SettingsKey::SceneContentMetaData>();
    registry.registerSettings<SettingsKey::RenderDebugSettings>();
  }
  ~RegistryScope() { SettingsRegistry::instance().reset(); }
  std::shared_ptr<SceneContentMetaData> metaData() const { return SettingsRegistry::instance().get<SceneContentMetaData>(); }
};

}  // namespace pryden::test
