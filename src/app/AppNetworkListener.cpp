#include "app/AppNetworkListener.h"

#include "app/ui/NetworkPort.h"
#include "engine/PrydenApi.h"
#include "engine/settings/EngineSettings.h"
#include "engine/settings/SettingsRegistry.h"
#include "logging/Log.h"
#include "rest/ApplicationRepositoryGate.h"
#include "rest/DebugRestEndpoint.h"
#include "rest/PrydenRestListener.h"
#include "rest/RecordRoutes.h"
#include "rest/RestRouter.h"
#include "rest/SceneRestEndpoint.h"
#include "rest/StatusRestEndpoint.h"
#include "rest/UploadRestEndpoint.h"

namespace pryden {

namespace {

constexpr const char16_t* basePath = u"/pryden/v1/";

}  // namespace

AppNetworkListener::AppNetworkListener(EngineSettings* settings) : m_settings(settings) {}

AppNetworkListener::~AppNetworkListener() {
  // Not through tearDown: at process exit the registry it publishes to may be gone already.
  if (m_listener) {
    (void)m_listener->tearDown();
    m_listener.reset();
  }
}

bool AppNetworkListener::start(shared::PrydenApi* api) {
  if (m_settings == nullptr || !m_settings->applicationSettings.getBool(receiverKey, false)) {
    return m_listener != nullptr;
  }
  // The old listener (if any) goes first, so that its port is free for the new one.
  if (m_listener) {
    (void)m_listener->tearDown();
    m_listener.reset();
  }
  m_listener = startHttpListener(api);
  return m_listener != nullptr;
}

std::unique_ptr<shared::PrydenRestListener> AppNetworkListener::startHttpListener(shared::PrydenApi* api) {
  using namespace shared;
  if (api != nullptr) {
    api->setBaseUrl(basePath);
  }
  auto router = std::make_unique<RestRouter>();
  const auto gate = std::make_shared<ApplicationRepositoryGate>(
      [api]() -> ApplicationRepository* { return api != nullptr ? api->getApplicationRepository() : nullptr; });
  router->addRoute(StatusRestEndpoint::route(), std::make_unique<StatusRestEndpoint>(api));
  for (const auto& route : SceneRestEndpoint::routes()) {
    router->addRoute(route, std::make_unique<SceneRestEndpoint>(api, gate));
  }
  addRecordRoutes(*router, gate, [api] { return api != nullptr ? api->getBaseUrl() : std::u16string(basePath); });
  router->addRoute(RestRoute(u"/pryden/v1/uploads/{uploadId}"),
                   std::make_unique<UploadRestEndpoint>(
                       [api]() -> ApplicationRepository* { return api != nullptr ? api->getApplicationRepository() : nullptr; }));
  addDebugRoutes(*router);

  auto listener = std::make_unique<PrydenRestListener>(buildBaseUri());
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

bool AppNetworkListener::tearDown() {
  if (!m_listener) {
    return false;
  }
  const bool wasListening = m_listener->isListening();
  const bool isDown = m_listener->tearDown();
  if (wasListening) {
    setNetworkListening(false);
  }
  return isDown;
}

bool AppNetworkListener::restartListener(std::int32_t port) {
  setNetworkListening(false);
  if (!m_listener) {
    return false;
  }
  if (!isUsablePort(port)) {
    LOG(WARNING) << "[Network] Refused listening port " << port << ": a port is 1 to 65535";
  } else {
    updatePortSettings(port);
  }
  m_listener->setUri(buildBaseUri());
  const bool isListening = m_listener->startListen();
  setNetworkListening(isListening);
  return isListening;
}

std::int32_t AppNetworkListener::getListeningPort() const {
  return m_settings != nullptr ? listeningPort(m_settings->userSettings) : defaultNetworkPort;
}

std::string AppNetworkListener::buildBaseUri() const {
  return "http://localhost:" + std::to_string(getListeningPort()) + "/pryden/v1/";
}

void AppNetworkListener::setNetworkListening(bool isListening) {
  if (m_settings != nullptr) {
    m_settings->applicationSettings.setBool(listeningKey, isListening);
  }
  SettingsRegistry::instance().settings().setBool(listeningKey, isListening);
}

void AppNetworkListener::updatePortSettings(std::int32_t port) {
  if (m_settings != nullptr) {
    m_settings->userSettings.setInt(networkPortKey, port);
    LOG(INFO) << "Updating network listening port to: " << port;
  }
}

}  // namespace pryden
