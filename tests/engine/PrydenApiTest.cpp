/*
 * Drives a PrydenApi over actual queues, a broker, a repository and a render API, with no render
 * thread behind them, and checks what calls return and what they leave in those objects. A test
 * usually adds scenes to the repository, calls the API and then drains the main and the preview
 * queue to see which updates were pushed. Queues, tickets and scenes keep their state between
 * calls, so table tests reset them before the next row. The load tests also replace the data root
 * and put a fake loader in the place of file parsing. One test passes null for the broker and the
 * render API to pin the fallback answers.
 */
#include "engine/PrydenApi.h"

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "base/data/Folders.h"
#include "engine/RenderApiImpl.h"
#include "settings/RenderMode.h"
#include "settings/SettingsRegistry.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneSettings.h"
#include "scenemodel/SceneUpdateDescription.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::data::Uuid;
using quillo::data::uuidFromString;
using quillo::logging::Level;

const Uuid documentScene = uuidFromString("11111111-2222-4333-8444-555555555555");
const Uuid previewScene = uuidFromString("22222222-2222-4333-8444-555555555555");
const Uuid otherScene = uuidFromString("33333333-2222-4333-8444-555555555555");
// No test adds this id to a repository, so a lookup of it has to fail. It also serves as the
// document of a preview that must survive the removal of another document.
const Uuid unknownScene = uuidFromString("44444444-2222-4333-8444-555555555555");

// Has to be nonzero, since render() refuses a target value of 0.
constexpr std::uint32_t beautyTarget = 1;

// Counts what the loader was asked; answers with a scene or nothing.
class FakeLoader : public ISceneLoader {
public:
  // The counter belongs to the test, because the loader itself is moved into the API and can no
  // longer be reached through its owner. It must outlive the last load().
  explicit FakeLoader(int* calls, bool succeeds = true) : m_calls(calls), m_succeeds(succeeds) {}
  std::shared_ptr<SceneDescription> load(const std::string& path, const Uuid& sceneId) override {
    // Counted before the outcome is decided, so a failing load still shows that the loader was
    // reached.
    ++*m_calls;
    lastPath = path;
    return m_succeeds ? std::make_shared<SceneDescription>(sceneId) : nullptr;
  }
  // Public so that a test can compare the path that the API passed on; it stays empty until the
  // first load().
  std::string lastPath;

private:
  int* m_calls;
  bool m_succeeds;
};

// Holds one API with its collaborators. Tests reach past the API into these members, both to set
// up a state and to check the effect of a call.
class PrydenApiTest : public testing::Test {
protected:
  // The mode must be registered before setRenderMode() writes through its pointer. The start value
  // 3 is one in which render() hands out tickets, as the tests that leave the mode alone expect.
  void SetUp() override { m_registry.registerSettings<SettingsKey::RenderMode>(3); }

  // Gives the scene of this id fresh settings, creating the scene if needed. The target decides
  // which queue its updates go to, and the document id ties a material preview to the scene it
  // belongs to. A nil document stands for no such tie.
  std::shared_ptr<SceneRepository> addScene(const Uuid& id, SceneRenderTarget target,
                                            const Uuid& document = quillo::data::nilUuid()) {
    auto scene = m_repository.getOrCreateScene(id);
    SceneSettings settings(id);
    settings.renderTarget = static_cast<std::int32_t>(target);
    settings.documentSceneId = document;
    scene->setSceneSettings(settings);
    return scene;
  }

  void setRenderMode(RenderMode mode) { m_registry.getRenderMode()->store(static_cast<std::int32_t>(mode)); }

  // Pops until the queue gives nothing and returns the updates in the order they came out. Tests
  // also call it just to throw away the updates of their setup, so that later counts cover a
  // single call.
  static std::vector<std::shared_ptr<SceneUpdateDescription>> drain(SceneUpdateQueue& queue) {
    std::vector<std::shared_ptr<SceneUpdateDescription>> updates;
    while (auto update = queue.pop()) {
      updates.push_back(update);
    }
    return updates;
  }

