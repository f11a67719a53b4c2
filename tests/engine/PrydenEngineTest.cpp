/*
 * Runs the engine's main loop against fakes that write their calls into one shared journal, so
 * that tests can compare the order of steps across the window, renderer, scene API and UI. Time
 * comes from a list of clock steps, and shader compilation from two counters, which makes the
 * number of iterations predictable. A test normally calls initialize(), arranges scenes, queued
 * updates and clock steps, calls run(), and then reads the journal, the recorded frames and the
 * registry. The engine owns the fakes; the fixture keeps plain pointers to them for setup and
 * inspection.
 */
#include "engine/PrydenEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "base/data/qRuntimeLogger.h"
#include "detail/EngineFakes.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/EngineSettings.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SettingsRegistry.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/SceneUpdateDescription.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

using test::FakeClock;
using test::Journal;

// Clock steps are in nanoseconds: 16 * ms is 16 ms, and a bare 900000 is 0.9 ms.
constexpr std::int64_t ms = 1000000;

// Builds the engine with every outside dependency replaced, but leaves initialize() to the tests,
// since some of them check the state before it or its failures.
class PrydenEngineTest : public testing::Test {
protected:
  void SetUp() override {
    m_registry.registerEngineDefaults(m_registry.settings(), shared::VersionInformation{}, 3);
    EngineComponents components;
    auto window = std::make_unique<test::FakeWindow>(m_journal, m_clock);
    m_window = window.get();
    components.window = std::move(window);
    auto renderer = std::make_unique<test::FakeRenderer>(m_journal);
    m_renderer = renderer.get();
    components.renderer = std::move(renderer);
    components.exporter = std::make_unique<test::FakeExporter>(m_journal);
    components.composer = std::make_unique<test::FakeComposer>(m_journal);
    components.presenter = std::make_unique<test::FakePresenter>(m_journal);
    auto presentation = std::make_unique<test::FakePresentation>(m_journal, m_renderApi, m_camera);
    m_presentation = presentation.get();
    components.presentation = std::move(presentation);
    // The engine calls this during initialize(), once the window is set up. Until then m_sceneApi
    // is null, which the failure test relies on.
    components.sceneApiFactory = [this](shared::SceneUpdateQueue& main, shared::SceneUpdateQueue& preview,
                                        shared::IRenderApi& renderApi) {
      auto sceneApi = std::make_unique<test::FakeSceneApi>(m_journal, main, preview, renderApi);
      m_sceneApi = sceneApi.get();
      return sceneApi;
    };
    // Neither clock nor sleep touches real time: sleeping is merely counted, so a test can tell
    // how many iterations had nothing to do.
    components.clock = [this] { return m_clock.now; };
    components.sleep = [this](std::chrono::milliseconds) { ++m_clock.sleeps; };
    components.compilingShaderCount = [this] { return m_compiling; };
    // Plays a compiler that finishes all shaders at once after a number of polls. With
    // m_compilingRounds at 3, the first two calls still report the full count and the third drops
    // it to 0.
    components.updateCompilingShaders = [this] {
      if (m_compiling > 0 && --m_compilingRounds <= 0) {
        m_compiling = 0;
      }
      return m_compiling;
    };
    components.systemInformation = [] {
      SystemInformation information;
      information.glVendor = "Fake";
      return information;
    };
    components.registry = &m_registry;
    auto ui = std::make_unique<test::FakeUi>(m_journal);
    m_ui = ui.get();
    // Counts the calls that pump application messages, which come once per update cycle.
    m_engine = std::make_unique<PrydenEngine>(m_mainQueue, m_previewQueue, m_broker, std::move(ui), [this] {
      ++m_applicationMessages;
    }, std::move(components));
    // The render API and the camera belong to the engine, so these pointers can be set only now,
    // after the fakes that work with them were created.
    m_renderApi = &m_engine->getRenderApi();
    m_camera = &m_engine->getCamera();
  }

