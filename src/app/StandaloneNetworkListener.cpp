/*
 * Builds the program's HTTP service from the settings: a port, a set of limits and a route table,
 * held together by one PrydenRestListener. start goes through startHttpListener, which gathers the
 * options, the router and the base address and opens the port; restartListener keeps that listener
 * and its router and only moves it to another port. The port lives in the user settings and is
 * read back by getListeningPort, while the outcome of listening goes to a flag in the application
 * settings and the settings registry. A setting out of range falls back to its default with a
 * warning.
 */
#include "app/StandaloneNetworkListener.h"

#include <chrono>
#include <cstdint>

#include "base/data/Text.h"
#include "engine/PrydenApi.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsRegistry.h"
#include "logging/Log.h"
#include "rest/ApplicationRepositoryGate.h"
#include "rest/DebugRestEndpoint.h"
#include "rest/ImageRestEndpoint.h"
#include "rest/ManifestRestEndpoint.h"
#include "rest/PrydenRestListener.h"
#include "rest/RecordRoutes.h"
#include "rest/RestRouter.h"
#include "rest/SceneRestEndpoint.h"
#include "rest/StatusRestEndpoint.h"
#include "rest/UploadRestEndpoint.h"

namespace pryden {

using shared::PrydenApi;
using shared::PrydenRestListener;
using shared::RestRouter;

namespace {

constexpr const char* basePath = "/pryden/v1/";

// Takes 32 bits, so a stored value such as 70000 is refused instead of being cut to port 4464.
bool isValidPort(std::int32_t port) { return port >= 1 && port <= 65535; }

// The largest value each limit takes. Sizes bound what a client can make the program allocate
// (a header buffer, an upload's array, a thread per connection); times stay far from overflowing a
// clock's deadline.
constexpr std::int64_t maxTimeMilliseconds = INT32_MAX;
constexpr std::int64_t maxJsonBodyMiB = 4096;
// With the shift of 20 used below, 65536 MiB is 2^36 bytes, so the result stays well inside 64
// bits.
constexpr std::int64_t maxUploadMiB = 65536;
constexpr std::int64_t maxOpenUploadsMiB = 262144;
constexpr std::int64_t maxUploadIdleMinutes = 525600;
constexpr std::int64_t maxHeaderKiB = 1024;
constexpr std::int64_t maxHeaderFields = 10000;
constexpr std::int64_t maxConnections = 16384;
// The shift needs the 64-bit operand: 1 << 40 does not fit a 32-bit int.
constexpr std::int64_t maxBodyBytesPerSecond = std::int64_t{1} << 40;

// A setting in its unit from 1 to `maxValue`, or the default (a refused value logged with the
// setting's name).
std::int64_t boundedSetting(const EngineSettings* settings, const char* key, std::int64_t defaultValue,
                            std::int64_t maxValue) {
  if (settings == nullptr) {
    return defaultValue;
  }
  const std::int64_t value = settings->applicationSettings.getInt64(key, defaultValue);
  if (value <= 0) {
    LOG(WARNING) << "[Network] ignored \"" << key << "\" " << value << ": it must be positive; using "
                 << defaultValue;
    return defaultValue;
  }
  // Too large a value falls back to the default, not to maxValue: a header limit of 2000 KiB gives
  // the default, not 1024.
  if (value > maxValue) {
    LOG(WARNING) << "[Network] ignored \"" << key << "\" " << value << ": the largest allowed is " << maxValue
                 << "; using " << defaultValue;
    return defaultValue;
  }
  return value;
}

template <typename Duration>
Duration durationSetting(const EngineSettings* settings, const char* key, Duration defaultValue, std::int64_t maxValue) {
  // The setting counts in Duration's own unit, so the type of defaultValue decides whether 5 means
  // minutes or milliseconds.
  return Duration(boundedSetting(settings, key, defaultValue.count(), maxValue));
}

// Settings are in units of 2^unitShift bytes: 8 with a shift of 20 gives 8388608 bytes. The
// default is shifted down and up again, so it should be a whole number of units, or its remainder
// is lost.
std::uint64_t byteSetting(const EngineSettings* settings, const char* key, std::uint64_t defaultBytes, int unitShift,
                          std::int64_t maxValue) {
  return static_cast<std::uint64_t>(
             boundedSetting(settings, key, static_cast<std::int64_t>(defaultBytes >> unitShift), maxValue))
         << unitShift;
}

}  // namespace

StandaloneNetworkListener::StandaloneNetworkListener(EngineSettings* settings) : m_settings(settings) {}

StandaloneNetworkListener::~StandaloneNetworkListener() {
  (void)tearDown();
  m_listener.reset();
}

bool StandaloneNetworkListener::start(PrydenApi* api, std::shared_ptr<shared::ApplicationRepositoryGate> gate) {
  m_gate = std::move(gate);
  // With the receiver switched off, nothing is started or stopped; the result tells whether a
  // listener from an earlier start is still there.
  if (m_settings == nullptr || !m_settings->applicationSettings.getBool(isNetworkReceiverKey, false)) {
    return m_listener != nullptr;
  }
  if (m_listener) {
    // The old port is closed before the new listener binds it.
    (void)m_listener->tearDown();
  }
  m_listener = startHttpListener(api);
  // True means that a listener exists, not that its port is open: startHttpListener returns one
  // even when listening failed, and restartListener can then try another port.
  return m_listener != nullptr;
}

std::unique_ptr<PrydenRestListener> StandaloneNetworkListener::startHttpListener(PrydenApi* api) {
  if (api != nullptr) {
    api->setBaseUrl(quillo::data::stringToWString(basePath));
  }
  NetworkRouteOptions options = routeOptions();
  options.gate = m_gate;
  auto router = buildRouteTable(api, options);
  const std::string uri = buildBaseUri();
  auto listener = std::make_unique<PrydenRestListener>(uri, listenerOptions());
  if (api != nullptr) {
    api->setServerAddress(quillo::data::stringToWString(uri));
  }
  // The router must be in place before startListen, after which requests may arrive.
  listener->setRouter(std::move(router));
  const bool isListening = listener->startListen();
  setNetworkListening(isListening);
  if (isListening) {
    LOG(INFO) << "Kalvo is listening on port " << getListeningPort();
  } else {
    LOG(WARNING) << "Kalvo failed to listen on port " << getListeningPort();
  }
  return listener;
}

bool StandaloneNetworkListener::tearDown() { return m_listener ? m_listener->tearDown() : false; }

bool StandaloneNetworkListener::restartListener(std::int32_t port) {
  // A bad port is refused before the flag or the running listener is touched.
  if (!isValidPort(port)) {
    LOG(WARNING) << "[Network] refused listening port " << port << ": a port is 1 to 65535";
    return false;
  }
  setNetworkListening(false);
  if (!m_listener) {
    return false;
  }
  // Must come before buildBaseUri, which reads the port from the user settings; in the other order
  // the listener would reopen on the old port.
  updatePortSettings(port);
  // Closes the old HTTP listener first; router, endpoints and open uploads stay.
  m_listener->setUri(buildBaseUri());
  const bool isListening = m_listener->startListen();
  setNetworkListening(isListening);
  return isListening;
}

std::int32_t StandaloneNetworkListener::getListeningPort() const {
  if (m_settings == nullptr) {
    return defaultPort;
  }
  const std::int32_t port = m_settings->userSettings.getInt(listeningPortKey, defaultPort);
  // The bad value stays in the user settings and is reported again at each call; only the result
  // is replaced.
  if (!isValidPort(port)) {
    LOG(WARNING) << "[Network] the stored listening port " << port << " is not 1 to 65535; using " << defaultPort;
    return defaultPort;
  }
  return port;
}

std::string StandaloneNetworkListener::buildBaseUri() const {
  return "http://localhost:" + std::to_string(getListeningPort()) + basePath;
}

void StandaloneNetworkListener::setNetworkListening(bool isListening) {
  if (m_settings != nullptr) {
    m_settings->applicationSettings.setBool(isNetworkListeningKey, isListening);
  }
  // Written even when there are no engine settings, so readers of the registry still see the
  // state.
  SettingsRegistry::instance().settings().setBool(isNetworkListeningKey, isListening);
}

void StandaloneNetworkListener::updatePortSettings(std::int32_t port) {
  if (m_settings == nullptr) {
    return;
  }
  if (!isValidPort(port)) {
    LOG(WARNING) << "[Network] refused listening port " << port << ": a port is 1 to 65535";
    return;
  }
  // Changes the value in memory; it reaches the file when the user settings are stored after the
  // run, so the port holds for the next start.
  m_settings->userSettings.setInt(listeningPortKey, port);
  LOG(INFO) << "Updating network listening port to: " << port;
}

NetworkRouteOptions StandaloneNetworkListener::routeOptions() const {
  NetworkRouteOptions options;
  options.isDebugUiEnabled = SettingsRegistry::instance().settings().getBool("EnableDebugUi", false);
  if (m_settings != nullptr) {
    // Read as 32 bits, so unlike the other times it needs no upper check; zero or less leaves the
    // built-in wait.
    const std::int32_t wait = m_settings->applicationSettings.getInt(
        snapshotWaitKey, static_cast<std::int32_t>(options.snapshot.maxWait.count()));
    if (wait > 0) {
      options.snapshot.maxWait = std::chrono::milliseconds(wait);
    } else {
      LOG(WARNING) << "[Network] ignored \"" << snapshotWaitKey << "\" " << wait << ": the wait must be positive";
    }
  }
  // Takes the listener's own limit, so endpoints and listener work with the same size for JSON
  // bodies.
  options.maxJsonBodyBytes = listenerOptions().maxJsonBodyBytes;
  return options;
}

shared::RestListenerOptions StandaloneNetworkListener::listenerOptions() const {
  shared::RestListenerOptions options;
  const EngineSettings* settings = m_settings;
  options.maxJsonBodyBytes = byteSetting(settings, maxJsonBodyKey, options.maxJsonBodyBytes, 20, maxJsonBodyMiB);
  options.uploads.maxUploadBytes = byteSetting(settings, maxUploadKey, options.uploads.maxUploadBytes, 20, maxUploadMiB);
  options.uploads.maxOpenUploadBytes =
      byteSetting(settings, maxOpenUploadsKey, options.uploads.maxOpenUploadBytes, 20, maxOpenUploadsMiB);
  // Cast to minutes so that the setting counts in minutes; a default with a part of a minute would
  // be rounded down.
  options.uploads.idleExpiry =
      durationSetting(settings, uploadIdleKey,
                      std::chrono::duration_cast<std::chrono::minutes>(options.uploads.idleExpiry), maxUploadIdleMinutes);
  auto& http = options.http;
  http.maxHeaderBytes = static_cast<std::size_t>(byteSetting(settings, maxHeaderKey, http.maxHeaderBytes, 10, maxHeaderKiB));
  http.maxHeaderFields = static_cast<std::size_t>(
      boundedSetting(settings, maxHeaderFieldsKey, static_cast<std::int64_t>(http.maxHeaderFields), maxHeaderFields));
  http.headerTimeout = durationSetting(settings, headerTimeoutKey, http.headerTimeout, maxTimeMilliseconds);
  http.bodyTimeout = durationSetting(settings, bodyTimeoutKey, http.bodyTimeout, maxTimeMilliseconds);
  http.minBodyBytesPerSecond = static_cast<std::uint64_t>(boundedSetting(
      settings, minBodyRateKey, static_cast<std::int64_t>(http.minBodyBytesPerSecond), maxBodyBytesPerSecond));
  http.bodyRateWindow = durationSetting(settings, bodyRateWindowKey, http.bodyRateWindow, maxTimeMilliseconds);
  http.idleTimeout = durationSetting(settings, idleTimeoutKey, http.idleTimeout, maxTimeMilliseconds);
  http.sendTimeout = durationSetting(settings, sendTimeoutKey, http.sendTimeout, maxTimeMilliseconds);
  http.maxConnections = static_cast<std::size_t>(
      boundedSetting(settings, maxConnectionsKey, static_cast<std::int64_t>(http.maxConnections), maxConnections));
  return options;
}

// The lambdas here keep the bare api pointer, so the facade must outlive the router.
std::unique_ptr<RestRouter> StandaloneNetworkListener::buildRouteTable(PrydenApi* api,
                                                                       const NetworkRouteOptions& options) {
  using namespace shared;
  // One gate for every REST thread that reaches the facade's repository.
  const auto gate = options.gate ? options.gate : ApplicationRepositoryGate::ofFacade(api);
  // One command is shared by the scene endpoints the factory makes, so they work with the same
  // snapshot options.
  const auto snapshot = std::make_shared<SnapshotCommand>(options.snapshot);
  auto router = std::make_unique<RestRouter>();

  router->addRoute(StatusRestEndpoint::route(), std::make_unique<StatusRestEndpoint>(api));
  const std::uint64_t maxJson = options.maxJsonBodyBytes;
  router->addRouteFactory(SceneRestEndpoint::routes(), [api, gate, snapshot, maxJson]() {
    auto endpoint = std::make_unique<SceneRestEndpoint>(api, gate, maxJson);
    (void)registerSnapshotCommand(*endpoint, snapshot);
    return endpoint;
  });
  router->addRoute(ManifestRestEndpoint::route(), std::make_unique<ManifestRestEndpoint>(api, gate));
  // The base URL is fetched when the lambda is called, so a later setBaseUrl takes effect without
  // new routes.
  addRecordRoutes(
      *router, gate, [api]() { return api != nullptr ? api->getBaseUrl() : std::u16string(); }, maxJson);
  // images is copied into the closure, because options may be gone when the router calls the
  // factory.
  router->addRouteFactory(ImageRestEndpoint::routes(), [api, gate, images = options.images, maxJson]() {
    return std::make_unique<ImageRestEndpoint>(api, gate, images, maxJson);
  });
  router->addRoute(RestRoute(u"/pryden/v1/uploads/{uploadId}"),
                   std::make_unique<UploadRestEndpoint>(
                       [api]() { return api != nullptr ? api->getApplicationRepository() : nullptr; }));
  (void)addDebugRoutes(*router, options.isDebugUiEnabled);
  return router;
}

}  // namespace pryden
