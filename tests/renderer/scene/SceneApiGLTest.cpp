/*
 * Runs SceneApi on a GL context: tests push scene updates into a main or preview queue, call one
 * update step, and check which scenes exist, which is active, and what the camera, broker and log
 * show. A scene becomes active through an update that carries an output description; without one
 * it is only built. An active scene whose request is still pending in the broker holds back later
 * main updates, so a test that registers a request must finish, drop or time out that render
 * before the next scene can take over.
 */
#include "renderer/scene/SceneApi.h"

#include <gtest/gtest.h>

#include "detail/SceneBuilder.h"
#include "detail/ShaderFixture.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/ShadowMemoryManager.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::data::Uuid;
using test::SceneBuilder;
using test::sceneUuid;

class SceneApiGLTest : public test::ShaderFixture {
protected:
  // The api and its scenes go first, then the shared default materials, and the base fixture last,
  // so the scenes' GL objects are released before the fixture tears itself down.
  void TearDown() override {
    m_api.reset();
    DefaultMaterials::release();
    ShaderFixture::TearDown();
  }
  // Built on first use. The two lambdas read the members when they are called, so a test may
  // change m_liveId or m_now after the api exists. After m_api.reset() the next call builds an
  // empty api on the same queues and broker.
  SceneApi& api() {
    if (!m_api) {
      m_api = std::make_unique<SceneApi>(&m_main, &m_preview, [this] { return m_liveId; }, &m_broker,
                                         [this] { return m_now; });
    }
    return *m_api;
  }
  // A render request of the builder's scene, registered as the facade does.
  std::shared_ptr<const shared::RenderOutputDescription> request(SceneBuilder& builder) {
    auto output = shared::RenderOutputDescription::buildRenderResultCommand(builder.repository(), 1);
    // Zero would mean that the broker did not take the request, and the tests that wait on it
    // would then prove nothing.
    EXPECT_NE(m_broker.registerRequest(output), 0u);
    return output;
  }
  // Runs one update of 16 ms on the main queue and returns whether an update was applied. The
  // switch flag is a separate result, since a scene can be updated in place without a switch.
  bool step(bool* switched = nullptr) {
    bool sceneSwitched = false;
    const bool applied = api().update(m_camera, 0.016, sceneSwitched);
    if (switched != nullptr) {
      *switched = sceneSwitched;
    }
    return applied;
  }

  shared::SceneUpdateQueue m_main;
  shared::SceneUpdateQueue m_preview;
  shared::RenderRequestBroker m_broker;
  Uuid m_liveId = quillo::data::nilUuid();
  // The api's clock in nanoseconds; it moves only when a test changes it, so timeouts need no real
  // waiting.
  std::int64_t m_now = 0;
  quillo::cg::Camera m_camera{"CameraEntity"};
  // Declared last because it holds pointers to the queues and the broker above: members are
  // destroyed in reverse order, so it could not outlive them even without TearDown.
  std::unique_ptr<SceneApi> m_api;
};

TEST_F(SceneApiGLTest, AFullDescriptionWithARequestBecomesTheActiveScene) {
  SceneBuilder builder(sceneUuid(1), "First");
  builder.camera([](shared::CameraSettings& cs) { cs.nearPlane = 7.0f; });
  // This output description is not registered with the broker, so the second update below is
  // applied without a frame having to finish first.
  m_main.push(builder.take(shared::RenderOutputDescription::create(builder.repository())));
  kalvo::test::LogCapture log;
  bool switched = false;
  EXPECT_TRUE(step(&switched));
  EXPECT_TRUE(switched);
  ASSERT_NE(api().getActiveScene(), nullptr);
  EXPECT_EQ(api().activeSceneId(), sceneUuid(1));
  EXPECT_FLOAT_EQ(m_camera.getNear(), 7.0f) << "the scene's camera is applied";
  EXPECT_TRUE(log.contains("Render Result Requested"));

  // The same scene again: applied in place, no switch, the camera applied again.
  const auto scene = api().getActiveScene();
  builder.camera([](shared::CameraSettings& cs) { cs.nearPlane = 8.0f; });
  m_main.push(builder.take(shared::RenderOutputDescription::create(builder.repository())));
  EXPECT_TRUE(step(&switched));
  EXPECT_FALSE(switched);
  EXPECT_EQ(api().getActiveScene(), scene);
  EXPECT_FLOAT_EQ(m_camera.getNear(), 8.0f);
}

