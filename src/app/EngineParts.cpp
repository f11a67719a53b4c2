#include "app/EngineParts.h"

#include <memory>

#include "engine/RendererComponents.h"
#include "engine/RendererFramePresentation.h"
#include "engine/SceneApiAdapter.h"

namespace pryden {

StandaloneEngineParts makeStandaloneEngineParts(shared::RenderRequestBroker& broker) {
  StandaloneEngineParts parts;
  EngineComponents& components = parts.components;
  fillProgramDefaults(components);
  const RendererParts renderer = installRenderer(components);
  auto presentation =
      std::make_unique<RendererFramePresentation>(*renderer.renderer, *renderer.composer, *renderer.exporter);
  RendererFramePresentation* presenter = presentation.get();
  components.presentation = std::move(presentation);
  components.sceneApiFactory = makeSceneApiFactory(&broker);
  // The engine owns the presentation: the pointer lives as long as the engine it is bound to.
  parts.bindEngine = [presenter](PrydenEngine& engine) {
    presenter->setHost(FramePresentationHost{
        [&engine]() -> quillo::cg::Camera& { return engine.getActiveCamera(); },
        [&engine]() -> quillo::cg::Camera& { return engine.getCamera(); },
        [&engine]() { return engine.getActiveScene(); },
        [&engine]() { return engine.getRenderApi().getRenderMode(); },
        [&engine]() { return engine.getRenderApi().hasLiveId(); },
        [&engine]() {
          return glm::ivec2(engine.getWindowManager().windowWidth(), engine.getWindowManager().windowHeight());
        }});
  };
  return parts;
}

}  // namespace pryden