  // The order of these members matters: m_renderApi is built on m_registry, and m_api takes the
  // addresses of the queues, the broker, the repository and the render API, so it comes last and
  // is destroyed first.
  SettingsRegistry m_registry;
  RenderApiImpl m_renderApi{m_registry};
  SceneUpdateQueue m_mainQueue;
  SceneUpdateQueue m_previewQueue;
  RenderRequestBroker m_broker;
  ApplicationRepository m_repository;
  PrydenApi m_api{&m_mainQueue, &m_previewQueue, &m_broker, &m_repository, &m_renderApi};
};

// The render target of the scene picks the queue. The unknown scene and the null update are
// refused, and the sizes of one below show that neither refusal left anything in a queue.
TEST_F(PrydenApiTest, UpdatesOfMaterialPreviewsGoToThePreviewQueue) {
  const auto document = addScene(documentScene, SceneRenderTarget::EditorViewport);
  const auto preview = addScene(previewScene, SceneRenderTarget::MaterialPreview, documentScene);
  EXPECT_TRUE(m_api.activateScene(documentScene));
  EXPECT_TRUE(m_api.activateScene(previewScene));
  EXPECT_FALSE(m_api.activateScene(unknownScene));
  EXPECT_FALSE(m_api.queueSceneUpdate(nullptr));

  const auto main = drain(m_mainQueue);
  const auto previews = drain(m_previewQueue);
  ASSERT_EQ(main.size(), 1u);
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(main[0]->getSceneId(), documentScene);
  EXPECT_TRUE(main[0]->getOutput()->activation);
  EXPECT_EQ(previews[0]->getSceneId(), previewScene);
}

// The refused push comes first, while no live id is set, so the check proves that an unknown scene
// does not become live. The accepted push queues an ordinary update, unlike activateScene(), whose
// update has the activation flag set.
TEST_F(PrydenApiTest, PushSceneUpdateMakesOnlyAKnownSceneLive) {
  addScene(documentScene, SceneRenderTarget::LiveMode);
  EXPECT_FALSE(m_api.pushSceneUpdate(unknownScene));
  EXPECT_FALSE(m_renderApi.hasLiveId());
  EXPECT_TRUE(m_api.pushSceneUpdate(documentScene));
  EXPECT_EQ(m_renderApi.getLiveId(), documentScene);
  const auto main = drain(m_mainQueue);
  ASSERT_EQ(main.size(), 1u);
  EXPECT_FALSE(main[0]->getOutput()->activation);
}

