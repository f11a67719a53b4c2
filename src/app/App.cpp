/*
 * Builds the standalone program's parts, runs the main loop and takes the parts down again. A run
 * creates the queues, repository and broker first, then the interface, the engine that takes it
 * over, and the facade that the commands, signal handler and network listener work through. Scenes
 * are loaded before the listener starts and the engine initializes, and analytics lives just
 * around the main loop. In teardown the users of the facade let go before it is destroyed, and it
 * goes before the engine.
 */
#include "app/App.h"

#include <chrono>
#include <cstdlib>
#include <system_error>
#include <sstream>
#include <thread>

#include "app/AppFolders.h"
#include "app/AppVersion.h"
#include "app/CommandLine.h"
#include "app/CrashHandler.h"
#include "app/EngineParts.h"
#include "app/ProcessRegistries.h"
#include "app/SceneCommands.h"
#include "app/SceneRecordUpdates.h"
#include "app/SettingsFiles.h"
#include "app/ShutdownSignals.h"
#include "app/ui/StandardPanels.h"
#include "app/ui/UiController.h"
#include "base/data/Profiler.h"
#include "base/data/Uuid.h"
#include "engine/PrydenApi.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsRegistry.h"
#include "settings/TraceSettings.h"
#include "logging/Log.h"
#include "platform/UrlOpener.h"
#include "rest/ApplicationRepositoryGate.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/SceneUpdateQueue.h"

namespace pryden {

namespace {

// Percent-encodes everything but the unreserved characters of a URI.
std::string encodeQueryValue(const std::string& text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  // unsigned keeps bytes above 0x7f positive, so that c >> 4 stays a valid index of 0 to 15.
  for (const unsigned char c : text) {
    const bool isUnreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '-' || c == '.' || c == '_' || c == '~';
    if (isUnreserved) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      // High half first, then the low half: a space, 0x20, becomes %20 and the byte 0xC3 becomes
      // %C3.
      encoded += hex[c >> 4];
      encoded += hex[c & 0x0f];
    }
  }
  return encoded;
}

// "<width>x<height>", each 1 to 4096, replaces the scene's viewport size; anything else is ignored.
void resizeSceneRender(shared::PrydenApi& api, const quillo::data::Uuid& sceneId, const std::string& text) {
  int width = 0;
  int height = 0;
  char separator = 0;
  std::istringstream in(text);
  // 640x480 reads as 640, 'x' and 480 and passes; 5000x480 fails the range check and 640*480 the
  // separator check.
  if (!(in >> width >> separator >> height) || separator != 'x' || width < 1 || height < 1 || width > 4096 ||
      height > 4096) {
    LOG(WARNING) << "[App] Ignored render size \"" << text << "\"";
    return;
  }
  auto* repository = api.getApplicationRepository();
  const auto scene = repository != nullptr ? repository->findScene(sceneId) : nullptr;
  const auto current = scene ? scene->getDescription().getRenderSettings() : nullptr;
  if (!current) {
    return;
  }
  // Works on a copy, so whoever still holds the current settings record sees no change of size.
  auto resized = std::make_shared<shared::RenderSettings>(*current);
  resized->viewport.width = width;
  resized->viewport.height = height;
  (void)scene->upsertRenderSettings(std::move(resized));
}

}  // namespace

App& App::instance() {
  static App app;
  return app;
}

App::App() : m_versionInformation(applicationVersion()) {
  const AppFolders folders = defaultAppFolders();
  // Made first, since the network listener below is handed a raw pointer to it.
  m_settings = std::make_shared<EngineSettings>();
  m_settings->settingsFolder = folders.settingsFolder;
  m_settings->dataFolder = folders.dataFolder;
  m_networkListener = std::make_unique<AppNetworkListener>(m_settings.get());
  m_consent = std::make_shared<AnalyticsConsent>(true);
  m_engineComponents = makeStandaloneEngineParts;
  m_openBrowser = quillo::platform::openUrl;
}

App::~App() = default;

void App::parseCommandLine(const std::vector<std::string>& arguments) {
  pryden::parseCommandLine(arguments, *m_settings, {});
}

bool App::startCrashHandler(const std::filesystem::path& databaseFolder) {
  return pryden::startCrashHandler(databaseFolder, m_versionInformation.toString());
}

void App::initialize() {
  SettingsRegistry::instance().registerEngineDefaults(m_settings->applicationSettings, m_versionInformation);
  quillo::data::Profiler::instance().startApplication(m_versionInformation.application);
  setupAppFolders();
}

bool App::loadSettings() {
  return pryden::loadSettings(*m_settings, m_versionInformation);
}