TEST_F(SceneApiGLTest, TwoReasonsAreJoined) {
  SceneBuilder builder(sceneUuid(1));
  // The live id must be set before the step: it gives the same update a second reason for
  // activation, and the log has to name both.
  m_liveId = sceneUuid(1);
  m_main.push(builder.take(shared::RenderOutputDescription::create(builder.repository())));
  kalvo::test::LogCapture log;
  EXPECT_TRUE(step());
  EXPECT_TRUE(log.contains("Render Result Requested & Live Mode Requested"));
}

TEST_F(SceneApiGLTest, ADescriptionWithoutRenderSettingsIsDroppedAndItsRequestFails) {
  // The repository gets scene settings only. The output is put together by hand, with a fixed
  // ticket, so that the broker can be asked about it after the update was dropped.
  shared::SceneRepository bare(sceneUuid(3));
  bare.setSceneSettings(shared::SceneSettings(sceneUuid(3)));
  auto output = std::make_shared<shared::RenderOutputDescription>(sceneUuid(3), "Bare");
  output->ticket = 99;
  output->targets = {shared::RenderTargetId{1, 0}};
  ASSERT_EQ(m_broker.registerRequest(output), 99u);
  m_main.push(std::make_shared<shared::SceneUpdateDescription>(bare, output));
  EXPECT_FALSE(step());
  EXPECT_EQ(api().getSceneCount(), 0u);
  EXPECT_FALSE(m_broker.hasRequest(99)) << "the request is never served: it must not read as pending";
  EXPECT_EQ(m_broker.registerRequest(output), 99u) << "and the scene can be asked for again";
}

TEST_F(SceneApiGLTest, MainUpdatesWaitForTheActiveRenderButRemovalsPass) {
  SceneBuilder first(sceneUuid(1), "First");
  SceneBuilder second(sceneUuid(2), "Second");
  // Registering the request is what makes this scene block: its output stays active until
  // onFrameFinished() is called further down.
  m_main.push(first.take(request(first)));
  ASSERT_TRUE(step());
  ASSERT_TRUE(api().getActiveScene()->hasActiveOutputRequest());

  // Second scene is held back.
  m_main.push(second.take(shared::RenderOutputDescription::create(second.repository())));
  EXPECT_FALSE(step());
  EXPECT_EQ(api().activeSceneId(), sceneUuid(1));
  EXPECT_TRUE(api().hasMainUpdates());

  // A removal at the front passes.
  SceneBuilder third(sceneUuid(3), "Third");
  third.repository().markSceneRemoved();
  // Put the removal first: drain the held update, queue removal then it again.
  const auto held = m_main.pop();
  m_main.push(third.take());
  m_main.push(held);
  EXPECT_TRUE(step()) << "the removal is taken";
  EXPECT_FALSE(step()) << "the next one still waits";

  // The render finishes: updates flow again.
  api().getActiveScene()->onFrameFinished();
  bool switched = false;
  EXPECT_TRUE(step(&switched));
  EXPECT_TRUE(switched);
  EXPECT_EQ(api().activeSceneId(), sceneUuid(2));
}

TEST_F(SceneApiGLTest, ARenderThatNeverFinishesTimesOut) {
  SceneBuilder first(sceneUuid(1), "First");
  SceneBuilder second(sceneUuid(2), "Second");
  const auto output = request(first);
  m_main.push(first.take(output));
  ASSERT_TRUE(step());
  m_main.push(second.take(shared::RenderOutputDescription::create(second.repository())));
  // The first blocked step comes at 1 s on the clock. The next is 4 s later, within the 5 s limit,
  // and still waits; the last is 6 s later, past the limit, and lets the second scene in.
  api().setOutputTimeout(std::chrono::seconds(5));
  m_now = 1'000'000'000;
  EXPECT_FALSE(step());
  m_now += 4'000'000'000;
  EXPECT_FALSE(step());
  m_now += 2'000'000'000;
  kalvo::test::LogCapture log;
  EXPECT_TRUE(step());
  EXPECT_EQ(api().activeSceneId(), sceneUuid(2));
  EXPECT_FALSE(m_broker.hasRequest(output->ticket)) << "the stuck request is marked failed";
  EXPECT_TRUE(log.contains("did not finish in time"));
}

