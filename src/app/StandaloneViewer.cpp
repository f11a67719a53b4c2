/*
 * Runs the standalone window from start to exit: it sets the data root and settings, builds
 * queues, broker and repository, assembles the engine around them, loads the example scene through
 * the facade, and then runs the engine with a REST listener beside it. Scene data goes from the
 * facade into the queues the engine was built with, and the engine's render API is handed back to
 * the facade. The order of the locals matters, because later ones hold references or pointers to
 * earlier ones and are destroyed first. A failed set-up step returns 1, while missing settings or
 * a failed store are only logged.
 */
#include "app/StandaloneViewer.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/AppVersion.h"
#include "app/SettingsFiles.h"
#include "app/StandaloneNetworkListener.h"
#include "base/data/Folders.h"
#include "base/data/Uuid.h"
#include "engine/PrydenApi.h"
#include "engine/PrydenEngine.h"
#include "engine/RendererComponents.h"
#include "engine/EngineFramePresentation.h"
#include "engine/RendererFrameHost.h"
#include "engine/SceneApiAdapter.h"
#include "engine/settings/EngineSettings.h"
#include "engine/settings/SettingsRegistry.h"
#include "logging/Log.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneUpdateQueue.h"

namespace pryden {

int runStandaloneViewer(const AppFolders& folders) {
  if (folders.dataFolder.empty()) {
    LOG(WARNING) << "[Viewer] the data folder beside the executable was not found";
    return 1;
  }
  // Shader and scene paths are written "data/...": the root is the folder holding the data folder,
  // taken where a linked data folder really lies so scene paths below it stay inside the root.
  std::error_code error;
  // When resolving fails, the unresolved path is used instead, so the root is set in either case.
  const auto dataFolder = std::filesystem::weakly_canonical(folders.dataFolder, error);
  quillo::data::setDataRoot((error ? folders.dataFolder : dataFolder).parent_path());
  auto settings = std::make_shared<EngineSettings>();
  settings->dataFolder = folders.dataFolder;
  settings->settingsFolder = folders.settingsFolder;
  if (!loadSettings(*settings, applicationVersion())) {
    LOG(INFO) << "[Viewer] running with default settings";
  }
  auto& registry = SettingsRegistry::instance();
  registry.reset();
  registry.registerEngineDefaults(settings->applicationSettings, applicationVersion());

  shared::SceneUpdateQueue mainQueue;
  shared::SceneUpdateQueue previewQueue;
  shared::RenderRequestBroker broker;
  shared::ApplicationRepository repository;

  EngineComponents components;
  fillProgramDefaults(components);
  const RendererParts parts = installRenderer(components);
  // The host must exist before the engine, because the presentation moved into the engine refers
  // to it. It gets its view of the engine afterwards, through bind.
  RendererFrameHost host(*parts.renderer, *parts.composer, *parts.exporter);
  components.presentation = std::make_unique<EngineFramePresentation>(host);
  components.sceneApiFactory = makeSceneApiFactory(&broker);

  PrydenEngine engine(mainQueue, previewQueue, broker, nullptr, [] {}, std::move(components));
  host.bind(RendererFrameHostBindings{
      [&engine]() -> quillo::cg::Camera& { return engine.getActiveCamera(); },
      [&engine]() -> quillo::cg::Camera& { return engine.getCamera(); },
      [&engine]() { return engine.getRenderApi().getRenderMode(); },
      [&engine]() { return engine.getRenderApi().hasLiveId(); },
      [&engine]() {
        return glm::ivec2(engine.getWindowManager().windowWidth(), engine.getWindowManager().windowHeight());
      },
      [&engine]() { return engine.getWindowManager().gpuLatency(); },
      [&engine]() { return engine.isShowingSecondaryScene() ? nullptr : engine.getActiveScene(); }});

  shared::PrydenApi api(&mainQueue, &previewQueue, &broker, &repository, &engine.getRenderApi());
  shared::registerBuiltInSceneLoaders(api);
  const auto sceneId = quillo::data::randomUuid();
  // The scene is loaded and pushed before the engine is initialised, so a scene that fails to load
  // ends the program without that work.
  if (!api.loadScene(kExampleScenePath, "json", sceneId) || !api.pushSceneUpdate(sceneId)) {
    LOG(WARNING) << "[Viewer] the example scene \"" << kExampleScenePath << "\" could not be loaded";
    return 1;
  }
  if (!engine.initialize(settings, {})) {
    LOG(WARNING) << "[Viewer] the engine could not be set up";
    return 1;
  }
  LOG(INFO) << "[Viewer] showing \"" << kExampleScenePath << "\"";
  // Render requests arrive over REST while the window runs, when the settings make it a receiver.
  StandaloneNetworkListener listener(settings.get());
  (void)listener.start(&api);
  engine.run([](int) { return false; });
  // Listening stops before the settings are stored and before the facade, which the listener does
  // not own, is destroyed on return.
  listener.tearDown();
  if (!storeSettings(*settings)) {
    LOG(INFO) << "[Viewer] the user settings were not stored";
  }
  return 0;
}

}  // namespace pryden