// The decision table of render requests: what the broker already holds for the ticket, the render
// mode and the scene's kind decide what is queued and whether a ticket is handed out.
TEST_F(PrydenApiTest, RenderDecisionTable) {
  // Registered is reached by one render() that is left unserved, Finished by the same call
  // followed by finishedRequest(). Nothing means that the broker was just cleared.
  enum class Held { Nothing, Registered, Finished };
  struct Case {
    const char* name;
    SceneRenderTarget target;
    RenderMode mode;
    Held held;
    bool expectTicket;
    int expectMain;
    int expectPreview;
    bool expectActivation;
    bool expectRequest;  // the broker holds a request of the ticket afterwards
  };
  // Three outcomes stand out. A request still being served returns 0 and queues nothing, so
  // repeated calls do not pile up. A finished one returns its ticket again and merely activates
  // the scene, or queues nothing for a preview. In the forward, texture cache and export modes the
  // update is queued, yet the call returns 0 and the broker holds no request.
  const Case cases[] = {
      {"new request", SceneRenderTarget::EditorViewport, RenderMode::RenderResult, Held::Nothing, true, 1, 0, false,
       true},
      {"new request, deferred mode", SceneRenderTarget::EditorViewport, RenderMode::RenderDeferred, Held::Nothing, true,
       1, 0, false, true},
      {"new preview request", SceneRenderTarget::MaterialPreview, RenderMode::RenderResult, Held::Nothing, true, 0, 1,
       false, true},
      {"still being served", SceneRenderTarget::EditorViewport, RenderMode::RenderResult, Held::Registered, false, 0, 0,
       false, true},
      {"finished", SceneRenderTarget::EditorViewport, RenderMode::RenderResult, Held::Finished, true, 1, 0, true, true},
      {"finished preview", SceneRenderTarget::MaterialPreview, RenderMode::RenderResult, Held::Finished, true, 0, 0,
       false, true},
      {"forward mode serves no requests", SceneRenderTarget::EditorViewport, RenderMode::RenderForward, Held::Nothing,
       false, 1, 0, false, false},
      {"texture cache mode serves no requests", SceneRenderTarget::EditorViewport, RenderMode::TextureCache,
       Held::Nothing, false, 1, 0, false, false},
      {"export mode serves no requests", SceneRenderTarget::EditorViewport, RenderMode::RenderMultiPassExport,
       Held::Nothing, false, 1, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows reuse one scene id, so the scene and its tickets are dropped first. The removal goes to
    // the repository directly, because removing through the API would queue an update of its own
    // and spoil the counts.
    m_repository.removeScene(documentScene);
    m_broker.clearTicketRequests();
    const auto scene = addScene(documentScene, c.target);
    // The ticket follows from the scene and the target, so it can be computed ahead of the call.
    // The same inputs must give the same ticket, or the second render() of a row could not find
    // the request of the first.
    const auto expectedTicket = RenderOutputDescription::buildRenderResultCommand(*scene, beautyTarget)->ticket;
    if (c.held != Held::Nothing) {
      // The first request has to be made in a mode that registers requests, whatever mode the row
      // is about; the row's own mode is set after this block.
      setRenderMode(RenderMode::RenderResult);
      ASSERT_EQ(m_api.render(documentScene, beautyTarget, false), expectedTicket);
      if (c.held == Held::Finished) {
        m_broker.finishedRequest(expectedTicket);
      }
      // Discards the updates of the setup call, so the counts below belong to the call under test.
      drain(m_mainQueue);
      drain(m_previewQueue);
    }
    setRenderMode(c.mode);

    const std::uint64_t ticket = m_api.render(documentScene, beautyTarget, false);

    EXPECT_EQ(ticket, c.expectTicket ? expectedTicket : 0u);
    const auto main = drain(m_mainQueue);
    const auto previews = drain(m_previewQueue);
    EXPECT_EQ(static_cast<int>(main.size()), c.expectMain);
    EXPECT_EQ(static_cast<int>(previews.size()), c.expectPreview);
    for (const auto& update : main) {
      EXPECT_EQ(update->getOutput()->activation, c.expectActivation);
      // An update that renders carries the ticket and its targets even in the modes where render()
      // itself returns 0.
      if (!c.expectActivation) {
        EXPECT_EQ(update->getOutput()->ticket, expectedTicket);
        EXPECT_FALSE(update->getOutput()->targets.empty());
      }
    }
    EXPECT_EQ(m_broker.hasRequest(expectedTicket), c.expectRequest);
    if (c.expectTicket) {
      // Whatever is handed out can be polled.
      EXPECT_NE(m_broker.getCompositionStatus(ticket, {}), RenderRequestBroker::statusNone);
    }
  }
}

// The scene pointer was taken before the call, so finding the ticket through it shows that
// render() wrote to the repository's own scene object.
TEST_F(PrydenApiTest, RegisteredTicketIsRecordedWithTheScene) {
  const auto scene = addScene(documentScene, SceneRenderTarget::EditorViewport);
  const std::uint64_t ticket = m_api.render(documentScene, beautyTarget, false);
  ASSERT_NE(ticket, 0u);
  EXPECT_EQ(scene->getRenderTickets(), std::vector<std::uint64_t>{ticket});
}

// An unknown scene, a nil id and an empty target value each give ticket 0 and leave the main queue
// empty. The last of them also names the scene and the targets in a warning.
TEST_F(PrydenApiTest, RenderRefusals) {
  kalvo::test::LogCapture capture;
  addScene(documentScene, SceneRenderTarget::EditorViewport);
  EXPECT_EQ(m_api.render(unknownScene, beautyTarget, false), 0u);
  EXPECT_EQ(m_api.render(quillo::data::nilUuid(), beautyTarget, false), 0u);
  EXPECT_EQ(m_api.render(documentScene, 0, false), 0u);
  EXPECT_TRUE(capture.contains(Level::Warning, "Unable to build render-command for scene: " +
                                                   quillo::data::uuidToString(documentScene) + " and targets: 0"));
  EXPECT_TRUE(m_mainQueue.empty());

  // This scene's updates belong to the main queue. With that queue null the update has nowhere to
  // go, so no ticket may be handed out.
  PrydenApi withoutQueue(nullptr, &m_previewQueue, &m_broker, &m_repository, &m_renderApi);
  EXPECT_EQ(withoutQueue.render(documentScene, beautyTarget, false), 0u);
}

// Live mode ends when both conditions hold: the scene renders to an output and the caller asks for
// the live state to be cleared. The live id is that of another scene, so the rendered scene need
// not be the live one.
TEST_F(PrydenApiTest, FinalRenderOfAnOutputSceneEndsLiveMode) {
  const struct {
    SceneRenderTarget target;
    bool clearLive;
    bool staysLive;
  } cases[] = {
      {SceneRenderTarget::RenderOutput, true, false},
      {SceneRenderTarget::RenderOutput, false, true},
      {SceneRenderTarget::EditorViewport, true, true},
  };
  for (const auto& c : cases) {
    // The last digit of the trace is the clearLive flag and the digits before it are the target,
    // which tells the rows apart.
    SCOPED_TRACE(static_cast<int>(c.target) * 10 + c.clearLive);
    m_repository.removeScene(documentScene);
    m_broker.clearTicketRequests();
    addScene(documentScene, c.target);
    // Set again for each row, because the first row clears it.
    m_renderApi.setLiveId(otherScene);
    EXPECT_NE(m_api.render(documentScene, beautyTarget, c.clearLive), 0u);
    EXPECT_EQ(m_renderApi.hasLiveId(), c.staysLive);
  }
}

// Removal has to reach four places: the live id, the repository, the broker's request and the main
// queue, where the render side learns of it.
TEST_F(PrydenApiTest, RemovingTheLiveSceneEndsLiveModeAndQueuesTheRemoval) {
  const auto scene = addScene(documentScene, SceneRenderTarget::LiveMode);
  ASSERT_TRUE(m_api.pushSceneUpdate(documentScene));
  const std::uint64_t ticket = m_api.render(documentScene, beautyTarget, false);
  ASSERT_NE(ticket, 0u);
  // Drops the updates of the push and the render, so that the removal is the one update left to
  // count.
  drain(m_mainQueue);

  EXPECT_TRUE(m_api.removeScene(documentScene));

  EXPECT_FALSE(m_renderApi.hasLiveId());
  EXPECT_FALSE(m_repository.findScene(documentScene));
  EXPECT_FALSE(m_broker.hasRequest(ticket));
  const auto main = drain(m_mainQueue);
  ASSERT_EQ(main.size(), 1u);
  EXPECT_EQ(main[0]->getUpdateKind(), SceneUpdateDescription::UpdateKind::SceneRemoved);
  // The scene is gone by now, so a second removal reports failure.
  EXPECT_FALSE(m_api.removeScene(documentScene));
}

// The counterpart of the test above: the live id is cleared for the live scene, not for any
// removal.
TEST_F(PrydenApiTest, RemovingAnotherSceneKeepsTheLiveScene) {
  addScene(documentScene, SceneRenderTarget::LiveMode);
  addScene(otherScene, SceneRenderTarget::EditorViewport);
  ASSERT_TRUE(m_api.pushSceneUpdate(documentScene));
  EXPECT_TRUE(m_api.removeScene(otherScene));
  EXPECT_EQ(m_renderApi.getLiveId(), documentScene);
}

TEST_F(PrydenApiTest, RemovingADocumentSceneRemovesItsMaterialPreviews) {
  addScene(documentScene, SceneRenderTarget::EditorViewport);
  addScene(previewScene, SceneRenderTarget::MaterialPreview, documentScene);
  // A preview whose document is a different scene; it must be neither listed as dependent nor
  // removed.
  addScene(otherScene, SceneRenderTarget::MaterialPreview, unknownScene);
  EXPECT_EQ(m_api.findDependentScenes(documentScene), std::vector<Uuid>{previewScene});

  EXPECT_TRUE(m_api.removeScene(documentScene));

  EXPECT_FALSE(m_repository.findScene(documentScene));
  EXPECT_FALSE(m_repository.findScene(previewScene));
  EXPECT_TRUE(m_repository.findScene(otherScene));
  // One call removes two scenes, and each removal travels through the queue of its own scene: the
  // document's in the main queue, the preview's in the preview queue.
  EXPECT_EQ(drain(m_mainQueue).size(), 1u);
  const auto previews = drain(m_previewQueue);
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(previews[0]->getUpdateKind(), SceneUpdateDescription::UpdateKind::SceneRemoved);
}

// A second loader for a taken format is refused with a warning, while the same class registers
// without trouble under a new format name.
TEST_F(PrydenApiTest, OneLoaderPerFormat) {
  kalvo::test::LogCapture capture;
  registerBuiltInSceneLoaders(m_api);
  EXPECT_TRUE(m_api.hasSceneLoader("json"));
  int calls = 0;
  EXPECT_FALSE(m_api.registerSceneLoader("json", std::make_unique<FakeLoader>(&calls)));
  EXPECT_TRUE(capture.contains(
      Level::Warning,
      "Scene loader registration failed. There is already a scene loader defined for format json"));
  EXPECT_TRUE(m_api.registerSceneLoader("fake", std::make_unique<FakeLoader>(&calls)));
}

// Adds a known data root to the fixture, since loadScene() resolves its path below that root.
class PrydenApiLoadTest : public PrydenApiTest {
protected:
  void SetUp() override {
    // This override replaces the base version, which must still run to register the render mode.
    PrydenApiTest::SetUp();
    m_previousRoot = quillo::data::dataRoot();
    quillo::data::setDataRoot(std::filesystem::path(std::getenv("KALVO_TEST_DATA")) / "data");
  }
  // The data root is not part of the fixture and would otherwise carry over into later tests.
  void TearDown() override { quillo::data::setDataRoot(m_previousRoot); }

  // Optional, because there may have been no root before; that state is restored as well.
  std::optional<std::filesystem::path> m_previousRoot;
};

TEST_F(PrydenApiLoadTest, LoadsTheBundledSceneBelowTheDataFolder) {
  registerBuiltInSceneLoaders(m_api);
  ASSERT_TRUE(m_api.loadScene("scenes/anchor", "json", documentScene));
  const auto scene = m_repository.findScene(documentScene);
  ASSERT_TRUE(scene);
  EXPECT_TRUE(m_api.activateScene(documentScene));
}

// The refusals come in the order of how far a load gets. An unregistered format and paths that
// lead out of the data folder stop before the loader, so calls stays 0. A loader that returns
// nothing is counted once and leaves no scene in the repository.
TEST_F(PrydenApiLoadTest, RefusedLoads) {
  kalvo::test::LogCapture capture;
  int calls = 0;
  ASSERT_TRUE(m_api.registerSceneLoader("fake", std::make_unique<FakeLoader>(&calls)));
  ASSERT_TRUE(m_api.registerSceneLoader("failing", std::make_unique<FakeLoader>(&calls, false)));

  EXPECT_FALSE(m_api.loadScene("scenes/anchor", "xml", documentScene));
  EXPECT_TRUE(capture.contains(Level::Warning, "No scene loader registered for format xml"));
  EXPECT_FALSE(m_api.loadScene("../../etc", "fake", documentScene));
  EXPECT_FALSE(m_api.loadScene("/etc", "fake", documentScene));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(m_api.loadScene("scenes/anchor", "failing", documentScene));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(capture.contains(Level::Warning, "Could not load scene "));
  EXPECT_TRUE(capture.contains(Level::Warning, " with format failing"));
  EXPECT_FALSE(m_repository.findScene(documentScene));

  // Without a root there is no folder to resolve against, so the loader is not asked and the count
  // stays at 1. TearDown() puts the root back.
  quillo::data::setDataRoot(std::nullopt);
  EXPECT_FALSE(m_api.loadScene("scenes/anchor", "fake", documentScene));
  EXPECT_EQ(calls, 1);
}

TEST_F(PrydenApiLoadTest, TheUsersOwnSceneLoadsWhereverItLiesButOnlyFromAnAbsolutePath) {
  kalvo::test::LogCapture capture;
  int calls = 0;
  auto loader = std::make_unique<FakeLoader>(&calls);
  // Moving the unique_ptr hands over ownership but leaves the object where it is, so this pointer
  // stays usable while the API holds the loader.
  FakeLoader* seen = loader.get();
  ASSERT_TRUE(m_api.registerSceneLoader("fake", std::move(loader)));

  // Nothing has to exist at this path, because the fake loader opens no file. What matters is that
  // it is absolute and reaches the loader unchanged.
  const std::filesystem::path outside = std::filesystem::temp_directory_path() / "somebodys-scene";
  ASSERT_TRUE(m_api.loadUserScene(outside, "fake", documentScene));
  EXPECT_EQ(seen->lastPath, outside.string());
  EXPECT_TRUE(m_repository.findScene(documentScene));

  EXPECT_FALSE(m_api.loadUserScene("relative/scene", "fake", otherScene));
  EXPECT_TRUE(capture.contains(Level::Warning, "Could not load scene relative/scene: the path is not absolute"));
  EXPECT_FALSE(m_api.loadUserScene(outside, "xml", otherScene));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(m_repository.findScene(otherScene));
}

// With a null broker and render API the getters answer with fixed values: status 1, progress 1 of
// 1, and nil, null or empty for the rest. clearTicketRequests() has no result to compare; it
// simply has to return.
TEST(PrydenApiNeutralTest, AnswersWithoutBrokerOrRenderApi) {
  SceneUpdateQueue mainQueue;
  SceneUpdateQueue previewQueue;
  ApplicationRepository repository;
  PrydenApi api(&mainQueue, &previewQueue, nullptr, &repository, nullptr);
  EXPECT_EQ(api.getRenderStatus(), 1);
  std::int32_t current = 0;
  std::int32_t total = 0;
  api.getProcessingProgress(current, total);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(total, 1);
  EXPECT_TRUE(api.getLiveId().is_nil());
  EXPECT_TRUE(api.getSystemInformation().is_null());
  EXPECT_EQ(api.getApplicationInfo(), "");
  EXPECT_FALSE(api.closeRenderer());
  EXPECT_EQ(api.getCompositionStatus(1, RenderTargetId{1, 0}), 0);
  EXPECT_FALSE(api.getRenderComposition(1, RenderTargetId{1, 0}));
  api.clearTicketRequests();

  repository.getOrCreateScene(documentScene);
  // Without a broker nothing can be registered, so no ticket is handed out.
  EXPECT_EQ(api.render(documentScene, beautyTarget, false), 0u);
  // The update is queued all the same; it is the ticket that depends on the broker.
  EXPECT_EQ(mainQueue.size(), 1u);
}

// Values are set on one side and read on the other, which shows that the API forwards to the
// render API and keeps no status of its own. The version parts left unset here appear as 00.
TEST_F(PrydenApiTest, StatusForwardsToTheRenderApi) {
  shared::VersionInformation version;
  version.application = "KALVO";
  version.major = 1;
  m_registry.registerSettings<SettingsKey::VersionInformation>(version);
  m_renderApi.setRenderStatus(6);
  EXPECT_EQ(m_api.getRenderStatus(), 6);
  EXPECT_EQ(m_api.getApplicationInfo(), "KALVO: v1.00.00");
  EXPECT_TRUE(m_api.closeRenderer());
  EXPECT_TRUE(m_renderApi.isCloseRequested());
  m_api.setBaseUrl(u"http://127.0.0.1:8080");
  EXPECT_EQ(m_api.getBaseUrl(), u"http://127.0.0.1:8080");
}

}  // namespace
}  // namespace pryden::shared