  // Clears the journal afterwards, so the lists that tests compare start with the first call after
  // the setup.
  void initialize() {
    ASSERT_TRUE(m_engine->initialize(m_settings, {}));
    m_journal.clear();
  }

  // The description carries no content of its own; its presence in the queue makes the engine ask
  // the scene API for an update. Which scene comes out is set through nextActive on the fake.
  void queueMain() { m_mainQueue.push(std::make_shared<shared::SceneUpdateDescription>(m_repository, nullptr)); }
  void queuePreview() {
    m_previewQueue.push(std::make_shared<shared::SceneUpdateDescription>(m_repository, nullptr));
  }
  std::shared_ptr<test::FakeScene> makeScene(const std::string& name) {
    return std::make_shared<test::FakeScene>(m_journal, name);
  }
  // Tells whether an entry occurs at all, regardless of its position or number; tests that care
  // about order compare the whole journal.
  bool journalHas(const std::string& entry) const {
    return std::find(m_journal.begin(), m_journal.end(), entry) != m_journal.end();
  }

  Journal m_journal;
  FakeClock m_clock;
  std::size_t m_compiling = 0;
  int m_compilingRounds = 0;
  int m_applicationMessages = 0;
  SettingsRegistry m_registry;
  std::shared_ptr<EngineSettings> m_settings = std::make_shared<EngineSettings>();
  shared::SceneUpdateQueue m_mainQueue;
  shared::SceneUpdateQueue m_previewQueue;
  shared::RenderRequestBroker m_broker;
  shared::SceneRepository m_repository{quillo::data::uuidFromString("11111111-2222-4333-8444-555555555555")};
  // Not owned. They stay valid after the unique_ptrs are moved into the engine, because the
  // objects themselves do not move, and they dangle once m_engine is reset.
  test::FakeWindow* m_window = nullptr;
  test::FakeRenderer* m_renderer = nullptr;
  test::FakePresentation* m_presentation = nullptr;
  test::FakeSceneApi* m_sceneApi = nullptr;
  test::FakeUi* m_ui = nullptr;
  shared::IRenderApi* m_renderApi = nullptr;
  quillo::cg::Camera* m_camera = nullptr;
  // Declared last so that it is destroyed first, while the journal, the queues, the broker and the
  // registry that it refers to still exist.
  std::unique_ptr<PrydenEngine> m_engine;
};

// The whole journal is compared, so an added, missing or reordered step fails the test. The status
// goes from 1 to 2, and the DebugContext setting must reach both the window and the registry.
TEST_F(PrydenEngineTest, InitializeSetsUpEverythingInOrder) {
  EXPECT_EQ(m_renderApi->getRenderStatus(), 1);
  m_settings->applicationSettings.setInt("DebugContext", 1);
  ASSERT_TRUE(m_engine->initialize(m_settings, {}));
  const Journal expected = {"setupDisplay",       "ui.setupInputHandler",       "ui.load",
                            "renderer.initialize 64x48", "exporter.initialize", "composer.setupCompositions",
                            "presenter.initialize"};
  EXPECT_EQ(m_journal, expected);
  EXPECT_EQ(m_renderApi->getRenderStatus(), 2);
  EXPECT_EQ(m_window->display.title, "KALVO");
  EXPECT_EQ(m_window->display.samples, 4);
  EXPECT_TRUE(m_window->display.debugContext);
  EXPECT_EQ(m_registry.settings().getInt("DebugContext", 0), 1);
  ASSERT_NE(m_sceneApi, nullptr);
  EXPECT_EQ(m_renderApi->getSystemInformation().at("glVendor").as_string(), "Fake");
  // A horizontal field of view of 45 degrees looking down -z from (0, 0, 5).
  EXPECT_NEAR(m_camera->getHorizontalFov(), glm::pi<float>() / 4.0f, 1e-4f);
  // The last column of the inverted view matrix is the camera's position in the world.
  EXPECT_NEAR(glm::inverse(m_camera->getViewMatrix())[3].z, 5.0f, 1e-5f);

  // Calls the window's listeners by hand to check that changes are written back to the user
  // settings. The defaults given below are the opposite of the expected values, so a setting that
  // was not stored would fail.
  m_window->vsync(false);
  m_window->alwaysOnTop(true);
  EXPECT_FALSE(m_settings->userSettings.getBool("WindowVsync", true));
  EXPECT_TRUE(m_settings->userSettings.getBool("WindowAlwaysOnTop", false));
}

