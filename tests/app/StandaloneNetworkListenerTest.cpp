/*
 * Checks the network side of the standalone program in three parts: the route table that
 * buildRouteTable makes, a live listener on a loopback port, and the way settings become limits. A
 * StandaloneNetworkListener reads its port and limits from EngineSettings, start hands the routes
 * to a PrydenRestListener, and whether it listens is published both in the application settings
 * and in the process-wide registry. restartListener and tearDown act on that listener and are
 * checked with real HTTP requests. The registry outlives a test, so the fixture cleans its keys
 * before and after.
 */
#include "app/StandaloneNetworkListener.h"

#include <cpprest/json.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <typeindex>

#include "detail/RawHttp.h"
#include "engine/PrydenApi.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsRegistry.h"
#include "rest/CommandRestEndpoint.h"
#include "rest/DebugRestEndpoint.h"
#include "rest/ImageRestEndpoint.h"
#include "rest/InstanceRestEndpoint.h"
#include "rest/ManifestRestEndpoint.h"
#include "rest/MaterialRestEndpoint.h"
#include "rest/MeshRestEndpoint.h"
#include "rest/PrydenRestListener.h"
#include "rest/RecordRestEndpoint.h"
#include "rest/RenderSettingRestEndpoint.h"
#include "rest/RestRouter.h"
#include "rest/SceneRestEndpoint.h"
#include "rest/StatusRestEndpoint.h"
#include "rest/UploadRestEndpoint.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::sendRequest;
using quillo::logging::Level;
using namespace shared;

// Used both in the sample paths and as the scene that the listener test creates over HTTP.
const std::string sceneText = "9d1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0";

// One row of the expected route table: the template, the dynamic type of its endpoint and a path
// to try it with.
struct ExpectedRoute {
  const char16_t* pathTemplate;
  std::type_index endpoint;
  // A path only this template's endpoint (among those that match it) serves.
  std::string samplePath;
};

// The rows stand in the order of registration, which the tests compare by index. The four debug
// routes come last, so the table without them is simply the first 21 of the 25 rows. The vector is
// built on the first call and shared by later ones.
const std::vector<ExpectedRoute>& programRoutes() {
  const std::string scene = "/pryden/v1/scenes/" + sceneText;
  static const std::vector<ExpectedRoute> routes = {
      {u"/pryden/v1/status/{action}", typeid(StatusRestEndpoint), "/pryden/v1/status/ping"},
      {u"/pryden/v1/scenes", typeid(SceneRestEndpoint), "/pryden/v1/scenes"},
      {u"/pryden/v1/scenes/{sceneId}", typeid(SceneRestEndpoint), scene},
      {u"/pryden/v1/scenes/{sceneId}/{action}", typeid(SceneRestEndpoint), scene + "/renderSnapshot"},
      {u"/pryden/v1/scenes/{sceneId}/manifest/{manifestType}", typeid(ManifestRestEndpoint), scene + "/manifest/meshes"},
      {u"/pryden/v1/scenes/{sceneId}/renderSettings/{rendersettingId}/{action}", typeid(RenderSettingRestEndpoint),
       scene + "/renderSettings/1/settings"},
      {u"/pryden/v1/scenes/{sceneId}/lights", typeid(LightRestEndpoint), scene + "/lights"},
      {u"/pryden/v1/scenes/{sceneId}/lights/{lightId}/{action}", typeid(LightRestEndpoint), scene + "/lights/3/settings"},
      {u"/pryden/v1/scenes/{sceneId}/volumes", typeid(VolumeRestEndpoint), scene + "/volumes"},
      {u"/pryden/v1/scenes/{sceneId}/volumes/{volumeId}/{action}", typeid(VolumeRestEndpoint),
       scene + "/volumes/3/settings"},
      {u"/pryden/v1/scenes/{sceneId}/cameras", typeid(CameraRestEndpoint), scene + "/cameras"},
      {u"/pryden/v1/scenes/{sceneId}/cameras/{cameraId}/{action}", typeid(CameraRestEndpoint),
       scene + "/cameras/3/settings"},
      {u"/pryden/v1/scenes/{sceneId}/meshes", typeid(MeshRestEndpoint), scene + "/meshes"},
      {u"/pryden/v1/scenes/{sceneId}/meshes/{meshId}/{action}", typeid(MeshRestEndpoint), scene + "/meshes/3/settings"},
      {u"/pryden/v1/scenes/{sceneId}/instances", typeid(InstanceRestEndpoint), scene + "/instances"},
      {u"/pryden/v1/scenes/{sceneId}/instances/{instanceId}/{action}", typeid(InstanceRestEndpoint),
       scene + "/instances/3/settings"},
      {u"/pryden/v1/scenes/{sceneId}/materials", typeid(MaterialRestEndpoint), scene + "/materials"},
      {u"/pryden/v1/scenes/{sceneId}/materials/{materialId}/{action}", typeid(MaterialRestEndpoint),
       scene + "/materials/3/settings"},
      {u"/pryden/v1/images", typeid(ImageRestEndpoint), "/pryden/v1/images"},
      {u"/pryden/v1/images/{action}", typeid(ImageRestEndpoint), "/pryden/v1/images/search"},
      {u"/pryden/v1/uploads/{uploadId}", typeid(UploadRestEndpoint), "/pryden/v1/uploads/12"},
      {u"/pryden/v1/debug", typeid(DebugRestEndpoint), "/pryden/v1/debug"},
      {u"/pryden/v1/debug/{action}", typeid(DebugRestEndpoint), "/pryden/v1/debug/viewTrace"},
      {u"/pryden/v1/debug/{action}/", typeid(DebugRestEndpoint), "/pryden/v1/debug/viewTrace/"},
      {u"/pryden/v1/debug/{action}/{item}", typeid(DebugRestEndpoint), "/pryden/v1/debug/traces/frame.json"},
  };
  return routes;
}

