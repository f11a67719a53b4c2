/*
 * Checks when the application reports usage data and what the reports contain, from the user's
 * consent to the event payloads. The fixture starts the analytics with a scripted service in place
 * of the network and keeps the finished-render hook it is handed. A test then fires that hook with
 * a made-up scene, answers the waiting requests and inspects what the service recorded. The
 * consent object reads its answer from the user settings inside start(), so a test that needs a
 * stored answer sets it before that call.
 */
#include "app/AppAnalytics.h"

#include <memory>
#include <string>
#include <vector>

#include <cpprest/json.h>
#include <gtest/gtest.h>

#include "analytics/RendererAnalyticsInstance.h"
#include "detail/AnalyticsTestFolder.h"
#include "detail/FakeTransport.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

namespace analytics = kalvo::analytics;
using analytics::test::FakeService;
using quillo::logging::Level;

// A render scene as the hook sees it: a description with render settings and a camera, polygon
// objects as counts, lights and materials.
class FakeScene final : public IReportedScene {
public:
  explicit FakeScene(std::int32_t target) : m_description(quillo::data::Uuid{}) {
    shared::SceneSettings settings(quillo::data::Uuid{});
    settings.renderTarget = target;
    settings.sourceToolId = "c4d";
    settings.sourceToolMajorVersion = 24;
    m_description.setSceneSettings(settings);
    m_description.setRenderSettings(std::make_shared<shared::RenderSettings>(quillo::data::Identifier{5}));
    auto camera = std::make_shared<shared::CameraSettings>(quillo::data::Identifier{7});
    // Only the second component is non-zero, which is enough for the payload's FilmOffsetOn to be
    // expected true.
    camera->filmOffset = {0.0, 0.1};
    camera->projectionType = 2;
    m_description.setCamera(camera);
    // One object, so one mesh is expected; its vertices count 8 once and 3 × 8 = 24 in the sum.
    m_objects = {{3, 8, 36, 12}};
    // Diffuse is enabled in both materials and the normal map in one, giving expected counts of 2
    // and 1.
    m_diffuseAndNormal.Diffuse.Enabled = true;
    m_diffuseAndNormal.NormalMap.Enabled = true;
    m_diffuseOnly.Diffuse.Enabled = true;
  }

  const shared::SceneDescription& getSceneDescription() const override { return m_description; }
  std::vector<analytics::PolygonObjectCounts> getPolygonObjectCounts() const override { return m_objects; }
  std::size_t getLightCount() const override { return 2; }
  std::vector<const shared::MaterialSettings*> getMaterialSettings() const override {
    // The pointers lead to members of this scene, so they are valid only as long as it lives.
    return {&m_diffuseAndNormal, &m_diffuseOnly};
  }

  shared::SceneDescription m_description;
  std::vector<analytics::PolygonObjectCounts> m_objects;
  shared::MaterialSettings m_diffuseAndNormal{quillo::data::Identifier{1}};
  shared::MaterialSettings m_diffuseOnly{quillo::data::Identifier{2}};
};

class AppAnalyticsTest : public analytics::test::AnalyticsTestFolder {
protected:
  // Releases the analytics first, while m_service still exists and before the base class removes
  // the folder; the fake transport holds a plain pointer to the service.
  void TearDown() override {
    AppAnalytics::releaseAnalytics();
    analytics::test::AnalyticsTestFolder::TearDown();
  }

  // Starts the analytics as the standalone program does, on a machine without DMI or DRM data.
  void start(bool hasUserInterface) {
    m_consent = std::make_shared<AnalyticsConsent>(hasUserInterface);
    m_consent->load(m_user);
    AppAnalytics::Setup setup;
    // The cast wraps -1024 to 2^64 - 1024, a value beyond the signed range that the hardware event
    // must carry through unchanged.
    setup.gl = {"4.5 (Core Profile) Mesa 22.3.6", "Mesa", "llvmpipe", static_cast<std::uint64_t>(-1024)};
    setup.options.productionTitleId = "prod-title";
    setup.options.localAppDataFolder = m_localAppData;
    setup.options.transportFactory = m_service.factory();
    // Neither folder is created, so the hardware queries fail in the same way on whatever machine
    // runs the tests, and the CPU count is fixed for the same reason.
    setup.hardwareSources.dmiFolder = m_root / "no-dmi";
    setup.hardwareSources.drmFolder = m_root / "no-drm";
    setup.hardwareSources.cpuCount = 4;
    shared::VersionInformation version;
    version.application = "KALVO";
    version.major = 2021;
    version.minor = 1;
    version.patch = 3;
    // The second argument receives the hook; storing it in m_hook lets a test finish a render
    // without a renderer.
    AppAnalytics::initializeAnalytics(
        0, [this](FinishedRenderHook hook) { m_hook = std::move(hook); }, version,
        AnalyticsConsent::permission(m_consent), setup);
  }

