/*
 * Follows the client from consent to the written event, with a fake service in place of the
 * network. The fake records each login and write as a line of text and holds its answer until a
 * test releases it, so a test can look at the state between request and reply. Each test gets its
 * own data folder, in which the pseudo id and the last accepted hardware report persist between
 * clients. Starting a second client on the same fixture therefore acts as the next start of the
 * program.
 */
#include "analytics/RendererAnalytics.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "analytics/AnalyticsJson.h"
#include "analytics/HardwarePayload.h"
#include "analytics/RendererAnalyticsInstance.h"
#include "detail/AnalyticsTestFolder.h"
#include "detail/FakeTransport.h"
#include "support/LogCapture.h"

namespace kalvo::analytics::renderer {
namespace {

using quillo::logging::Level;
using test::FakeService;

// A missing file reads as an empty string. Line ends are kept, which matters when an id is
// compared byte for byte.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the text is on file before the
  // next step changes its permissions or starts a client.
  std::ofstream(path) << text;
}

class RendererAnalyticsTest : public test::AnalyticsTestFolder {
protected:
  // All clients of one test share the fake service, so its request list keeps growing across
  // starts. Tests with several starts compare against an earlier count or look at the last entry.
  AnalyticsOptions options() {
    AnalyticsOptions o;
    o.productionTitleId = "prod-title";
    o.developmentTitleIds = {"dev-title"};
    o.localAppDataFolder = m_localAppData;
    o.transportFactory = m_service.factory();
    return o;
  }

  static AnalyticsHardwareInfo hardware() {
    AnalyticsHardwareInfo h;
    h.gpuDriver = "4.5 (Core Profile) Mesa 22.3.6";
    h.gpuVendor = "Mesa";
    h.gpuDevice = "llvmpipe (LLVM 15.0.6, 256 bits)";
    // This is 2^64 - 1024, beyond the signed 64-bit range, so the payload code has to handle the
    // memory size as an unsigned number.
    h.videoMemory = 18446744073709550592ull;
    h.systemMemory = 24ull << 30;
    h.cpuCount = 15;
    h.chassis = "desktop";
    h.chassisIds = {3};
    return h;
  }

  static pryden::shared::VersionInformation version() {
    pryden::shared::VersionInformation v;
    v.application = "orvel";
    v.major = 1;
    v.minor = 2;
    v.patch = 3;
    v.build = "b45";
    v.suffix = "rc";
    // Channel 3 is the value that the envelope test expects as "Preview".
    v.releaseChannel = 3;
    return v;
  }

  AnalyticsPermission permission() {
    // The flag is read at each call, so a test can give or withdraw consent while a client is
    // running. The function holds the fixture's address, so clients must not outlive the test
    // body.
    return [this] { return m_consent.load(); };
  }

  // Consent is set before init because init already asks for it: with consent it sends a login at
  // once, without it nothing happens. The login stays unanswered until the test calls the service.
  std::unique_ptr<RendererAnalytics> start(bool consent, const AnalyticsHardwareInfo& h = hardware()) {
    m_consent = consent;
    auto analytics = std::make_unique<RendererAnalytics>(options());
    analytics->init(h, version(), permission());
    return analytics;
  }

  // The pseudo id lies directly in the data folder and is shared by all titles, while the hardware
  // report belongs to one title and one application.
  std::filesystem::path dataFolder() const { return m_localAppData / "KALVO" / "pf_data"; }
  std::filesystem::path applicationFolder(const std::string& title = "prod-title") const {
    return dataFolder() / title / "orvel";
  }
  std::filesystem::path idFile() const { return dataFolder() / "usr_pseudo_id.dat"; }
  std::filesystem::path reportFile() const { return applicationFolder() / "renderer_hw.dat"; }

  static ConnectorEvent connectorEvent(const std::string& name) { return ConnectorEvent{name, {}}; }