// Widens char by char, which is correct for ASCII text such as the paths and addresses used here,
// but not for UTF-8 beyond it.
std::u16string toU16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The engine side the endpoints are handed, with no engine behind it.
struct Facade {
  SceneUpdateQueue mainQueue;
  SceneUpdateQueue previewQueue;
  RenderRequestBroker broker;
  ApplicationRepository repository;
  // Built last, from the addresses of the members above, which therefore must be declared before
  // it.
  PrydenApi api{&mainQueue, &previewQueue, &broker, &repository, nullptr};
};

TEST(StandaloneNetworkListenerRoutesTest, TheTemplatesComeInTheirOrderEachWithItsOwnEndpoint) {
  Facade facade;
  NetworkRouteOptions options;
  options.isDebugUiEnabled = true;
  const auto router = StandaloneNetworkListener::buildRouteTable(&facade.api, options);
  const auto& expected = programRoutes();
  // The loop reads both tables at the same index, so a different size must end the test here.
  ASSERT_EQ(router->size(), expected.size());
  std::set<const RestEndpointInterface*> endpoints;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(router->routeAt(i).pathTemplate(), expected[i].pathTemplate);
    RestEndpointInterface* endpoint = router->endpointAt(i);
    ASSERT_NE(endpoint, nullptr);
    // typeid on the dereferenced pointer gives the endpoint's dynamic type and throws for a null
    // pointer, hence the ASSERT before it.
    EXPECT_EQ(std::type_index(typeid(*endpoint)), expected[i].endpoint);
    endpoints.insert(endpoint);
    // The sample path reaches this route's endpoint, after every route registered before it.
    bool reached = false;
    // A path can match several templates: scene + "/lights" fits both {sceneId}/{action} and the
    // lights template. It is enough that this row's endpoint is among the matches.
    for (const auto& [result, matched] : router->findRoutes(toU16(expected[i].samplePath))) {
      reached = reached || (matched == endpoint && result.isMatch());
    }
    EXPECT_TRUE(reached) << expected[i].samplePath;
    // Holds for the scene endpoints of all three scene routes, not just for the one whose template
    // has an action.
    if (auto* scenes = dynamic_cast<SceneRestEndpoint*>(endpoint)) {
      EXPECT_TRUE(scenes->hasCommand(u"renderSnapshot"));
    }
  }
  // A set drops repeated pointers, so equal sizes mean that no two routes share an endpoint
  // object, even where the type is the same, as for the three scene routes.
  EXPECT_EQ(endpoints.size(), expected.size());
}