TEST_F(SceneApiGLTest, ARequestTheBrokerDroppedHoldsNothingBack) {
  SceneBuilder first(sceneUuid(1), "First");
  SceneBuilder second(sceneUuid(2), "Second");
  m_main.push(first.take(request(first)));
  ASSERT_TRUE(step());
  // No frame is finished here. The request's absence from the broker is enough to end the wait,
  // and the clock has not moved, so the timeout plays no part.
  m_broker.removeSceneRequests(sceneUuid(1));
  m_main.push(second.take(shared::RenderOutputDescription::create(second.repository())));
  EXPECT_TRUE(step());
  EXPECT_EQ(api().activeSceneId(), sceneUuid(2));
}

TEST_F(SceneApiGLTest, ARemovedActiveSceneStaysUntilAnotherIsActiveAndIsThenErased) {
  struct Case {
    const char* name;
    std::string sceneName;
  };
  for (const Case& c : {Case{"named", "First"}, Case{"without a name", ""}}) {
    SCOPED_TRACE(c.name);
    // Each case starts with an api that has no scenes. The shared queue is already empty, since
    // the previous case applied all three of its updates.
    m_api.reset();
    SceneBuilder first(sceneUuid(1), c.sceneName);
    SceneBuilder second(sceneUuid(2), "Second");
    m_main.push(first.take(shared::RenderOutputDescription::create(first.repository())));
    ASSERT_TRUE(step());
    // A weak pointer, so that the test itself does not keep the scene alive and expired() can show
    // that the api released it.
    const std::weak_ptr<PrydenScene> removed = api().getActiveScene();

    first.repository().markSceneRemoved();
    // A removal carries no output description. The active scene is only marked as removed, so
    // there is still something to draw until a successor is active.
    m_main.push(first.take());
    EXPECT_TRUE(step());
    ASSERT_EQ(api().getActiveScene(), removed.lock());
    EXPECT_TRUE(api().getActiveScene()->isRemoved());
    EXPECT_EQ(api().getSceneCount(), 1u);

    m_main.push(second.take(shared::RenderOutputDescription::create(second.repository())));
    kalvo::test::LogCapture log;
    EXPECT_TRUE(step());
    EXPECT_EQ(api().activeSceneId(), sceneUuid(2));
    EXPECT_EQ(api().getSceneCount(), 1u);
    EXPECT_EQ(api().findScene(sceneUuid(1)), nullptr);
    EXPECT_TRUE(removed.expired()) << "its GPU resources are freed";
    EXPECT_TRUE(log.contains("-- Removing scene: " + c.sceneName + " " + quillo::data::uuidToString(sceneUuid(1))));
  }
}

TEST_F(SceneApiGLTest, AFullDescriptionReplacesTheRemovedActiveScene) {
  {
    SceneBuilder first(sceneUuid(1), "First");
    m_main.push(first.take(shared::RenderOutputDescription::create(first.repository())));
    ASSERT_TRUE(step());
    first.repository().markSceneRemoved();
    m_main.push(first.take());
    ASSERT_TRUE(step());
  }
  const std::weak_ptr<PrydenScene> old = api().getActiveScene();
  SceneBuilder again(sceneUuid(1), "First again");
  m_main.push(again.take(shared::RenderOutputDescription::create(again.repository())));
  kalvo::test::LogCapture log;
  bool switched = false;
  EXPECT_TRUE(step(&switched));
  // The id is the same as before, yet this counts as a switch because a new scene object takes the
  // place of the removed one. An update of a scene that was not removed keeps its object and
  // reports no switch.
  EXPECT_TRUE(switched);
  EXPECT_TRUE(old.expired());
  ASSERT_NE(api().getActiveScene(), nullptr);
  EXPECT_FALSE(api().getActiveScene()->isRemoved());
  EXPECT_EQ(api().getActiveScene()->getSceneName(), "First again");
  EXPECT_TRUE(log.contains("Render Result Requested & Active Scene Replaced"));
}