// Missing settings fail before any fake is called, though the status already reads 2. A window
// that cannot be set up stops the sequence before the scene API and the renderer are created or
// initialised.
TEST_F(PrydenEngineTest, InitializeFailures) {
  EXPECT_FALSE(m_engine->initialize(nullptr, {}));
  EXPECT_EQ(m_renderApi->getRenderStatus(), 2);
  m_engine->run({});  // without settings: returns at once
  EXPECT_TRUE(m_journal.empty());

  m_window->setupSucceeds = false;
  EXPECT_FALSE(m_engine->initialize(m_settings, {}));
  EXPECT_EQ(m_sceneApi, nullptr);
  EXPECT_FALSE(journalHas("renderer.initialize 64x48"));
}

TEST_F(PrydenEngineTest, UpdateCyclesFollowTheAccumulator) {
  initialize();
  // First iteration: no time has passed. Then 16 ms (nine cycles, the remainder carries), 1 ms
  // (five), 0.9 ms (no whole millisecond: none), 40 ms (capped at nine).
  m_clock.steps = {16 * ms, 1 * ms, 900000, 40 * ms};
  m_engine->run({});
  // The window records running totals, so the cycles of a frame are the difference to the total
  // before it: 9, 14 and 23 give 9, 5 and 9.
  std::vector<int> cycles;
  int previous = 0;
  for (int total : m_window->cyclesPerRender) {
    cycles.push_back(total - previous);
    previous = total;
  }
  EXPECT_EQ(cycles, (std::vector<int>{9, 5, 9}));
  EXPECT_EQ(m_clock.sleeps, 2);  // the first and the 0.9 ms iteration
  // The sum of the cycles above: 9 + 5 + 9.
  EXPECT_EQ(m_applicationMessages, 23);
  // Five iterations give three frames, since the two without a whole millisecond sleep instead of
  // rendering.
  ASSERT_EQ(m_presentation->frames.size(), 3u);
  EXPECT_FLOAT_EQ(m_presentation->frames[0].frameTime, 0.016f);
  EXPECT_FLOAT_EQ(m_presentation->frames[1].frameTime, 0.001f);
}

// The same 1 ms step as in the test above, but with no remainder carried in from a longer frame;
// the count is five in both cases.
TEST_F(PrydenEngineTest, FreshOneMillisecondFrameRunsFiveCycles) {
  initialize();
  m_clock.steps = {1 * ms};
  m_engine->run({});
  EXPECT_EQ(m_window->cyclesPerRender, std::vector<int>{5});
}

// The fakes append the render status at the time of the call to their entries, so one comparison
// pins both the order and the status. The preview update comes before the main scene is rendered,
// and presenting the frame is already back at status 4.
TEST_F(PrydenEngineTest, RenderStatusMovesThroughUpdatesAndRendering) {
  initialize();
  m_sceneApi->secondary = makeScene("preview");
  m_sceneApi->nextActive = makeScene("main");
  queuePreview();
  queueMain();
  m_clock.steps = {16 * ms};
  std::vector<int> events;
  // Returning false lets the loop go on; it ends here because the clock steps run out.
  m_engine->run([&](int event) {
    events.push_back(event);
    return false;
  });
  const Journal expected = {
      "updateSecondaryScene status 5", "preview.updateCamera", "renderScene status 5", "update status 6", "presentFrame status 4", "ui.draw", "swapBuffers",
  };
  Journal relevant;
  // Leaves out key handling and shader reloads, which may fall into the same frame but are not
  // what this test is about.
  for (const auto& entry : m_journal) {
    if (entry.find("onKey") == std::string::npos && entry.find("reload") == std::string::npos) {
      relevant.push_back(entry);
    }
  }
  EXPECT_EQ(relevant, expected);
  // A single event, because the first iteration has no time to work with and draws nothing.
  EXPECT_EQ(events, std::vector<int>{2});
  EXPECT_EQ(m_renderApi->getRenderStatus(), 4);
}

