/*
 * Takes one scene through load, activation, a partial update and removal, and checks the render
 * side after each phase. The facade and the repository make the changes, while the adapter applies
 * them when engineStep runs, so the checks on the render scene follow a step. The phases share one
 * scene and one adapter and build on each other, so their order matters.
 */
#include "engine/SceneApiAdapter.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "engine/PrydenApi.h"
#include "engine/RenderApiImpl.h"
#include "settings/SettingsRegistry.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/ImageResourceManager.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

using quillo::data::Identifier;

// The bundled example scene, loaded through the facade's "json" loader and handed over through
// the queue, as the engine's scene step takes it; the render scene is checked after every step.
class SceneApiAdapterGLTest : public kalvo::test::SourceDataGLTest {
protected:
  void TearDown() override {
    // GL objects can only be deleted while their context is current, so the adapter and the
    // default materials go before the base class tears down. The error check comes after both and
    // so covers their release too.
    m_adapter.reset();
    DefaultMaterials::release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    SourceDataGLTest::TearDown();
  }
  bool engineStep(bool& switched) { return m_adapter->update(m_camera, 0.016, switched); }
  // Dereferences the active scene and downcasts without a run-time check, so the test first
  // asserts that the pointer is not null.
  PrydenScene& active() { return static_cast<PrydenScene&>(*m_adapter->getActiveScene()); }

  shared::SceneUpdateQueue m_main;
  shared::SceneUpdateQueue m_preview;
  shared::RenderRequestBroker m_broker;
  shared::ApplicationRepository m_repository;
  // Must stay above m_renderApi, whose initializer takes it: members are built in declaration
  // order.
  SettingsRegistry m_registry;
  RenderApiImpl m_renderApi{m_registry};
  quillo::cg::Camera m_camera{"CameraEntity"};
  // Declared last, so it is destroyed before the queues, broker and render API it was built from,
  // even without the reset in TearDown.
  std::unique_ptr<SceneApiAdapter> m_adapter;
};

TEST_F(SceneApiAdapterGLTest, TheExampleSceneThroughTheFacadeAndTheQueue) {
  m_registry.registerSettings<SettingsKey::RenderMode>(3);
  shared::PrydenApi facade(&m_main, &m_preview, &m_broker, &m_repository, &m_renderApi);
  shared::registerBuiltInSceneLoaders(facade);
  m_adapter = std::make_unique<SceneApiAdapter>(m_main, m_preview, m_renderApi, &m_broker);
  const auto sceneId = quillo::data::uuidFromString("3b8f1c2e-7d4a-4e5b-9c6d-0a1b2c3d4e5f");

  // Load and activation are both requested before any step, so the single step below has to
  // deliver the scene and make it active.
  ASSERT_TRUE(facade.loadScene("data/scenes/anchor", "json", sceneId));
  ASSERT_TRUE(facade.activateScene(sceneId));
  bool switched = false;
  ASSERT_TRUE(engineStep(switched));
  EXPECT_TRUE(switched);
  ASSERT_NE(m_adapter->getActiveScene(), nullptr);
  EXPECT_EQ(active().getId(), sceneId);
  EXPECT_EQ(active().getPolygonObjects().size(), 31u);
  EXPECT_EQ(active().getLights().size(), 7u);
  EXPECT_EQ(active().getMaterials().size(), 9u);
  // Entries group objects, so their sizes are summed; an object in both lists would push the sum
  // above 31.
  std::size_t drawn = 0;
  for (const auto& entry : active().getOpaqueDrawList()) {
    drawn += entry.objects.size();
  }
  for (const auto& entry : active().getTransparentDrawList()) {
    drawn += entry.objects.size();
  }
  EXPECT_EQ(drawn, 31u) << "every object is in the opaque or the transparent list";
  EXPECT_FALSE(active().getSceneAabb().isEmpty());
  const auto roots = ImageResourceManager::getInstance().getTextureRoots().getRoots();
  const auto folder = std::filesystem::path(active().getSceneDescription().getSourceFolder());
  EXPECT_EQ(folder.filename(), "anchor");
  EXPECT_NE(std::find(roots.begin(), roots.end(), folder), roots.end()) << "the scene folder is a texture root";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // A live update that removes a light and a submesh and renames a material.
  const auto repository = m_repository.findScene(sceneId);
  ASSERT_NE(repository, nullptr);
  const auto& description = repository->getDescription();
  // Both keys are copied by value, so they stay valid after their entries are deleted.
  const Identifier light = description.getLights().begin()->first;
  const Identifier mesh = description.getMeshes().begin()->first;
  // The edited copy keeps its id, so the upsert replaces the entry and the count stays 9.
  auto material = std::make_shared<shared::MaterialSettings>(*description.getMaterials().begin()->second);
  material->Name = "Renamed";
  ASSERT_TRUE(repository->deleteLight(light));
  ASSERT_TRUE(repository->deleteMesh(mesh));
  ASSERT_TRUE(repository->upsertMaterial(material));
  const auto scene = m_adapter->getActiveScene();
  ASSERT_TRUE(facade.pushSceneUpdate(sceneId));
  // The flag is still true from the first step, so the check below also shows that the update
  // clears it.
  ASSERT_TRUE(engineStep(switched));
  EXPECT_FALSE(switched);
  EXPECT_EQ(m_adapter->getActiveScene(), scene) << "a partial update keeps the scene";
  EXPECT_EQ(active().getPolygonObjects().size(), 30u);
  EXPECT_EQ(active().getLights().size(), 6u);
  EXPECT_EQ(active().getMaterials().size(), 9u);
  EXPECT_EQ(active().getMaterials().at(material->id)->getName(), "Renamed");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Removal: the active scene is marked removed and kept until another one is active.
  ASSERT_TRUE(facade.removeScene(sceneId));
  ASSERT_TRUE(engineStep(switched));
  EXPECT_TRUE(active().isRemoved());
  EXPECT_FALSE(m_renderApi.hasLiveId());
}

}  // namespace
}  // namespace pryden