TEST(StandaloneNetworkListenerRoutesTest, WithoutTheDebugInterfaceTheDebugRoutesAreLeftOut) {
  Facade facade;
  const auto router = StandaloneNetworkListener::buildRouteTable(&facade.api, {});
  // 25 routes less the four debug ones. The index into programRoutes below relies on those four
  // being at its end.
  ASSERT_EQ(router->size(), 21u);
  for (std::size_t i = 0; i < router->size(); ++i) {
    EXPECT_EQ(router->routeAt(i).pathTemplate(), programRoutes()[i].pathTemplate);
  }
  // None of the remaining templates may catch a debug path either.
  EXPECT_TRUE(router->findRoutes(u"/pryden/v1/debug/viewTrace/").empty());
}

// Receiving enabled, on a port nothing listens on.
class StandaloneNetworkListenerTest : public testing::Test {
protected:
  void SetUp() override {
    settings.applicationSettings.setBool(StandaloneNetworkListener::isNetworkReceiverKey, true);
    port = kalvo::test::findFreePort();
    settings.userSettings.setInt(StandaloneNetworkListener::listeningPortKey, port);
    // The registry is one object for the whole process, so a value left by an earlier test would
    // otherwise be read as this one's.
    registry().remove(StandaloneNetworkListener::isNetworkListeningKey);
  }
  void TearDown() override {
    registry().remove(StandaloneNetworkListener::isNetworkListeningKey);
    // Set by the test of the debug routes; left in place it would add those routes to every
    // listener started later in this process.
    registry().remove("EnableDebugUi");
  }
  static SettingsManager& registry() { return SettingsRegistry::instance().settings(); }

  bool published() const {
    // Reads the flag from the application settings and checks that the registry agrees. The
    // registry's default is the opposite value, so a key missing there fails the check: with the
    // flag false, an absent key would read as true. The registry must therefore hold the key
    // itself, even for false.
    const bool inApplication = settings.applicationSettings.getBool(StandaloneNetworkListener::isNetworkListeningKey, false);
    EXPECT_EQ(registry().getBool(StandaloneNetworkListener::isNetworkListeningKey, !inApplication), inApplication);
    return inApplication;
  }
  HttpReply get(int atPort, const std::string& path) const {
    return sendRequest(static_cast<std::uint16_t>(atPort), {"GET", path});
  }
  // Opens a real connection and drops it at the end of the expression.
  bool isOpen(int atPort) const { return kalvo::test::HttpConnection(static_cast<std::uint16_t>(atPort)).isOpen(); }

  // The listeners are locals of the test bodies and keep pointers to these members, so they are
  // gone before the members are destroyed.
  EngineSettings settings;
  Facade facade;
  int port = 0;
};

TEST_F(StandaloneNetworkListenerTest, StartListensOnTheConfiguredPortAndServesTheRoutes) {
  kalvo::test::LogCapture log;
  // Has to be set before start, which reads the limits when it makes the listener.
  settings.applicationSettings.setInt(StandaloneNetworkListener::maxConnectionsKey, 9);
  StandaloneNetworkListener network(&settings);
  ASSERT_TRUE(network.start(&facade.api));
  EXPECT_EQ(network.getListener()->options().http.maxConnections, 9u) << "the listener runs with the settings' limits";
  ASSERT_NE(network.getListener(), nullptr);
  EXPECT_TRUE(network.getListener()->isListening());
  EXPECT_TRUE(log.contains(Level::Info, "Kalvo is listening on port " + std::to_string(port))) << log.text();
  EXPECT_TRUE(published());
  // start also tells the facade where it is reached: the path alone, and the full address with the
  // port in use.
  EXPECT_EQ(facade.api.getBaseUrl(), u"/pryden/v1/");
  EXPECT_EQ(facade.api.getServerAddress(), toU16("http://localhost:" + std::to_string(port) + "/pryden/v1/"));

  EXPECT_EQ(get(port, "/pryden/v1/status/info").status, 200);
  const std::string scene = "/pryden/v1/scenes/" + sceneText;
  const HttpReply created = sendRequest(
      static_cast<std::uint16_t>(port),
      {"PUT", scene + "/settings", {}, {{"Content-Type", "application/json"}},
       R"({"Scene": {"Id": ")" + sceneText + R"(", "Name": "scene", "RenderTarget": 2}})"});
  // The requests below need this scene, so the test ends here if it was not created.
  ASSERT_EQ(created.status, 201);
  // The scene endpoint declines the volume list; the volume endpoint answers it.
  const HttpReply volumes = get(port, scene + "/volumes");
  EXPECT_EQ(volumes.status, 200);
  // A scene without volumes answers with the JSON null, while the image list below is an empty
  // array.
  EXPECT_EQ(volumes.body, "null");
  EXPECT_EQ(get(port, "/pryden/v1/images").body, "[]");
  const HttpReply list = get(port, scene + "/manifest/scenes");
  EXPECT_EQ(list.status, 200);
  EXPECT_NE(list.body.find(sceneText), std::string::npos);
  EXPECT_EQ(get(port, scene + "/renderSnapshot?target=1").status, 500);
  // The debug interface is not enabled in this test, so no route takes the path.
  EXPECT_EQ(get(port, "/pryden/v1/debug/viewTrace/").status, 404);
}