  // Reports one render and answers what it caused. The scene is local, so it lives until the
  // answers are given and no longer. A failed assertion here leaves this helper only, not the
  // calling test.
  void finishRender(std::int32_t target) {
    const FakeScene scene(target);
    ASSERT_TRUE(m_hook);
    m_hook(&scene);
    m_service.answerAll();
  }

  // Lists only writes that were answered with success; one still waiting or failed is missing
  // here, though requests() shows it.
  std::vector<std::string> writes() const {
    std::vector<std::string> names;
    for (const auto& event : m_service.writtenEvents()) {
      names.push_back(event.name);
    }
    return names;
  }

  FakeService m_service;
  SettingsManager m_user;
  std::shared_ptr<AnalyticsConsent> m_consent;
  FinishedRenderHook m_hook;
};

// Follows one running instance through no answer, yes and no again, so a change of consent has to
// take effect without a restart.
TEST_F(AppAnalyticsTest, NothingIsCollectedUntilTheUserAgreesInTheSettings) {
  start(true);
  EXPECT_FALSE(m_consent->isGranted());  // never answered: no
  finishRender(4);
  // requests() also records what was not answered yet, so an empty list shows that nothing was
  // even attempted.
  EXPECT_TRUE(m_service.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(m_localAppData / "KALVO"));

  m_consent->set(true, m_user);
  EXPECT_TRUE(m_user.getBool(AnalyticsConsent::settingKey, false));
  finishRender(4);
  // The login comes first, then the render event. No hardware event is among them, although
  // consent was given after the start.
  ASSERT_EQ(m_service.requests().size(), 2u);
  EXPECT_EQ(m_service.requests()[0].rfind("login ", 0), 0u);
  EXPECT_EQ(m_service.requests()[1], "write kalvo_render_request");
  EXPECT_TRUE(std::filesystem::is_directory(m_localAppData / "KALVO" / "pf_data"));

  m_consent->set(false, m_user);
  finishRender(4);
  // Still the two from before: the render after the withdrawal added nothing.
  EXPECT_EQ(m_service.requests().size(), 2u);
}

TEST_F(AppAnalyticsTest, WithoutAUserInterfaceTheAnswerIsNo) {
  // A stored yes is set on purpose, to show that the missing user interface outweighs it.
  m_user.setBool(AnalyticsConsent::settingKey, true);
  start(false);
  EXPECT_FALSE(m_consent->isGranted());
  m_service.answerAll();
  finishRender(4);
  EXPECT_TRUE(m_service.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(m_localAppData / "KALVO"));
}

TEST_F(AppAnalyticsTest, StartReportsTheHardwareUnderTheHostKind) {
  m_user.setBool(AnalyticsConsent::settingKey, true);
  // Created before start() so that it is already capturing when the hardware queries log their
  // warnings.
  kalvo::test::LogCapture log;
  start(true);
  m_service.answerAll();
  EXPECT_TRUE(log.contains(Level::Warning, "Hardware-Query error (chassis): ")) << log.text();
  EXPECT_TRUE(log.contains(Level::Warning, "Hardware-Query error (GPUs): ")) << log.text();
  ASSERT_EQ(writes(), std::vector<std::string>{"kalvo_renderer_hardware"});
  // Copied, because writtenEvents() returns a temporary vector that is gone after this statement;
  // a reference into it would dangle.
  const Json::Value payload = m_service.writtenEvents()[0].payload;
  EXPECT_EQ(payload["RendererVersion"]["Id"].asString(), "orvel");
  EXPECT_EQ(payload["RendererVersion"]["Major"].asInt(), 2021);
  EXPECT_EQ(payload["GpuDevice"].asString(), "llvmpipe");
  EXPECT_EQ(payload["GpuVRam"].asUInt64(), static_cast<std::uint64_t>(-1024));
  EXPECT_EQ(payload["SysCpus"].asUInt(), 4u);
  // With no DMI folder to read, the chassis is reported as a question mark while the rest of the
  // event is still sent.
  EXPECT_EQ(payload["Chassis"].asString(), "?");
  EXPECT_TRUE(payload["GPUs"].isNull() || payload["GPUs"].empty());
}