// The preview is drawn with the engine's one view camera, so its matrix has to be replaced for
// that render and put back before the main scene uses it.
TEST_F(PrydenEngineTest, PreviewRenderBorrowsTheViewCameraAndRestoresIt) {
  initialize();
  const glm::mat4 view = m_camera->getViewMatrix();
  auto preview = makeScene("preview");
  // Differs from the start view, so a render that kept the old camera would be noticed.
  preview->sceneView = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
  m_sceneApi->secondary = preview;
  m_sceneApi->active = makeScene("main");
  queuePreview();
  m_clock.steps = {16 * ms};
  m_engine->run({});
  ASSERT_EQ(m_presentation->renderedViews.size(), 1u);
  EXPECT_EQ(m_presentation->renderedViews[0], preview->sceneView);
  EXPECT_EQ(m_camera->getViewMatrix(), view);
  // After the preview render the active scene is marked as changed, and the mesh names in the
  // registry are those of the main scene, not of the preview.
  EXPECT_TRUE(m_sceneApi->active->isChanged());
  EXPECT_EQ(m_registry.get<SceneContentMetaData>()->meshNames, std::vector<std::string>{"main"});
}

// The switch is reported to the first frame and withdrawn for the second, so code that reacts to
// it runs once per switch.
TEST_F(PrydenEngineTest, SceneSwitchReachesTheFrameAndTheSettings) {
  initialize();
  // Set to the opposite of the expected result, so the true further down can only come from the
  // scene.
  m_registry.get<ClusteredShadingSettings>()->activateClusteredShading = false;
  m_sceneApi->nextActive = makeScene("main");
  queueMain();
  m_renderApi->setLiveId(quillo::data::uuidFromString("11111111-2222-4333-8444-555555555555"));
  m_clock.steps = {16 * ms, 16 * ms};
  m_engine->run({});
  ASSERT_EQ(m_presentation->frames.size(), 2u);
  EXPECT_TRUE(m_presentation->frames[0].sceneSwitched);
  EXPECT_TRUE(m_presentation->frames[0].live);
  EXPECT_FALSE(m_presentation->frames[1].sceneSwitched);
  EXPECT_TRUE(m_registry.get<ClusteredShadingSettings>()->activateClusteredShading);
  EXPECT_EQ(m_registry.get<SceneContentMetaData>()->meshNames, std::vector<std::string>{"main"});
}

// Only an applied scene change moves the revision that the scene information waits for.
TEST_F(PrydenEngineTest, SceneRevisionCountsAppliedChangesOnly) {
  initialize();
  EXPECT_EQ(m_engine->getSceneRevision(), 0u);
  m_clock.steps = {16 * ms, 16 * ms};
  m_engine->run({});
  EXPECT_EQ(m_engine->getSceneRevision(), 0u) << "frames without updates";
  // The runs share one engine, so the revision adds up: 0 after idle frames, 1 after the main
  // update even though two frames are drawn, and still 1 after the preview.
  m_sceneApi->nextActive = makeScene("main");
  queueMain();
  m_clock.steps = {16 * ms, 16 * ms};
  m_engine->run({});
  EXPECT_EQ(m_engine->getSceneRevision(), 1u);
  queuePreview();
  m_clock.steps = {16 * ms};
  m_engine->run({});
  EXPECT_EQ(m_engine->getSceneRevision(), 1u) << "a material preview leaves the active scene as it was";
}