  FakeService m_service;
  std::atomic<bool> m_consent{false};
};

// "0" switches the client off, and only a title on the development list replaces the production
// title. Any other text keeps the production title and logs a warning, even the production id
// itself, because it is not on that list. The value "00" shows that only the exact text "0" means
// off. An empty variable counts as absent.
TEST_F(RendererAnalyticsTest, EnvironmentVariableSwitchesOffOrSelectsAnAllowListedTitle) {
  const struct {
    const char* name;
    std::optional<std::string> value;
    bool enabled;
    const char* titleId;
    std::optional<Level> level;
    const char* line;
  } cases[] = {
      {"absent", std::nullopt, true, "prod-title", std::nullopt, ""},
      {"empty", "", true, "prod-title", std::nullopt, ""},
      {"off", "0", false, "prod-title", Level::Info, "Disabled renderer analytics by env-var"},
      {"allow-listed", "dev-title", true, "dev-title", std::nullopt, ""},
      {"not allow-listed", "00", true, "prod-title", Level::Warning,
       "KALVO_RENDERER_ANALYTICS_DEV_TITLE_ID was set to a non-whitelisted title-id (00)"},
      {"production id, not on the list", "prod-title", true, "prod-title", Level::Warning,
       "KALVO_RENDERER_ANALYTICS_DEV_TITLE_ID was set to a non-whitelisted title-id (prod-title)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row must begin as a first start, without folders from the row before; otherwise the
    // check that nothing is stored could not hold.
    std::filesystem::remove_all(m_localAppData);
    setVariable(c.value);
    kalvo::test::LogCapture capture;
    const auto requestsBefore = m_service.requests().size();
    auto analytics = start(true);
    EXPECT_EQ(analytics->isEnabledByEnvironment(), c.enabled);
    EXPECT_EQ(analytics->titleId(), c.titleId);
    if (c.level) {
      EXPECT_TRUE(capture.contains(*c.level, c.line)) << capture.text();
    } else {
      EXPECT_FALSE(capture.contains("KALVO_RENDERER_ANALYTICS_DEV_TITLE_ID")) << capture.text();
    }
    if (c.enabled) {
      // Nothing is answered here, so the login is the only new request; the hardware event would
      // follow only after its reply.
      EXPECT_EQ(m_service.requests().size(), requestsBefore + 1);  // the login of init
      EXPECT_EQ(analytics->titleFolder(), dataFolder() / c.titleId);
      EXPECT_TRUE(std::filesystem::is_directory(applicationFolder(c.titleId)));
    } else {
      // Switched off: nothing is sent, and nothing is stored either.
      EXPECT_EQ(m_service.requests().size(), requestsBefore);
      EXPECT_FALSE(std::filesystem::exists(m_localAppData / "KALVO"));
    }
  }
}

TEST_F(RendererAnalyticsTest, NothingIsStoredOrSentUntilTheUserAgrees) {
  auto analytics = start(false);
  analytics->sendConnectorEvent(SourceToolInfo{"c4d", 2023, 1, 0}, connectorEvent("clear_scene"));
  analytics->sendRenderRequestEvent({}, pryden::shared::RenderSettings(1), {}, {}, {});
  EXPECT_TRUE(m_service.requests().empty());
  // Without consent not even a transport is created, which is stronger than merely sending
  // nothing.
  EXPECT_EQ(m_service.transportsMade(), 0);
  EXPECT_FALSE(std::filesystem::exists(m_localAppData / "KALVO"));
  EXPECT_TRUE(analytics->dataFolder().empty());

  // The same client now starts working: folders, id and transport are made at the first permitted
  // event, not only in init.
  m_consent = true;
  analytics->sendConnectorEvent(SourceToolInfo{"c4d", 2023, 1, 0}, connectorEvent("clear_scene"));
  // Folders are open to their owner only, and the id file can be read and written only by its
  // owner.
  EXPECT_EQ(modeOf(dataFolder()), 0700);
  EXPECT_EQ(modeOf(dataFolder() / "prod-title"), 0700);
  EXPECT_EQ(modeOf(applicationFolder()), 0700);
  EXPECT_EQ(modeOf(idFile()), 0600);
  const auto id = readFile(idFile());
  EXPECT_TRUE(isValidPseudoUserId(id)) << id;
  m_service.answerAll();
  // Consent came after init: no hardware report in this run, only the event.
  EXPECT_EQ(m_service.requests(), (std::vector<std::string>{"login " + id, "write kvcon_c4d_clear_scene"}));

  // Permission is asked again for each event. The client is already logged in, so without that
  // check the event would be written at once and the count would rise to 3.
  m_consent = false;
  analytics->sendConnectorEvent(SourceToolInfo{"c4d", 2023, 1, 0}, connectorEvent("later"));
  EXPECT_EQ(m_service.requests().size(), 2u);
}

TEST_F(RendererAnalyticsTest, WithoutAPermissionFunctionTheAnswerIsNo) {
  RendererAnalytics analytics(options());
  // An empty permission function must be treated as a refusal, not called: calling an empty
  // std::function throws.
  analytics.init(hardware(), version(), {});
  analytics.sendConnectorEvent(SourceToolInfo{"c4d", 2023, 1, 0}, connectorEvent("clear_scene"));
  EXPECT_TRUE(analytics.isDisabled());
  EXPECT_TRUE(m_service.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(m_localAppData / "KALVO"));
}

TEST_F(RendererAnalyticsTest, AStoredPseudoIdIsReusedUnchanged) {
  const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  // The id is written before the client starts and is already in the accepted form, so it has to
  // reach the login unchanged.
  writeFile(idFile(), id);
  auto analytics = start(true);
  EXPECT_EQ(m_service.requests(), (std::vector<std::string>{"login " + id}));
  EXPECT_EQ(readFile(idFile()), id);
}

// The accepted form is strict: lower-case digits, no braces and no line end. A file that differs
// is replaced rather than repaired, so even the upper-case spelling of a good id leads to a new
// one.
TEST_F(RendererAnalyticsTest, AMalformedPseudoIdFileIsRegenerated) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not a uuid", "hello"},
      {"upper case", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
      {"with a line end", "0f8fad5b-d9cb-469f-a165-70867728950e\n"},
      {"in braces", "{0f8fad5b-d9cb-469f-a165-70867728950e}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(m_localAppData);
    writeFile(idFile(), c.text);
    // The wider mode is set on purpose: the 0600 check below then proves that regenerating the id
    // also narrows the permissions of an existing file.
    std::filesystem::permissions(idFile(), std::filesystem::perms(0644));
    const auto before = m_service.requests().size();
    auto analytics = start(true);
    const auto id = readFile(idFile());
    EXPECT_TRUE(isValidPseudoUserId(id)) << id;
    EXPECT_NE(id, c.text);
    EXPECT_EQ(modeOf(idFile()), 0600);
    ASSERT_EQ(m_service.requests().size(), before + 1);
    EXPECT_EQ(m_service.requests().back(), "login " + id);
  }
}

TEST_F(RendererAnalyticsTest, ThePseudoIdIsNeverLogged) {
  kalvo::test::LogCapture capture;
  // A refused login is the case most likely to leak the id, since the request contains it and the
  // error is logged.
  m_service.failNextLogin(TransportError{400, "InvalidParams", "custom id refused"});
  auto analytics = start(true);
  m_service.answerAll();
  const auto id = readFile(idFile());
  // This must hold before the search below means anything: an empty id would be found at position
  // 0 of any log text.
  ASSERT_TRUE(isValidPseudoUserId(id));
  EXPECT_TRUE(capture.contains(Level::Warning, "RendererAnalytics Login Error")) << capture.text();
  EXPECT_EQ(capture.text().find(id), std::string::npos) << capture.text();
}

// The hardware event goes out with a login of its own even though init has just logged in, so its
// write is the third request. Only the answer to that write stores the report, which is why the
// test releases the replies in steps.
TEST_F(RendererAnalyticsTest, FirstStartLogsInTwiceAndReportsTheHardware) {
  auto analytics = start(true);
  const auto id = readFile(idFile());
  EXPECT_EQ(m_service.requests(), (std::vector<std::string>{"login " + id}));
  ASSERT_TRUE(m_service.answerNext());  // init's login: its continuation submits the hardware event
  EXPECT_EQ(m_service.requests(), (std::vector<std::string>{"login " + id, "login " + id}));
  EXPECT_TRUE(analytics->isLoggedIn());
  // The report is stored only once the service has taken it.
  EXPECT_FALSE(std::filesystem::exists(reportFile()));
  m_service.answerAll();
  EXPECT_EQ(m_service.requests(),
            (std::vector<std::string>{"login " + id, "login " + id, "write kalvo_renderer_hardware"}));
  EXPECT_EQ(readFile(reportFile()), toCompactJson(buildHardwarePayload(hardware())));
  EXPECT_EQ(modeOf(reportFile()), 0600);

  // Logged in now: the next event is written without a login.
  analytics->sendConnectorEvent(SourceToolInfo{"c4d", 2023, 1, 0}, connectorEvent("clear_scene"));
  // No reply is released here: once logged in, the client passes the write to the transport within
  // the send call.
  EXPECT_EQ(m_service.requests().back(), "write kvcon_c4d_clear_scene");
}

// The client compares the new hardware text with the stored one. An equal text sends nothing, and
// a changed driver sends the event again and overwrites the file.
TEST_F(RendererAnalyticsTest, HardwareIsReportedOnlyWhenItChanged) {
  auto firstStart = start(true);
  m_service.answerAll();
  ASSERT_TRUE(std::filesystem::exists(reportFile()));

  const auto countHardwareWrites = [this] {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise, counted over all clients started so far.
    for (const auto& request : m_service.requests()) n += request == "write kalvo_renderer_hardware";
    return n;
  };
  auto secondStart = start(true);  // same machine, same texts
  m_service.answerAll();
  EXPECT_EQ(countHardwareWrites(), 1);

  auto updated = hardware();
  updated.gpuDriver = "4.5 (Core Profile) Mesa 23.0.0";
  auto afterUpdate = start(true, updated);
  m_service.answerAll();
  EXPECT_EQ(countHardwareWrites(), 2);
  EXPECT_EQ(readFile(reportFile()), toCompactJson(buildHardwarePayload(updated)));
}

// The first start stores a report, and the refused one removes it again. With no file left, the
// next start finds nothing to compare with and sends the report, whatever the earlier text was.
TEST_F(RendererAnalyticsTest, ARefusedHardwareReportIsSentAgainAtTheNextStart) {
  kalvo::test::LogCapture capture;
  auto firstStart = start(true);
  m_service.answerAll();
  auto updated = hardware();
  updated.cpuCount = 16;
  // Only the next write fails, and it is the hardware event; the logins before it still succeed.
  m_service.failNextWrite(TransportError{500, "InternalServerError", "try later"});
  auto refusedStart = start(true, updated);
  m_service.answerAll();
  EXPECT_TRUE(capture.contains(Level::Warning, "RendererAnalytics SendEvents Error: InternalServerError: try later"))
      << capture.text();
  // The same error is also logged as JSON with its HTTP status, so both forms must be present.
  EXPECT_TRUE(capture.contains(Level::Warning,
                               R"j({"error":"InternalServerError","errorMessage":"try later","httpStatus":500})j"));
  EXPECT_FALSE(std::filesystem::exists(reportFile()));

  auto nextStart = start(true, updated);
  m_service.answerAll();
  EXPECT_EQ(m_service.writtenEvents().back().name, "kalvo_renderer_hardware");
  EXPECT_EQ(readFile(reportFile()), toCompactJson(buildHardwarePayload(updated)));
}

TEST_F(RendererAnalyticsTest, AFailedLoginLosesItsEventAndTheNextEventLogsInAgain) {
  kalvo::test::LogCapture capture;
  // Starting without consent keeps init from logging in, so the prepared failure meets the login
  // of the first event.
  auto analytics = start(false);
  m_consent = true;
  m_service.failNextLogin(TransportError{503, "ServiceUnavailable", "down for maintenance"});
  analytics->sendConnectorEvent(SourceToolInfo{"c4d", 2023, 1, 0}, connectorEvent("first"));
  m_service.answerAll();
  EXPECT_TRUE(capture.contains(Level::Warning, "RendererAnalytics Login Error: ServiceUnavailable: down for maintenance"))
      << capture.text();
  EXPECT_TRUE(capture.contains(Level::Warning,
                               R"j({"error":"ServiceUnavailable","errorMessage":"down for maintenance","httpStatus":503})j"));
  EXPECT_FALSE(analytics->isLoggedIn());
  EXPECT_TRUE(m_service.writtenEvents().empty());

  // A failed login is not remembered as final: the next event tries again with the same id. The
  // first event is not kept, so no write of it appears in the list below.
  analytics->sendConnectorEvent(SourceToolInfo{"c4d", 2023, 1, 0}, connectorEvent("second"));
  m_service.answerAll();
  const auto id = readFile(idFile());
  EXPECT_EQ(m_service.requests(), (std::vector<std::string>{"login " + id, "login " + id, "write kvcon_c4d_second"}));
}

TEST_F(RendererAnalyticsTest, EventsSubmittedBeforeTheFirstLoginEachLogInFirst) {
  auto analytics = start(false);
  m_consent = true;
  // Both calls come before any reply, so each finds the client logged out and queues its own
  // login. The first reply then adds the write of "a" behind the second login, and the second
  // reply adds the write of "b", which gives the order expected below.
  analytics->sendConnectorEvent(SourceToolInfo{"c4d", 2023, 1, 0}, connectorEvent("a"));
  analytics->sendConnectorEvent(SourceToolInfo{"c4d", 2023, 1, 0}, connectorEvent("b"));
  m_service.answerAll();
  const auto id = readFile(idFile());
  EXPECT_EQ(m_service.requests(),
            (std::vector<std::string>{"login " + id, "login " + id, "write kvcon_c4d_a", "write kvcon_c4d_b"}));
}

TEST_F(RendererAnalyticsTest, EveryEventCarriesTheEnvelopeAndTheVersionMembers) {
  auto analytics = start(true);
  m_service.answerAll();
  // Whole seconds, like the timestamp in the event. Taken before the send, it is the lower bound,
  // and the 5 seconds above it leave room for a slow machine.
  const auto before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  analytics->sendConnectorEvent(SourceToolInfo{"c4d", 2023, 1, 0}, connectorEvent("clear_scene"));
  m_service.answerAll();
  const auto events = m_service.writtenEvents();
  // The first event is the hardware report of this start, so the connector event has index 1.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].eventNamespace, "custom.kalvo.analytics.hardware");
  const auto& event = events[1];
  // The name joins "kvcon_", the tool id and the event name; the namespace ends in the tool id as
  // well.
  EXPECT_EQ(event.name, "kvcon_c4d_clear_scene");
  EXPECT_EQ(event.eventNamespace, "custom.kalvo.analytics.c4d");
  EXPECT_GE(event.originalTimestamp, before);
  EXPECT_LE(event.originalTimestamp, before + 5);
  EXPECT_EQ(toCompactJson(event.payload),
            R"j({"EventVersion":1,"RendererVersion":{"Build":"b45","Channel":"Preview","Id":"orvel","Major":1,)j"
            R"j("Minor":2,"Patch":3,"Suffix":"rc"},"SrcTool":{"Id":"c4d","Major":2023,"Minor":1,"Patch":0}})j");
}

// The payload is filled in layers: first the source tool, then the attributes, then the version
// members. A later layer replaces members of the same name, so an attribute can take over
// "SrcTool" but not "EventVersion", where 7 gives way to 1.
TEST_F(RendererAnalyticsTest, ConnectorAttributesBecomeTypedMembers) {
  auto analytics = start(true);
  m_service.answerAll();
  ConnectorEvent event{"switch_mode", {{"live", true}, {"count", 3}, {"mode", std::string("ipr")}}};
  analytics->sendConnectorEvent(SourceToolInfo{"c4d", 2023, 1, 0}, event);
  ConnectorEvent replacing{"odd", {{"SrcTool", std::string("mine")}, {"EventVersion", 7}}};
  analytics->sendConnectorEvent(SourceToolInfo{"c4d", 2023, 1, 0}, replacing);
  m_service.answerAll();
  const auto events = m_service.writtenEvents();
  ASSERT_EQ(events.size(), 3u);
  // The number and the flag must come out without quotes, so a reader can still tell 3 from "3".
  EXPECT_EQ(toCompactJson(events[1].payload["count"]), "3");
  EXPECT_EQ(toCompactJson(events[1].payload["live"]), "true");
  EXPECT_EQ(toCompactJson(events[1].payload["mode"]), R"j("ipr")j");
  // A "SrcTool" attribute replaces the source tool; the version members are written last.
  EXPECT_EQ(toCompactJson(events[2].payload["SrcTool"]), R"j("mine")j");
  EXPECT_EQ(toCompactJson(events[2].payload["EventVersion"]), "1");
}

TEST_F(RendererAnalyticsTest, ASecondInitChangesNothing) {
  auto analytics = start(true);
  auto other = hardware();
  other.gpuDevice = "another";
  // Both arguments differ from the first call. Had the new permission been adopted, the client
  // would now be disabled; had the hardware been, the event below would name "another".
  analytics->init(other, version(), [] { return false; });
  EXPECT_FALSE(analytics->isDisabled());
  EXPECT_EQ(m_service.requests().size(), 1u);
  m_service.answerAll();
  EXPECT_EQ(m_service.writtenEvents().back().payload["GpuDevice"].asString(), hardware().gpuDevice);
}

TEST_F(RendererAnalyticsTest, DestructionStopsTheTransportAndDropsWaitingCallbacks) {
  auto analytics = start(true);
  // The login of init is still unanswered, so its callback is waiting when the client goes away.
  // It must be dropped, since it would run on a destroyed client.
  EXPECT_EQ(m_service.waiting(), 1u);
  analytics.reset();
  EXPECT_TRUE(m_service.isShutDown());
  EXPECT_EQ(m_service.waiting(), 0u);
}

TEST_F(RendererAnalyticsTest, CreatingAnInstanceReleasesThePreviousOneBeforeItsInit) {
  auto first = createRendererAnalytics(hardware(), version(), [] { return false; }, options());
  std::weak_ptr<IRendererAnalytics> firstWeak = first;
  // With the test's own reference gone, the weak pointer tells whether the process-wide instance
  // alone keeps the client alive.
  first.reset();
  EXPECT_FALSE(firstWeak.expired());  // the process-wide instance holds it
  // The locked pointer lives only until the end of this statement, so it does not keep the first
  // client alive in the check below.
  EXPECT_EQ(rendererAnalyticsInstance(), firstWeak.lock());

  bool firstGoneAtInit = false;
  // The permission function serves as a probe: init calls it, so it sees whether the first client
  // is already gone at that moment. Two live clients would share the same data folder. The
  // returned pointer can be ignored because the process-wide instance holds the client.
  createRendererAnalytics(hardware(), version(), [&] {
    firstGoneAtInit = firstWeak.expired();
    return false;
  }, options());
  EXPECT_TRUE(firstGoneAtInit);
  EXPECT_NE(rendererAnalyticsInstance(), nullptr);
  // Released inside the test, because the permission function refers to local variables and the
  // instance would otherwise last into later tests.
  releaseRendererAnalytics();
  EXPECT_EQ(rendererAnalyticsInstance(), nullptr);
  // The null client does not depend on the instance: it is still there after the release and takes
  // events without effect, so callers need no null check.
  ASSERT_NE(nullRendererAnalytics(), nullptr);
  nullRendererAnalytics()->sendConnectorEvent(SourceToolInfo{}, connectorEvent("ignored"));
}

}  // namespace
}  // namespace kalvo::analytics::renderer
