#pragma once

// The standalone program's application object. It owns what lives as long as the process (the
// settings stores, the version record, the network listener, the updater and the analytics
// consent) and, in `run`, builds everything one run of the engine needs: the user interface, the
// two scene-update queues, the repository, the render-request broker, the engine and its facade,
// the scene loader and commands. It loads the splash scene, starts listening, opens the window,
// runs the main loop and takes it all down again, the listener first (its endpoints point at the
// facade). Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppAnalytics.h"
#include "app/AppNetworkListener.h"
#include "app/ApplicationUpdater.h"
#include "app/EngineParts.h"
#include "engine/PrydenEngine.h"
#include "scenemodel/VersionInformation.h"

namespace pryden {

class UiController;
struct EngineSettings;

class App {
public:
  // Read by tests through the environment: while the named file exists, the run waits before the
  // engine starts (at most a minute), with the listener already answering.
  static constexpr const char* startupHoldVariable = "KALVO_TEST_HOLD_STARTUP";
  // Read by tests: "<width>x<height>" replaces the render size of the scene shown at start (the
  // splash scene or the folder of "-scene"), so that the process tests render small frames.
  static constexpr const char* splashSizeVariable = "KALVO_TEST_SPLASH_SIZE";
  static constexpr const char* splashSceneUuid = "6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7";

  using EngineComponentsFactory = std::function<StandaloneEngineParts(shared::RenderRequestBroker& broker)>;

  // The one application object, built on first use and destroyed at process exit.
  static App& instance();

  // Nothing is read from disk and nothing listens yet.
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const shared::VersionInformation& getVersionInformation() const { return m_versionInformation; }
  const std::shared_ptr<EngineSettings>& getSettings() const { return m_settings; }
  bool isRestartRequested() const { return m_restartRequested; }

  void parseCommandLine(const std::vector<std::string>& arguments);
  // Starts the crash handler with its report folder; false when reports are off for this run.
  [[nodiscard]] bool startCrashHandler(const std::filesystem::path& databaseFolder);
  // Once per process before the first run: registry defaults, the profiler's application entry,
  // the settings folder.
  void initialize();
  [[nodiscard]] bool loadSettings();
  [[nodiscard]] bool storeSettings();
  bool setupAppFolders();

  // One run of the engine. False when the engine could not be initialised (the run is taken down
  // in the same order as after a main loop).
  [[nodiscard]] bool run();
  // Logs the application's running time. Once, after the last run.
  void onRelease();

  // The engine's trace-file function: opens the trace viewer of the debug routes in the browser
  // while TraceSettings' "open trace viewer" switch is on.
  void openTraceViewer(const std::string& fileName);
  // The viewer's address for a trace file.
  std::string traceViewerAddress(const std::string& fileName) const;

  // Test seams: the engine's parts (default: the program's window and renderer side), the
  // network listener, the browser.
  void setEngineComponentsFactory(EngineComponentsFactory factory) { m_engineComponents = std::move(factory); }
  void setNetworkListener(std::unique_ptr<IAppNetworkListener> listener) { m_networkListener = std::move(listener); }
  void setBrowserOpener(BrowserOpener opener) { m_openBrowser = std::move(opener); }
  IAppNetworkListener& networkListener() { return *m_networkListener; }

private:
  // Loads and activates the folder of "-scene", if one was given; false when none is shown.
  bool showCommandLineScene(shared::PrydenApi& api,
                            const std::function<void(shared::PrydenApi&, const quillo::data::Uuid&)>& onLoaded);
  void holdStartupForTests() const;

  std::shared_ptr<EngineSettings> m_settings;
  bool m_restartRequested = false;
  shared::VersionInformation m_versionInformation;
  std::unique_ptr<IAppNetworkListener> m_networkListener;
  ApplicationUpdater m_updater;
  std::shared_ptr<AnalyticsConsent> m_consent;
  UiController* m_uiController = nullptr;
  EngineComponentsFactory m_engineComponents;
  BrowserOpener m_openBrowser;
};

}  // namespace pryden