// The developer window looks through a light's shadow camera and comes back.
TEST_F(PrydenEngineTest, CameraMatricesAndResetOfTheViewCamera) {
  initialize();
  // Kept for the exact comparison after the reset; no tolerance is needed because resetCamera()
  // has to arrive at the same matrices as initialize() did.
  const glm::mat4 startView = m_camera->getViewMatrix();
  const glm::mat4 startProjection = m_camera->getProjectionMatrix();
  const glm::mat4 view = glm::lookAt(glm::vec3(10, 20, 30), glm::vec3(0), glm::vec3(0, 1, 0));
  // Orthographic on purpose: the projection must be taken over as a plain matrix, for which the
  // camera has its own projection type.
  const glm::mat4 projection = glm::ortho(-5.0f, 5.0f, -5.0f, 5.0f, 1.0f, 50.0f);
  m_engine->setCameraMatrices(view, projection);
  EXPECT_EQ(m_camera->getViewMatrix(), view);
  EXPECT_EQ(m_camera->getProjectionMatrix(), projection);
  EXPECT_EQ(m_camera->getProjectionType(), quillo::cg::ProjectionType::Matrix);
  EXPECT_EQ(&m_engine->getActiveCamera(), m_camera) << "the view camera, not the debug camera";

  m_engine->resetCamera();
  EXPECT_EQ(m_camera->getProjectionType(), quillo::cg::ProjectionType::Perspective);
  EXPECT_EQ(m_camera->getViewMatrix(), startView);
  EXPECT_EQ(m_camera->getProjectionMatrix(), startProjection);
  // 45 degrees across the 64 x 48 framebuffer: the x scale of the projection is 1 / tan(22.5 deg).
  EXPECT_NEAR(m_camera->getProjectionMatrix()[0][0], 1.0f / std::tan(glm::pi<float>() / 8.0f), 1e-5f);
  EXPECT_FLOAT_EQ(m_camera->getAspectRatio(), 64.0f / 48.0f);
  EXPECT_FLOAT_EQ(m_camera->getFar(), 5000.0f);
  EXPECT_EQ(glm::vec3(m_camera->getTransform()[3]), glm::vec3(0, 0, 5));
}

// Zero is a valid period, a negative one is refused, and the refusal leaves the last accepted
// value in place. The engine answers this before initialize() too.
TEST_F(PrydenEngineTest, GracePeriodIsTheComposersAndRefusesNegativeValues) {
  EXPECT_EQ(m_engine->getGracePeriod(), 1000);
  EXPECT_TRUE(m_engine->setGracePeriod(0));
  EXPECT_EQ(m_engine->getGracePeriod(), 0);
  EXPECT_TRUE(m_engine->setGracePeriod(60000));
  EXPECT_FALSE(m_engine->setGracePeriod(-1));
  EXPECT_EQ(m_engine->getGracePeriod(), 60000);
}

TEST_F(PrydenEngineTest, ChangedSceneSettingsAndShaderFeaturesAreSynchronised) {
  initialize();
  auto scene = makeScene("main");
  // Marks the scene as changed without queuing an update, so the settings below must be taken over
  // because of this flag alone.
  scene->changed = true;
  scene->volumetrics = false;
  m_sceneApi->active = scene;
  *m_registry.getUseReverseZBuffer() = true;
  // An error raised before the run; the loop must have cleared it by the end.
  m_window->glError = true;
  m_clock.steps = {16 * ms};
  m_engine->run({});
  EXPECT_EQ(m_registry.get<RenderDebugSettings>()->motionBlurLoopCount, 3);
  EXPECT_FALSE(m_registry.get<ClusteredShadingSettings>()->activateClusteredShading);
  EXPECT_TRUE(m_renderer->reverseZ);
  EXPECT_TRUE(m_camera->isReverseDepth());
  // Counted, because journalHas() would not notice a second reload in the same run.
  EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "renderer.reloadShaders"), 1);
  EXPECT_TRUE(journalHas("main.reloadMaterialShaders"));
  EXPECT_FALSE(m_window->glError);
}