TEST_F(SceneApiGLTest, AnInactiveSceneIsErasedAtOnce) {
  SceneBuilder first(sceneUuid(1));
  m_main.push(first.take());  // no request: built, not activated
  EXPECT_TRUE(step());
  EXPECT_EQ(api().getActiveScene(), nullptr);
  EXPECT_EQ(api().getSceneCount(), 1u);
  // Nothing is active, so the removal needs no successor: one step takes the count from 1 to 0.
  first.repository().markSceneRemoved();
  m_main.push(first.take());
  EXPECT_TRUE(step());
  EXPECT_EQ(api().getSceneCount(), 0u);
}

TEST_F(SceneApiGLTest, ARemovedSceneGivesBackItsShadowLayers) {
  // The manager is not handed to the api, yet the scene's spot light takes its layer from it. It
  // is local to the test, so the scene has to be removed before the end of the test, while the api
  // lives on until TearDown.
  ShadowMemoryManager shadowMemory(ShadowSamplers{});
  SceneBuilder builder(sceneUuid(1));
  shared::Light light = test::makeLight(5, shared::Light::typeSpot, 1);
  light.shadow.shadowMap.sizePx = 256;
  builder.light(light);
  m_main.push(builder.take());
  ASSERT_TRUE(step());
  int layers = 0;
  // The layer count comes back through the pointer: 1 for the single spot light, and 0 once its
  // scene is erased.
  shadowMemory.getMemoryStatistics(&layers);
  EXPECT_EQ(layers, 1);
  builder.repository().markSceneRemoved();
  m_main.push(builder.take());
  ASSERT_TRUE(step());
  EXPECT_EQ(api().getSceneCount(), 0u);
  shadowMemory.getMemoryStatistics(&layers);
  EXPECT_EQ(layers, 0);
}

TEST_F(SceneApiGLTest, PreviewUpdatesNeverTouchTheActiveScene) {
  SceneBuilder main(sceneUuid(1));
  m_main.push(main.take(shared::RenderOutputDescription::create(main.repository())));
  ASSERT_TRUE(step());
  // Kept as a pointer so that the later checks compare the object itself; a rebuilt scene with the
  // same id would fail them.
  const auto active = api().getActiveScene();

  SceneBuilder preview(sceneUuid(5), "Preview");
  m_preview.push(preview.take(shared::RenderOutputDescription::create(preview.repository())));
  EXPECT_TRUE(api().updateSecondaryScene(m_camera, 0.016));
  ASSERT_NE(api().getSecondaryScene(), nullptr);
  EXPECT_EQ(api().getSecondaryScene()->getId(), sceneUuid(5));
  EXPECT_EQ(api().getActiveScene(), active);

  // This repository has no settings and the update has no output. It is refused, and the earlier
  // preview scene is dropped as well instead of staying on show.
  shared::SceneRepository bare(sceneUuid(6));
  m_preview.push(std::make_shared<shared::SceneUpdateDescription>(bare, nullptr));
  EXPECT_FALSE(api().updateSecondaryScene(m_camera, 0.016));
  EXPECT_EQ(api().getSecondaryScene(), nullptr);
  EXPECT_EQ(api().getActiveScene(), active);
}

TEST_F(SceneApiGLTest, AFrameSequenceStartResetsTheCameraHistory) {
  SceneBuilder builder(sceneUuid(1));
  builder.renderSettings([](shared::RenderSettings& rs) {
    rs.frameSequenceEnabled = true;
    rs.relativeFrame = 0;
  });
  // The camera is moved before the sequence starts. At relative frame 0 the previous view must
  // equal the current one, or the first frame would show motion from a view outside the sequence.
  m_camera.updateViewMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(50, 0, 0)));
  m_main.push(builder.take(shared::RenderOutputDescription::create(builder.repository())));
  ASSERT_TRUE(step());
  EXPECT_EQ(m_camera.getPreviousViewMatrix(), m_camera.getViewMatrix());
}

}  // namespace
}  // namespace pryden