// A limit that sizes an allocation past its bound (here a header buffer of 2^44 bytes) is refused
// when the listener starts, with a message naming the setting, and the listener serves with the
// default instead of failing on its first request.
TEST_F(StandaloneNetworkListenerTest, AHeaderLimitPastItsBoundIsRefusedAtStartAndTheDefaultServes) {
  kalvo::test::LogCapture log;
  // 17179869184 is 2^34, which does not fit 32 bits; in KiB it makes the 2^44 bytes named above.
  // The value goes in as parsed JSON, the way a settings file would bring it.
  ASSERT_TRUE(settings.applicationSettings.mergeJson(
      web::json::value::parse(R"({"RestMaxHeaderKiB": 17179869184})"), true));
  StandaloneNetworkListener network(&settings);
  ASSERT_TRUE(network.start(&facade.api));
  ASSERT_TRUE(network.getListener()->isListening());
  EXPECT_TRUE(log.contains(Level::Warning, "[Network] ignored \"RestMaxHeaderKiB\" 17179869184: the largest allowed "
                                           "is 1024; using 64"))
      << log.text();
  // The default of 64 KiB is 65536 bytes.
  EXPECT_EQ(network.getListener()->options().http.maxHeaderBytes, std::size_t{64} << 10);
  // The padding of 60 KiB, 61440 bytes, leaves room for the other header lines below 65536, so the
  // request is served.
  EXPECT_EQ(sendRequest(static_cast<std::uint16_t>(port),
                        {"GET", "/pryden/v1/status/info", {}, {{"X-Padding", std::string(std::size_t{60} << 10, 'p')}}})
                .status,
            200);
  // 65 KiB are 66560 bytes, past the limit by the padding alone, and the answer is 431, request
  // header fields too large.
  EXPECT_EQ(sendRequest(static_cast<std::uint16_t>(port),
                        {"GET", "/pryden/v1/status/info", {}, {{"X-Padding", std::string(std::size_t{65} << 10, 'p')}}})
                .status,
            431);
}

TEST_F(StandaloneNetworkListenerTest, TheDebugRoutesAreServedWhileTheDebugInterfaceIsEnabled) {
  // Set in the registry, not in this test's application settings, and before start, which builds
  // the routes.
  registry().setBool("EnableDebugUi", true);
  StandaloneNetworkListener network(&settings);
  ASSERT_TRUE(network.start(&facade.api));
  // Registered: an unservable name is answered by the debug endpoint's own refusal.
  const HttpReply reply = get(port, "/pryden/v1/debug/traces/frame.json");
  EXPECT_EQ(reply.status, 404);
  // The result depends on the machine: the viewer page is served if its folder has been installed,
  // and is otherwise not found.
  EXPECT_EQ(get(port, "/pryden/v1/debug/viewTrace/").status,
            std::filesystem::exists(DebugRestEndpoint::defaultViewerFolder() / "index.html") ? 200 : 404);
}

TEST_F(StandaloneNetworkListenerTest, WithoutReceivingNothingIsOpenedOrPublished) {
  settings.applicationSettings.setBool(StandaloneNetworkListener::isNetworkReceiverKey, false);
  kalvo::test::LogCapture log;
  StandaloneNetworkListener network(&settings);
  EXPECT_FALSE(network.start(&facade.api));
  EXPECT_EQ(network.getListener(), nullptr);
  EXPECT_FALSE(isOpen(port));
  // Neither store has the key at all, which is different from holding false.
  EXPECT_FALSE(settings.applicationSettings.hasJsonField(StandaloneNetworkListener::isNetworkListeningKey));
  EXPECT_FALSE(registry().hasJsonField(StandaloneNetworkListener::isNetworkListeningKey));
  EXPECT_FALSE(network.tearDown());
  // Without a listener a port change neither restarts nor stores anything.
  EXPECT_FALSE(network.restartListener(port + 1));
  EXPECT_EQ(settings.userSettings.getInt(StandaloneNetworkListener::listeningPortKey, 0), port);
  // published needs an explicit false in the registry, where the key was absent a moment ago, so
  // one of the calls since then has written it.
  EXPECT_FALSE(published());
  // Rules out both the message about listening and the one about failing to listen.
  EXPECT_FALSE(log.contains("Kalvo"));
}