TEST_F(PrydenEngineTest, WhileShadersCompileNothingRendersAndTheWindowCanClose) {
  initialize();
  // Three polls are needed until the count drops to 0. With four clock steps the loop makes five
  // iterations: two that wait, one that both polls and renders, and two that just render.
  m_compiling = 3;
  m_compilingRounds = 3;
  m_clock.steps = {16 * ms, 16 * ms, 16 * ms, 16 * ms};
  std::vector<std::pair<int, int>> events;  // event, render status at the time
  m_engine->run([&](int event) {
    events.emplace_back(event, m_renderApi->getRenderStatus());
    return false;
  });
  // Two iterations only wait; the third finds the last shader done and renders, as do the rest.
  const std::vector<std::pair<int, int>> expected = {{1, 3}, {1, 3}, {1, 3}, {2, 4}, {2, 4}, {2, 4}};
  // Event 1 with status 3 is the waiting step and event 2 with status 4 a rendered frame. The
  // third iteration reports both.
  EXPECT_EQ(events, expected);
  EXPECT_EQ(m_presentation->frames.size(), 3u);

  // Still compiling and the window closes: the loop ends.
  m_compiling = 1;
  // Far more rounds than iterations, so the shaders stay unfinished and only the closing window
  // can end the loop.
  m_compilingRounds = 1000;
  m_clock.steps = {};
  events.clear();
  m_engine->run([&](int event) {
    events.emplace_back(event, 0);
    return false;
  });
  EXPECT_EQ(events.size(), 1u);
}

// There are two ways to stop early, and each is tested with clock steps to spare so that running
// out of time cannot be the reason. The first run stops on the close request, the second when the
// callback returns true.
TEST_F(PrydenEngineTest, CloseRequestAndFrameCallbackEndTheLoop) {
  initialize();
  m_sceneApi->active = makeScene("main");
  m_clock.steps = {16 * ms, 16 * ms, 16 * ms};
  int frames = 0;
  m_engine->run([&](int) {
    if (++frames == 1) {
      m_renderApi->closeRenderer();
    }
    return false;
  });
  EXPECT_EQ(frames, 1);
  // The request outlives run(), so without this call the second run would still find it.
  m_renderApi->clearCloseRequest();
  frames = 0;
  m_clock.steps = {16 * ms, 16 * ms, 16 * ms};
  m_engine->run([&](int) { return ++frames == 2; });
  EXPECT_EQ(frames, 2);
}

TEST_F(PrydenEngineTest, HiddenWindowRestoresItsPlacementHidden) {
  initialize();
  m_window->placement = std::make_shared<WindowPlacement>();
  m_window->placement->right = 100;
  m_window->placement->bottom = 100;
  // Changed after initialize(), so the check covers the point where run() restores the placement.
  // No clock steps are needed for that.
  m_settings->applicationSettings.setBool("WindowHidden", true);
  m_engine->run({});
  EXPECT_EQ(m_window->restoredState, WindowPlacement::showHide);
}