bool App::storeSettings() {
  return pryden::storeSettings(*m_settings);
}

bool App::setupAppFolders() {
  return pryden::setupAppFolders(m_settings->settingsFolder);
}

bool App::showCommandLineScene(shared::PrydenApi& api,
                               const std::function<void(shared::PrydenApi&, const quillo::data::Uuid&)>& onLoaded) {
  const std::string folder = m_settings->applicationSettings.getString(sceneFolderKey, "");
  if (folder.empty()) {
    return false;
  }
  const auto sceneId = quillo::data::uuidFromString(commandLineSceneUuid);
  if (!api.loadUserScene(std::filesystem::u8path(folder), "json", sceneId)) {
    LOG(WARNING) << "[App] The scene folder " << folder << " of " << sceneOption
                 << " could not be loaded (the log says why); showing the splash scene";
    return false;
  }
  // The hook runs between loading and activating, so a resize is asked for before the scene is put
  // on show.
  if (onLoaded) {
    onLoaded(api, sceneId);
  }
  // A scene that loads but does not activate also counts as not shown, and run then executes the
  // splash scene's load command.
  if (!api.activateScene(sceneId)) {
    return false;
  }
  LOG(INFO) << "[App] Showing the scene folder " << folder << " as scene " << commandLineSceneUuid;
  return true;
}

