/*
 * Follows a record edit from the editor to the scene being rendered. SceneRecordEditor hands a
 * changed record to SceneRecordUpdates, which goes through the repository gate and the facade, and
 * the facade queues an update that SceneApi applies in its next update step. SetUp has to bring
 * one scene through this path first, since beginFrame reads the records of the active scene. The
 * test then checks that edits arrive one per step and that the records already handed out stay as
 * they were.
 */
#include "app/SceneRecordUpdates.h"

#include <gtest/gtest.h>

#include "app/windows/SceneRecordEditor.h"
#include "app/windows/SceneSettingsSection.h"
#include "base/cg/Camera.h"
#include "engine/PrydenApi.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/scene/SceneApi.h"
#include "rest/ApplicationRepositoryGate.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/SceneSettings.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

using quillo::data::Identifier;

const quillo::data::Uuid sceneId = quillo::data::uuidFromString("2b7e1a90-3c4d-4e5f-8a6b-7c8d9e0f1a2b");

// The whole way of a developer-window edit: the repository behind the gate, the facade's queue and
// the render side's scene hand-over, which applies the update between frames.
class SceneRecordUpdatesGLTest : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    shared::SceneDescription description(sceneId);
    description.setSceneSettings(shared::SceneSettings(sceneId));
    auto scene = m_repository.addScene(description);
    auto settings = std::make_shared<shared::RenderSettings>(Identifier(1));
    settings->viewport.width = settings->viewport.height = 32;
    settings->viewport.finalWidth = settings->viewport.finalHeight = 32;
    ASSERT_TRUE(scene->upsertRenderSettings(settings));
    ASSERT_TRUE(scene->upsertCamera(std::make_shared<shared::CameraSettings>(Identifier(2))));
    m_sceneApi = std::make_unique<SceneApi>(&m_queue, &m_previewQueue, [] { return sceneId; });
    // The repository alone does not make a scene active: the pushed update has to be taken by one
    // frame first. The later tests rely on the queue being empty again after it.
    ASSERT_TRUE(m_api.pushSceneUpdate(sceneId));
    ASSERT_TRUE(frame());
    ASSERT_NE(m_sceneApi->getActiveScene(), nullptr);
    m_sceneApi->getActiveScene()->onFrameFinished();
  }
  void TearDown() override {
    // Torn down in reverse: the scene side first, then the default materials, and the base fixture
    // last.
    m_sceneApi.reset();
    DefaultMaterials::release();
    SourceDataGLTest::TearDown();
  }
  // The render thread's update step of one frame.
  bool frame() {
    // The switched flag is required by update but not looked at here; the tests go by the return
    // value, which is true when the step applied an update.
    bool switched = false;
    return m_sceneApi->update(m_camera, 0.016, switched);
  }
  void beginFrame() {
    const auto& description = m_sceneApi->getActiveScene()->getSceneDescription();
    m_editor.beginFrame(sceneId, description.getRenderSettings(), description.getCamera());
  }

  shared::ApplicationRepository m_repository;
  shared::SceneUpdateQueue m_queue;
  shared::SceneUpdateQueue m_previewQueue;
  shared::PrydenApi m_api{&m_queue, &m_previewQueue, nullptr, &m_repository, nullptr};
  // Holds the address of m_api, which in turn holds those of the queues and the repository, so the
  // order of these members matters.
  SceneRecordUpdates m_updates{shared::ApplicationRepositoryGate::ofFacade(&m_api), &m_api};
  SceneRecordEditor m_editor;
  quillo::cg::Camera m_camera{"CameraEntity"};
  std::unique_ptr<SceneApi> m_sceneApi;
};

TEST_F(SceneRecordUpdatesGLTest, AnEditReachesTheRenderSceneInTheNextUpdateStep) {
  m_editor.setUpdates(&m_updates);
  beginFrame();
  const auto scene = m_sceneApi->getActiveScene();
  const shared::RenderSettings* before = scene->getRenderSettings();
  // The two changes touch different records, the render settings and the camera, and so make two
  // updates.
  ASSERT_TRUE(m_editor.change(bloomControls()[0], true));
  ASSERT_TRUE(m_editor.change(depthOfFieldCameraControls()[0], 2.8f));
  EXPECT_FALSE(scene->getRenderSettings()->bloomEnabled) << "nothing changes before the render side takes it";
  // Comparing the pointers shows that the record was not even swapped yet, beyond its values being
  // unchanged.
  EXPECT_EQ(scene->getRenderSettings(), before);

  // Each step takes a single update from the queue: two changes need two steps, and the third
  // finds nothing.
  EXPECT_TRUE(frame());
  EXPECT_TRUE(frame());
  EXPECT_FALSE(frame()) << "one update per change";
  EXPECT_EQ(m_sceneApi->getActiveScene(), scene) << "applied to the live scene, not a new one";
  ASSERT_NE(scene->getRenderSettings(), nullptr);
  EXPECT_TRUE(scene->getRenderSettings()->bloomEnabled);
  EXPECT_FLOAT_EQ(scene->getSceneDescription().getCamera()->fStops, 2.8f);
  EXPECT_FALSE(before->bloomEnabled) << "the record the render side held was never written";

  beginFrame();
  // After the next beginFrame the editor works on the very record the scene now renders with, so a
  // further edit starts from the applied values.
  EXPECT_EQ(m_editor.renderSettings(), scene->getRenderSettings());
}

}  // namespace
}  // namespace pryden