TEST_F(PrydenEngineTest, KeyTable) {
  initialize();
  m_sceneApi->active = makeScene("main");
  // The third argument is the action: 1 is a press, while the release at the end of the test
  // passes 0.
  const auto press = [&](std::int32_t key, std::int32_t mods = 0) { m_window->keyListener(key, 0, 1, mods); };

  // Render mode 3: modifiers do not reach the camera controller.
  press(65, 4);
  EXPECT_FALSE(m_engine->getCameraController().isAlt());
  // The same key press with the alt modifier is repeated in mode 2, where the camera controller
  // does receive it.
  m_registry.getRenderMode()->store(2);
  press(65, 4);
  EXPECT_TRUE(m_engine->getCameraController().isAlt());
  m_ui->wantsKeyboard = true;
  // A press without modifiers would switch alt off again. It stays on, which shows that the UI
  // kept the key from the camera controller.
  press(65, 0);
  EXPECT_TRUE(m_engine->getCameraController().isAlt());
  m_ui->wantsKeyboard = false;

  press(73);
  EXPECT_EQ(m_ui->command.executed, 1);
  // The UI command gets the splash scene's id, although another scene is active.
  EXPECT_EQ(quillo::data::uuidToString(m_ui->command.sceneId), PrydenEngine::splashSceneId);

  press(79);
  EXPECT_TRUE(journalHas("sceneApi.resetCamera"));

  // One tracer is shared by the whole process, so the request made here is cancelled below;
  // otherwise the next test to run a frame could start recording.
  auto& tracer = shared::qRuntimeLogger::getInstance();
  press(80);
  EXPECT_FALSE(tracer.isRequested());
  press(80, 2);
  EXPECT_TRUE(tracer.isRequested());
  tracer.cancelTrace(shared::qRuntimeLogger::frameTrace);

  // The key toggles the debug UI, but has no effect until the DebugContext setting is 1; after
  // that two presses switch it on and off again.
  press(298);
  EXPECT_FALSE(m_registry.settings().getBool("EnableDebugUi", false));  // "DebugContext" is 1 only with a debug context
  m_registry.settings().setInt("DebugContext", 1);
  press(298);
  EXPECT_TRUE(m_registry.settings().getBool("EnableDebugUi", false));
  press(298);
  EXPECT_FALSE(m_registry.settings().getBool("EnableDebugUi", false));

  // Keys that the engine handles itself are passed on to the active scene as well.
  EXPECT_TRUE(journalHas("main.onKey 298"));
  m_window->keyListener(73, 0, 0, 0);  // a release runs no command
  EXPECT_EQ(m_ui->command.executed, 1);
}

// Reloading drops requests that are still open and keeps finished ones, so ticket 1 can still be
// fetched while ticket 2 is gone. The journal pins the order in which the four components reload.
TEST_F(PrydenEngineTest, F6ReloadsShadersAndKeepsFinishedResults) {
  initialize();
  // Builds a minimal request with a ticket chosen by the test; registerRequest() gives the same
  // number back.
  auto request = [](std::uint64_t ticket) {
    auto description = std::make_shared<shared::RenderOutputDescription>(quillo::data::nilUuid(), "s");
    description->ticket = ticket;
    description->targets = {{1, 0}};
    return description;
  };
  ASSERT_EQ(m_broker.registerRequest(request(1)), 1u);
  ASSERT_EQ(m_broker.registerRequest(request(2)), 2u);
  m_broker.finishedRequest(1);
  m_window->keyListener(295, 0, 1, 0);
  const Journal expected = {"renderer.reloadShaders", "exporter.reloadShaders", "presenter.reloadShaders",
                            "composer.reloadShaders"};
  EXPECT_EQ(m_journal, expected);
  EXPECT_TRUE(m_broker.hasRequest(1));
  EXPECT_FALSE(m_broker.hasRequest(2));
}

TEST_F(PrydenEngineTest, KeyboardInputMovesTheActiveCamera) {
  initialize();
  m_sceneApi->active = makeScene("main");
  m_window->input.keys = {IInputSource::keyW};
  // The camera starts at z = 5 looking down -z, so moving forward must make this value smaller.
  const float before = glm::inverse(m_camera->getViewMatrix())[3].z;
  m_clock.steps = {16 * ms, 16 * ms};
  m_engine->run({});
  EXPECT_LT(glm::inverse(m_camera->getViewMatrix())[3].z, before);
}

