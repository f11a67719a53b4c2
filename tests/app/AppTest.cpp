/*
 * Runs App inside the test process with a fake listener and fake engine parts. The fakes write to
 * one shared journal, so the order of events across the listener and the engine can be compared by
 * position. Addresses meant for the browser are collected in a list instead of being opened. The
 * remaining tests check the trace viewer address, its switch and the version.
 */
#include "app/App.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "app/ui/UiController.h"
#include "detail/EngineFakes.h"
#include "engine/PrydenApi.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsRegistry.h"
#include "settings/TraceSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

// Records what the application asks of its listener into the engine fakes' journal.
class JournalListener final : public IAppNetworkListener {
public:
  explicit JournalListener(test::Journal& journal) : m_journal(journal) {}
  bool start(shared::PrydenApi* api, std::shared_ptr<shared::ApplicationRepositoryGate>) override {
    // A null api gets its own wording, so the test that looks for "listener.start" fails if App
    // starts the listener without one.
    m_journal.push_back(api != nullptr ? "listener.start" : "listener.start without api");
    return true;
  }
  bool tearDown() override {
    m_journal.push_back("listener.tearDown");
    return true;
  }
  bool restartListener(std::int32_t port) override {
    m_journal.push_back("listener.restart " + std::to_string(port));
    return true;
  }
  std::int32_t getListeningPort() const override { return 61056; }
  // The trace viewer addresses expected below begin with this text.
  std::string buildBaseUri() const override { return "http://localhost:61056/pryden/v1/"; }

private:
  test::Journal& m_journal;
};

class AppTest : public ::testing::Test {
protected:
  AppTest() {
    app.setNetworkListener(std::make_unique<JournalListener>(journal));
    app.setBrowserOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    // Switched off so that running the app does not ask for updates.
    app.getSettings()->userSettings.setBool("EnableUpdateCheck", false);
  }
  // The registry is shared by the whole process; without the reset, settings registered in one
  // test would still be there in the next.
  ~AppTest() override { SettingsRegistry::instance().reset(); }

  // Gives the index of the first matching entry, or journal.size() if there is none. With three
  // entries, a missing one yields 3, so "less than size" means "was recorded".
  std::size_t position(const std::string& entry) const {
    return static_cast<std::size_t>(std::find(journal.begin(), journal.end(), entry) - journal.begin());
  }

  // Declared before app and therefore destroyed after it: the listener owned by app holds a
  // reference to this journal.
  test::Journal journal;
  test::FakeClock clock;
  std::vector<std::string> opened;
  App app;
};

TEST_F(AppTest, EngineFailureTearsTheListenerDownBeforeTheEngineGoes) {
  app.setEngineComponentsFactory([this](shared::RenderRequestBroker&) {
    StandaloneEngineParts parts;
    EngineComponents& components = parts.components;
    auto window = std::make_unique<test::FakeWindow>(journal, clock);
    // The only part made to fail; the others are complete, so the run ends because of the window.
    window->setupSucceeds = false;
    components.window = std::move(window);
    components.renderer = std::make_unique<test::FakeRenderer>(journal);
    components.exporter = std::make_unique<test::FakeExporter>(journal);
    components.composer = std::make_unique<test::FakeComposer>(journal);
    components.presenter = std::make_unique<test::FakePresenter>(journal);
    // The fake clock and the empty sleep keep the test from depending on real time.
    components.clock = [this] { return clock.now; };
    components.sleep = [](std::chrono::milliseconds) {};
    components.compilingShaderCount = [] { return std::size_t{0}; };
    components.updateCompilingShaders = [] { return std::size_t{0}; };
    return parts;
  });
  kalvo::test::LogCapture log;
  EXPECT_FALSE(app.run());
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Engine initialization failed"));
  // These assertions must come before the order checks. If "terminate" were missing, its position
  // would be journal.size(), and "tearDown before terminate" would pass without any terminate.
  ASSERT_LT(position("listener.start"), journal.size()) << "started with the facade";
  ASSERT_LT(position("setupDisplay"), journal.size());
  ASSERT_LT(position("listener.tearDown"), journal.size());
  ASSERT_LT(position("terminate"), journal.size()) << "the engine was destroyed";
  EXPECT_LT(position("listener.start"), position("setupDisplay")) << "requests can arrive while the engine starts";
  EXPECT_LT(position("listener.tearDown"), position("terminate")) << "no request reaches a destroyed facade";
  EXPECT_FALSE(app.isRestartRequested());
}

TEST_F(AppTest, TraceViewerOpensOnlyWhileItsSwitchIsOn) {
  auto& registry = SettingsRegistry::instance();
  registry.registerSettings<SettingsKey::TraceSettings>();
  registry.get<TraceSettings>()->openTraceViewer = false;
  app.openTraceViewer(PrydenEngine::traceFileName);
  EXPECT_TRUE(opened.empty());

  // The switch is read on each call: the same App opens the viewer after the change, without being
  // set up again.
  registry.get<TraceSettings>()->openTraceViewer = true;
  app.openTraceViewer(PrydenEngine::traceFileName);
  EXPECT_EQ(opened, std::vector<std::string>{
                        "http://localhost:61056/pryden/v1/debug/viewTrace/?trace=kalvo_standalone_performance.json"});
}

TEST_F(AppTest, TraceFileNamesAreEncodedIntoTheQuery) {
  // The blank becomes %20 and not a plus, the slash is encoded as well, and é turns into its two
  // UTF-8 bytes C3 and A9. The dot stays as it is.
  EXPECT_EQ(app.traceViewerAddress("a b&c=d/é.json"),
            "http://localhost:61056/pryden/v1/debug/viewTrace/?trace=a%20b%26c%3Dd%2F%C3%A9.json");
}

TEST_F(AppTest, VersionOfThisBuild) {
  EXPECT_EQ(app.getVersionInformation().application, "KALVO");
  // The process tests expect this text behind the application name and a colon in the first output
  // line.
  EXPECT_EQ(app.getVersionInformation().toString(), "v2021.01.03-7e3b91c20");
}

}  // namespace
}  // namespace pryden