TEST_F(StandaloneNetworkListenerTest, ATakenPortIsReportedAndAChangeToAFreeOneListens) {
  // Holds its port until the end of the test, so the listener cannot bind it.
  const kalvo::test::PortBlocker taken;
  settings.userSettings.setInt(StandaloneNetworkListener::listeningPortKey, taken.port());
  kalvo::test::LogCapture log;
  StandaloneNetworkListener network(&settings);
  // start returns true although the port could not be bound: the result says that a listener was
  // set up, and isListening says whether it serves. Keeping the listener is what lets
  // restartListener try another port below.
  EXPECT_TRUE(network.start(&facade.api));
  ASSERT_NE(network.getListener(), nullptr);
  EXPECT_FALSE(network.getListener()->isListening());
  EXPECT_TRUE(log.contains(Level::Warning, "Could not start HTTP REST listener: ")) << log.text();
  EXPECT_TRUE(log.contains(Level::Warning, "Kalvo failed to listen on port " + std::to_string(taken.port())));
  EXPECT_FALSE(published());

  EXPECT_TRUE(network.restartListener(port));
  EXPECT_TRUE(published());
  // The new port is also stored as the user's setting, so that the next start uses it.
  EXPECT_EQ(settings.userSettings.getInt(StandaloneNetworkListener::listeningPortKey, 0), port);
  EXPECT_TRUE(log.contains(Level::Info, "Updating network listening port to: " + std::to_string(port)));
  EXPECT_EQ(get(port, "/pryden/v1/status/ping").status, 200);
}

TEST_F(StandaloneNetworkListenerTest, TearDownFreesThePortAndARestartOpensItAgain) {
  StandaloneNetworkListener network(&settings);
  ASSERT_TRUE(network.start(&facade.api));
  ASSERT_EQ(get(port, "/pryden/v1/status/ping").status, 200);
  EXPECT_TRUE(network.tearDown());
  // A refused connection shows that the port was really given back, beyond what the flags say.
  EXPECT_FALSE(isOpen(port));
  // The listener object and its routes stay.
  ASSERT_NE(network.getListener(), nullptr);

  EXPECT_TRUE(network.restartListener(port));
  EXPECT_TRUE(published());
  // An answer from two different endpoints shows that the routes outlived the teardown.
  EXPECT_EQ(get(port, "/pryden/v1/status/ping").status, 200);
  EXPECT_EQ(get(port, "/pryden/v1/images").status, 200);

  // Moving to another port closes the old one.
  const int other = kalvo::test::findFreePort();
  EXPECT_TRUE(network.restartListener(other));
  EXPECT_FALSE(isOpen(port));
  EXPECT_EQ(get(other, "/pryden/v1/status/ping").status, 200);
}

TEST_F(StandaloneNetworkListenerTest, AnotherStartReplacesTheListenerOnTheSamePort) {
  StandaloneNetworkListener network(&settings);
  ASSERT_TRUE(network.start(&facade.api));
  // Kept for comparing the address alone; the object may be gone after the second start and must
  // not be dereferenced.
  const PrydenRestListener* first = network.getListener();
  // The old listener lets go of the port before the new one binds it.
  ASSERT_TRUE(network.start(&facade.api));
  EXPECT_NE(network.getListener(), first);
  EXPECT_TRUE(network.getListener()->isListening());
  EXPECT_TRUE(published());
  EXPECT_EQ(get(port, "/pryden/v1/status/ping").status, 200);
}