TEST_F(PrydenEngineTest, CullingFollowsTheDebugSwitch) {
  initialize();
  // Lies at z 100 to 102, behind a camera at z = 5 that looks down -z. It is rejected while
  // culling is on and accepted once the switch is off.
  const quillo::cg::BoundingBox behind(glm::vec3(-1, -1, 100), glm::vec3(1, 1, 102));
  m_camera->updateProjection();
  EXPECT_FALSE(m_renderer->predicate(behind));
  m_registry.get<RenderDebugSettings>()->cullAgainstCamera = false;
  EXPECT_TRUE(m_renderer->predicate(behind));
}

// The window shows the material-preview scene while it is toggled into view, and nothing (not the
// active scene) when there is no preview scene yet.
TEST_F(PrydenEngineTest, PresentedSceneFollowsTheSecondaryToggle) {
  EXPECT_EQ(m_engine->getPresentedScene(), nullptr) << "no scene API before initialisation";
  initialize();
  const auto main = makeScene("main");
  const auto preview = makeScene("preview");
  struct Case {
    const char* name;
    bool hasPreview;
    bool showSecondary;
    std::shared_ptr<test::FakeScene> expected;
  };
  const Case cases[] = {{"active scene", true, false, main},
                        {"secondary scene", true, true, preview},
                        {"secondary shown, none there", false, true, nullptr},
                        {"active scene without a preview", false, false, main}};
  m_sceneApi->active = main;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_sceneApi->secondary = c.hasPreview ? preview : nullptr;
    // The call is a toggle and its state carries over from row to row, so it is made just where
    // the state differs from the one wanted: before the second and the fourth row.
    if (m_engine->isShowingSecondaryScene() != c.showSecondary) {
      m_engine->toggleSecondarySceneView();
    }
    EXPECT_EQ(m_engine->getSecondaryScene(), m_sceneApi->secondary);
    EXPECT_EQ(m_engine->getPresentedScene(), c.expected);
  }
}

// Requests a trace by key, runs two steps, and expects the callback once and a file on disk. The
// tracer must have stopped recording by then.
TEST_F(PrydenEngineTest, CtrlPRecordsOneFrameAndHandsTheTraceOver) {
  kalvo::test::ScratchFolder temporary;
  const char* previous = std::getenv("TMPDIR");
  // Copied at once, because the pointer from getenv() may become invalid when setenv() changes the
  // variable.
  const std::string previousValue = previous != nullptr ? previous : "";
  // Redirects the temporary folder, so the trace lands in a scratch folder that can be searched.
  setenv("TMPDIR", temporary.path().c_str(), 1);
  initialize();
  std::vector<std::string> handed;
  m_engine->traceCallback = [&](const std::string& name) { handed.push_back(name); };
  m_window->keyListener(80, 0, 1, 2);
  m_clock.steps = {16 * ms, 16 * ms};
  m_engine->run({});
  // An unset variable is removed again and not set to an empty string, which would be a different
  // state for later code.
  if (previous != nullptr) {
    setenv("TMPDIR", previousValue.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(handed, std::vector<std::string>{PrydenEngine::traceFileName});
  EXPECT_FALSE(shared::qRuntimeLogger::getInstance().isTracing());
  bool written = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary.path())) {
    // Looks for a part of the file name in any subfolder, so the test depends neither on the rest
    // of the name nor on the folder layout.
    written = written || entry.path().filename().string().find("kalvo_standalone_performance") != std::string::npos;
  }
  EXPECT_TRUE(written);
}

// Presenter, composer and exporter let go first, then the scene API and the renderer, then the UI.
// The window comes last and stores its placement before it terminates. The journal belongs to the
// fixture, so it can still be read after the engine is gone.
TEST_F(PrydenEngineTest, DestructionOrder) {
  initialize();
  m_engine.reset();
  const Journal expected = {"presenter.release", "composer.release", "exporter.release", "sceneApi.destroyed",
                            "renderer.cleanup",  "ui.shutdown",      "storeWindowPlacement", "terminate"};
  EXPECT_EQ(m_journal, expected);
}

}  // namespace
}  // namespace pryden