void App::holdStartupForTests() const {
  const char* holdFile = std::getenv(startupHoldVariable);
  if (holdFile == nullptr || *holdFile == '\0') {
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::error_code error;
  // Ends when the file is gone, after a minute, or on a shutdown request, looked at about every 20
  // ms. This form of exists yields false on an error, so a path that cannot be examined ends the
  // hold instead of throwing.
  while (std::filesystem::exists(holdFile, error) && std::chrono::steady_clock::now() < deadline &&
         !ShutdownSignals::isRequested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool App::run() {
  auto& registry = SettingsRegistry::instance();
  (void)registry.settings().mergeJson(m_settings->applicationSettings.toJson(), true);
  // Cleared on entry so that a request left from an earlier run does not carry over.
  m_restartRequested = false;
  // Loaded before the interface and analytics are made, as both use this consent object further
  // down.
  m_consent->load(m_settings->userSettings);

  (void)m_updater.checkForUpdates(false, m_versionInformation, m_settings->userSettings);

  auto mainQueue = std::make_unique<shared::SceneUpdateQueue>();
  auto previewQueue = std::make_unique<shared::SceneUpdateQueue>();
  auto repository = std::make_unique<shared::ApplicationRepository>();
  auto broker = std::make_unique<shared::RenderRequestBroker>();
  // Made before the interface, so that the developer window's define buttons reach the renderer.
  StandaloneEngineParts parts = m_engineComponents(*broker);

  auto ui = std::make_unique<UiController>(
      m_settings, m_versionInformation, &m_updater,
      [this](std::int32_t port) { (void)m_networkListener->restartListener(port); },
      [this](bool agreed) { m_consent->set(agreed, m_settings->userSettings); });
  ui->setPanels(makeStandardPanels(parts.debugDefines));
  // The engine takes the interface over in the next statement; this plain pointer is how the rest
  // of the run still reaches it, and teardown clears it before the engine goes.
  m_uiController = ui.get();
  auto engine = std::make_unique<PrydenEngine>(*mainQueue, *previewQueue, *broker, std::move(ui), nullptr,
                                               std::move(parts.components));
  // The parts were made before the engine existed, so those that need it get it here.
  if (parts.bindEngine) {
    parts.bindEngine(*engine);
  }
  engine->traceCallback = [this](const std::string& fileName) { openTraceViewer(fileName); };
  auto api = std::make_unique<shared::PrydenApi>(mainQueue.get(), previewQueue.get(), broker.get(), repository.get(),
                                                 &engine->getRenderApi());
  shared::registerBuiltInSceneLoaders(*api);
  // SIGTERM and SIGINT end the main loop as closing the window does (at once when one came already).
  ShutdownSignals::setRequestHandler([facade = api.get()] { (void)facade->closeRenderer(); });

  m_uiController->setLoadSceneCommand(std::make_unique<LoadSceneCommand>(api.get()));
  m_uiController->setActivateSceneCommand(std::make_unique<ActivateSceneCommand>(api.get()));
  m_uiController->setRemoveSceneCommand(std::make_unique<RemoveSceneCommand>(api.get()));
  // The developer window's scene edits and the REST threads take turns at the repository.
  const auto gate = shared::ApplicationRepositoryGate::ofFacade(api.get());
  m_uiController->setSceneRecordUpdates(std::make_unique<SceneRecordUpdates>(gate, api.get()));

  // Queued before the listener starts, so it is the first update the main loop applies. The splash
  // scene is loaded in every case, as the key I shows it again.
  std::function<void(shared::PrydenApi&, const quillo::data::Uuid&)> onLoaded;
  if (const char* size = std::getenv(splashSizeVariable); size != nullptr && *size != '\0') {
    onLoaded = [text = std::string(size)](shared::PrydenApi& facade, const quillo::data::Uuid& sceneId) {
      resizeSceneRender(facade, sceneId, text);
    };
  }
  const bool isOwnSceneShown = showCommandLineScene(*api, onLoaded);
  const auto splashId = quillo::data::uuidFromString(splashSceneUuid);
  // Hook and arguments are set before execute, which takes no arguments and works from what the
  // command holds.
  if (auto* load = dynamic_cast<LoadSceneCommand*>(m_uiController->getLoadSceneCommand())) {
    if (onLoaded) {
      load->setLoadedHook(onLoaded);
    }
    load->setArguments(splashId, splashScenePath);
    // Without a command line scene on show, the command loads the splash scene. Otherwise the
    // facade is asked to load it, with no activateScene call here, so that the user's scene stays
    // on show.
    if (!isOwnSceneShown) {
      (void)load->execute();
    } else if (!api->loadScene(splashScenePath, "json", splashId)) {
      LOG(WARNING) << "[App] The splash scene " << splashScenePath << " could not be loaded";
    }
  }

  (void)m_networkListener->start(api.get(), gate);
  holdStartupForTests();

  const bool isInitialized = engine->initialize(m_settings, nullptr);
  // A failed start skips the main loop but not the teardown below, as the listener, the commands
  // and the signal handler are already in place.
  if (!isInitialized) {
    LOG(WARNING) << "Engine initialization failed";
  } else {
    AppAnalytics::Setup setup;
    // Taken after initialize, since a GL driver can be queried only once a context is current.
    setup.gl = currentGlDriverSnapshot();
    setup.options = analyticsOptionsFromSettings(m_settings->applicationSettings);
    AppAnalytics::initializeAnalytics(0, parts.setFinishedRenderHook, m_versionInformation,
                                      AnalyticsConsent::permission(m_consent), std::move(setup));
    engine->run({});
    // The hook is emptied before analytics is released, so no finished render is reported to a
    // client already let go.
    if (parts.setFinishedRenderHook) {
      parts.setFinishedRenderHook({});
    }
    AppAnalytics::releaseAnalytics();
  }
  // The handler holds a plain pointer to the facade and must be gone before api.reset().
  ShutdownSignals::setRequestHandler(nullptr);

  // Nothing renders any more: snapshots still waiting for a render learn that at once, so tearing
  // the listener down does not wait out their bound.
  broker->clearUnfinishedRequests();
  (void)m_networkListener->tearDown();
  UiController* controller = m_uiController;
  m_uiController = nullptr;
  // The commands point at the facade, so they are released while it still exists; the controller
  // itself belongs to the engine and goes with it.
  controller->releaseCommands();
  if (isInitialized) {
    // The shared quad and cube were made in this run's context, which goes with the engine.
    releaseSharedGlObjects();
  }
  previewQueue.reset();
  // The facade goes before the engine, whose render API it points at; the engine goes before the
  // broker and the main queue it was given by reference.
  api.reset();
  engine.reset();
  broker.reset();
  repository.reset();
  mainQueue.reset();
  return isInitialized;
}

void App::onRelease() {
  auto& profiler = quillo::data::Profiler::instance();
  profiler.stopApplication();
  LOG(INFO) << "Kalvo App Ends - " << profiler.getApplicationRuntimeMs();
}

std::string App::traceViewerAddress(const std::string& fileName) const {
  // A trace named "a b&c.json" ends the address as trace=a%20b%26c.json, so the & does not start
  // another parameter.
  return m_networkListener->buildBaseUri() + "debug/viewTrace/?trace=" + encodeQueryValue(fileName);
}

void App::openTraceViewer(const std::string& fileName) {
  // Looked up at each call instead of being kept, so a changed trace setting can count from the
  // next trace on.
  const auto trace = SettingsRegistry::instance().get<TraceSettings>(std::make_shared<TraceSettings>());
  if (!trace->openTraceViewer || !m_openBrowser) {
    return;
  }
  (void)m_openBrowser(traceViewerAddress(fileName));
}

}  // namespace pryden