TEST_F(StandaloneNetworkListenerTest, ACommandLinePortStaysInForceWhileTheUsersChoiceIsStored) {
  // The last argument marks the value as an override, as a command-line port is: it wins when read
  // but is left out by withoutOverrides.
  settings.userSettings.setInt(StandaloneNetworkListener::listeningPortKey, port, true);
  StandaloneNetworkListener network(&settings);
  ASSERT_TRUE(network.start(&facade.api));
  const int chosen = kalvo::test::findFreePort();
  // Succeeds although the port in force does not change, since the user's choice has been stored
  // for a later run.
  EXPECT_TRUE(network.restartListener(chosen));
  EXPECT_EQ(settings.userSettings.withoutOverrides().getInt(StandaloneNetworkListener::listeningPortKey, 0), chosen);
  EXPECT_EQ(network.getListeningPort(), port);
  EXPECT_EQ(get(port, "/pryden/v1/status/ping").status, 200);
  // The chosen port is not opened as long as the override holds.
  EXPECT_FALSE(isOpen(chosen));
}

TEST_F(StandaloneNetworkListenerTest, PortsOutsideTheTcpRangeAreRefused) {
  StandaloneNetworkListener network(&settings);
  ASSERT_TRUE(network.start(&facade.api));
  // 0 and -1 lie below the range, 65536 is the first value above it, and 70000 would wrap to 4464
  // if it were cut to 16 bits.
  for (const int bad : {0, -1, 65536, 70000}) {
    SCOPED_TRACE(bad);
    kalvo::test::LogCapture log;
    EXPECT_FALSE(network.restartListener(bad));
    EXPECT_TRUE(log.contains(Level::Warning, "refused listening port " + std::to_string(bad))) << log.text();
    // A refused port must not be stored either, or the next start would read it.
    EXPECT_EQ(settings.userSettings.getInt(StandaloneNetworkListener::listeningPortKey, 0), port);
    // Still serving on the old port.
    EXPECT_EQ(get(port, "/pryden/v1/status/ping").status, 200);
  }
  // A stored value out of range reads as the default.
  settings.userSettings.setInt(StandaloneNetworkListener::listeningPortKey, 99999);
  // getListeningPort checks the range itself, because a stored value may not have come through
  // restartListener.
  EXPECT_EQ(network.getListeningPort(), StandaloneNetworkListener::defaultPort);
}

TEST(StandaloneNetworkListenerDefaultsTest, TheBaseUriNamesLocalhostWithTheDefaultPort) {
  EngineSettings settings;
  const StandaloneNetworkListener network(&settings);
  EXPECT_EQ(network.getListeningPort(), 61056);
  EXPECT_EQ(network.buildBaseUri(), "http://localhost:61056/pryden/v1/");
  // Without settings the defaults apply, so a null pointer is allowed here.
  const StandaloneNetworkListener withoutSettings(nullptr);
  EXPECT_EQ(withoutSettings.buildBaseUri(), "http://localhost:61056/pryden/v1/");
}

TEST(StandaloneNetworkListenerDefaultsTest, TheSnapshotWaitBoundIsASetting) {
  EngineSettings settings;
  // Created before the settings change: routeOptions reads them at each call, so the same object
  // returns the new value.
  const StandaloneNetworkListener network(&settings);
  EXPECT_EQ(network.routeOptions().snapshot.maxWait, std::chrono::milliseconds(60000));
  settings.applicationSettings.setInt(StandaloneNetworkListener::snapshotWaitKey, 250);
  EXPECT_EQ(network.routeOptions().snapshot.maxWait, std::chrono::milliseconds(250));
  // Zero is not taken as a bound of no wait; the default of 60000 ms applies again.
  settings.applicationSettings.setInt(StandaloneNetworkListener::snapshotWaitKey, 0);
  EXPECT_EQ(network.routeOptions().snapshot.maxWait, std::chrono::milliseconds(60000));
}