TEST_F(AppAnalyticsTest, OnlyTheRenderOutputAndTheEditorViewportAreReported) {
  m_user.setBool(AnalyticsConsent::settingKey, true);
  start(true);
  m_service.answerAll();
  // Of the targets 0 to 5 only 2 and 4 give an event; -1 covers a value below that range.
  const struct {
    std::int32_t target;
    const char* text;  // nullptr: no event
  } cases[] = {{0, nullptr},          {1, nullptr}, {2, "EditorViewport"}, {3, nullptr},
               {4, "RenderOutput"}, {5, nullptr}, {-1, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // The hardware event from the start is already counted, so each case compares the growth, not
    // the total.
    const std::size_t before = m_service.writtenEvents().size();
    finishRender(c.target);
    const auto events = m_service.writtenEvents();
    // Has to be an assertion that stops the test, since events.back() below needs an event to
    // exist.
    ASSERT_EQ(events.size(), before + (c.text != nullptr ? 1 : 0));
    if (c.text != nullptr) {
      const Json::Value& payload = events.back().payload;
      EXPECT_EQ(events.back().name, "kalvo_render_request");
      EXPECT_EQ(payload["Request"]["Target"].asString(), c.text);
    }
  }
}

TEST_F(AppAnalyticsTest, AFinishedRenderReportsItsSceneStatistics) {
  m_user.setBool(AnalyticsConsent::settingKey, true);
  start(true);
  m_service.answerAll();
  finishRender(4);
  ASSERT_EQ(writes(), (std::vector<std::string>{"kalvo_renderer_hardware", "kalvo_render_request"}));
  // Index 0 is the hardware event, index 1 the render. Being const, the payload does not gain
  // members when a missing name is looked up, so the size check on the materials stays meaningful.
  const Json::Value payload = m_service.writtenEvents()[1].payload;
  const Json::Value& scene = payload["Scene"];
  EXPECT_EQ(scene["Meshes"].asUInt(), 1u);
  EXPECT_EQ(scene["Lights"].asUInt(), 2u);
  EXPECT_EQ(scene["Materials"].asUInt(), 2u);
  EXPECT_EQ(scene["MeshVertices"].asUInt64(), 8u);
  EXPECT_EQ(scene["SumVertices"].asUInt64(), 24u);
  EXPECT_EQ(scene["SumTriangles"].asUInt64(), 36u);
  EXPECT_EQ(scene["SumInstances"].asUInt64(), 2u);
  EXPECT_EQ(payload["Materials"]["diffuse"].asUInt(), 2u);
  EXPECT_EQ(payload["Materials"]["normalmap"].asUInt(), 1u);
  EXPECT_EQ(payload["Materials"]["bumpmap"].asUInt(), 0u);
  // Ten entries although the scene enables two kinds, so kinds with a count of zero must be listed
  // too.
  EXPECT_EQ(payload["Materials"].size(), 10u);
  EXPECT_TRUE(payload["Camera"]["FilmOffsetOn"].asBool());
  EXPECT_EQ(payload["Request"]["SrcTool"]["Id"].asString(), "c4d");
}

TEST_F(AppAnalyticsTest, TheHookDoesNothingWithoutAnInstanceOrAScene) {
  m_user.setBool(AnalyticsConsent::settingKey, true);
  start(true);
  m_service.answerAll();
  // The null scene comes first, while the instance still exists, so that each of the two
  // conditions is tested alone. The hook is then called once more after the release, which it must
  // outlive.
  m_hook(nullptr);
  AppAnalytics::releaseAnalytics();
  const FakeScene scene(4);
  m_hook(&scene);
  m_service.answerAll();
  EXPECT_EQ(writes(), std::vector<std::string>{"kalvo_renderer_hardware"});
}

TEST(AppAnalyticsOptions, ServiceIdsComeFromTheApplicationSettings) {
  SettingsManager application;
  application.mergeJson(web::json::value::parse(R"({"AnalyticsTitleId": "prod", "AnalyticsEndpoint": "https://a.example",
      "AnalyticsDevelopmentTitleIds": ["dev1", 3, "", "dev2"]})"),
                        true);
  const analytics::AnalyticsOptions options = analyticsOptionsFromSettings(application);
  EXPECT_EQ(options.productionTitleId, "prod");
  EXPECT_EQ(options.serviceEndpoint, "https://a.example");
  // The number 3 and the empty string are dropped from the list, and the two remaining ids keep
  // their order.
  EXPECT_EQ(options.developmentTitleIds, (std::vector<std::string>{"dev1", "dev2"}));
  EXPECT_TRUE(analyticsOptionsFromSettings(SettingsManager{}).productionTitleId.empty());
}

}  // namespace
}  // namespace pryden