TEST(StandaloneNetworkListenerDefaultsTest, TheRestLimitsAreSettings) {
  EngineSettings settings;
  const StandaloneNetworkListener network(&settings);
  // The listener's own defaults, so an empty settings object must change nothing. Comparing with
  // them instead of with numbers keeps this part valid when a default is changed.
  const shared::RestListenerOptions defaults;
  const auto initial = network.listenerOptions();
  EXPECT_EQ(initial.maxJsonBodyBytes, defaults.maxJsonBodyBytes);
  EXPECT_EQ(initial.uploads.maxUploadBytes, defaults.uploads.maxUploadBytes);
  EXPECT_EQ(initial.uploads.maxOpenUploadBytes, defaults.uploads.maxOpenUploadBytes);
  EXPECT_EQ(initial.uploads.idleExpiry, defaults.uploads.idleExpiry);
  EXPECT_EQ(initial.http.maxHeaderBytes, defaults.http.maxHeaderBytes);
  EXPECT_EQ(initial.http.maxHeaderFields, defaults.http.maxHeaderFields);
  EXPECT_EQ(initial.http.headerTimeout, defaults.http.headerTimeout);
  EXPECT_EQ(initial.http.bodyTimeout, defaults.http.bodyTimeout);
  EXPECT_EQ(initial.http.minBodyBytesPerSecond, defaults.http.minBodyBytesPerSecond);
  EXPECT_EQ(initial.http.bodyRateWindow, defaults.http.bodyRateWindow);
  EXPECT_EQ(initial.http.idleTimeout, defaults.http.idleTimeout);
  EXPECT_EQ(initial.http.sendTimeout, defaults.http.sendTimeout);
  EXPECT_EQ(initial.http.maxConnections, defaults.http.maxConnections);

  // All thirteen values differ, so a key that is read into the wrong field fails a check below.
  auto& store = settings.applicationSettings;
  store.setInt(StandaloneNetworkListener::maxJsonBodyKey, 2);
  store.setInt(StandaloneNetworkListener::maxUploadKey, 100);
  store.setInt(StandaloneNetworkListener::maxOpenUploadsKey, 300);
  store.setInt(StandaloneNetworkListener::uploadIdleKey, 3);
  store.setInt(StandaloneNetworkListener::maxHeaderKey, 8);
  store.setInt(StandaloneNetworkListener::maxHeaderFieldsKey, 20);
  store.setInt(StandaloneNetworkListener::headerTimeoutKey, 1500);
  store.setInt(StandaloneNetworkListener::bodyTimeoutKey, 2500);
  store.setInt(StandaloneNetworkListener::minBodyRateKey, 512);
  store.setInt(StandaloneNetworkListener::bodyRateWindowKey, 900);
  store.setInt(StandaloneNetworkListener::idleTimeoutKey, 3500);
  store.setInt(StandaloneNetworkListener::sendTimeoutKey, 4500);
  store.setInt(StandaloneNetworkListener::maxConnectionsKey, 7);
  const auto set = network.listenerOptions();
  // The setting counts MiB and the option bytes: 2 << 20 is 2097152.
  EXPECT_EQ(set.maxJsonBodyBytes, std::uint64_t{2} << 20);
  // The routes carry the JSON limit as well, and both places must follow the one setting.
  EXPECT_EQ(network.routeOptions().maxJsonBodyBytes, std::uint64_t{2} << 20);
  EXPECT_EQ(set.uploads.maxUploadBytes, std::uint64_t{100} << 20);
  EXPECT_EQ(set.uploads.maxOpenUploadBytes, std::uint64_t{300} << 20);
  // This limit is set in minutes, while the timeouts below are in milliseconds.
  EXPECT_EQ(set.uploads.idleExpiry, std::chrono::minutes(3));
  // Counted in KiB: 8 << 10 is 8192 bytes.
  EXPECT_EQ(set.http.maxHeaderBytes, 8u << 10);
  EXPECT_EQ(set.http.maxHeaderFields, 20u);
  EXPECT_EQ(set.http.headerTimeout, std::chrono::milliseconds(1500));
  EXPECT_EQ(set.http.bodyTimeout, std::chrono::milliseconds(2500));
  EXPECT_EQ(set.http.minBodyBytesPerSecond, 512u);
  EXPECT_EQ(set.http.bodyRateWindow, std::chrono::milliseconds(900));
  EXPECT_EQ(set.http.idleTimeout, std::chrono::milliseconds(3500));
  EXPECT_EQ(set.http.sendTimeout, std::chrono::milliseconds(4500));
  EXPECT_EQ(set.http.maxConnections, 7u);

  kalvo::test::LogCapture log;
  // Zero and negative values are refused in the same way: the default returns, and a warning names
  // the setting and its value. They replace the valid values set above, which must not linger.
  store.setInt(StandaloneNetworkListener::bodyTimeoutKey, 0);
  store.setInt(StandaloneNetworkListener::maxUploadKey, -5);
  const auto refused = network.listenerOptions();
  EXPECT_EQ(refused.http.bodyTimeout, defaults.http.bodyTimeout);
  EXPECT_EQ(refused.uploads.maxUploadBytes, defaults.uploads.maxUploadBytes);
  EXPECT_TRUE(log.contains(Level::Warning, "ignored \"RestBodyTimeoutMilliseconds\" 0: it must be positive"));
  EXPECT_TRUE(log.contains(Level::Warning, "ignored \"RestMaxUploadMiB\" -5: it must be positive"));
}

// Each limit has a largest value; past it (also past 32 bits) the setting is refused by name and
// its default used, so no setting makes the listener allocate without bound or overflow a deadline.
TEST(StandaloneNetworkListenerDefaultsTest, EveryRestLimitHasALargestValue) {
  const shared::RestListenerOptions defaults;
  const struct {
    const char* key;
    // In the unit of the setting itself: 65536 for the upload size means MiB, thus 64 GiB, and
    // 525600 for the idle time means minutes, thus 365 days. It needs 64 bits, because one past
    // INT32_MAX is tried too.
    std::int64_t largest;
  } limits[] = {
      {StandaloneNetworkListener::maxJsonBodyKey, 4096},
      {StandaloneNetworkListener::maxUploadKey, 65536},
      {StandaloneNetworkListener::maxOpenUploadsKey, 262144},
      {StandaloneNetworkListener::uploadIdleKey, 525600},
      {StandaloneNetworkListener::maxHeaderKey, 1024},
      {StandaloneNetworkListener::maxHeaderFieldsKey, 10000},
      {StandaloneNetworkListener::headerTimeoutKey, INT32_MAX},
      {StandaloneNetworkListener::bodyTimeoutKey, INT32_MAX},
      {StandaloneNetworkListener::minBodyRateKey, std::int64_t{1} << 40},
      {StandaloneNetworkListener::bodyRateWindowKey, INT32_MAX},
      {StandaloneNetworkListener::idleTimeoutKey, INT32_MAX},
      {StandaloneNetworkListener::sendTimeoutKey, INT32_MAX},
      {StandaloneNetworkListener::maxConnectionsKey, 16384},
  };
  for (const auto& limit : limits) {
    SCOPED_TRACE(limit.key);
    // Tries both sides of the boundary: the largest value must be taken and the next one refused,
    // for example 1024 and 1025 for the header limit.
    for (const std::int64_t value : {limit.largest, limit.largest + 1}) {
      // New settings for each value, so that a warning can stem from this one setting alone.
      EngineSettings settings;
      web::json::value json = web::json::value::object();
      // Goes in as a JSON number, which carries values past 32 bits such as 2^40.
      json[limit.key] = web::json::value::number(value);
      ASSERT_TRUE(settings.applicationSettings.mergeJson(json, true));
      kalvo::test::LogCapture log;
      const StandaloneNetworkListener network(&settings);
      const auto options = network.listenerOptions();
      const bool isTaken = value == limit.largest;
      // Comparing with !isTaken checks both directions: the warning must appear past the limit and
      // must be absent at it.
      EXPECT_EQ(log.contains(Level::Warning, "[Network] ignored \"" + std::string(limit.key) + "\" " +
                                                 std::to_string(value) + ": the largest allowed is " +
                                                 std::to_string(limit.largest)),
                !isTaken)
          << log.text();
      // Converted to a string so that the texts are compared and not the addresses. The resulting
      // option is checked for three of the limits; for the others the warning decides.
      if (std::string(limit.key) == StandaloneNetworkListener::maxHeaderKey) {
        // 1024 KiB are 2^20 bytes. One KiB more does not get cut down to the largest value but
        // falls back to the default.
        EXPECT_EQ(options.http.maxHeaderBytes, isTaken ? std::size_t{1} << 20 : defaults.http.maxHeaderBytes);
      }
      // The largest rate, 2^40, shows that a value past 32 bits arrives whole when it is allowed.
      if (std::string(limit.key) == StandaloneNetworkListener::minBodyRateKey) {
        EXPECT_EQ(options.http.minBodyBytesPerSecond,
                  isTaken ? std::uint64_t{1} << 40 : defaults.http.minBodyBytesPerSecond);
      }
      // At INT32_MAX the window must come through unchanged; one more would no longer fit a signed
      // 32-bit number.
      if (std::string(limit.key) == StandaloneNetworkListener::bodyRateWindowKey) {
        EXPECT_EQ(options.http.bodyRateWindow,
                  isTaken ? std::chrono::milliseconds(INT32_MAX) : defaults.http.bodyRateWindow);
      }
    }
  }
}

}  // namespace
}  // namespace pryden
