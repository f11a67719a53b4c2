#include "app/EngineParts.h"

#include <memory>

#include "app/RenderSceneReport.h"
#include "app/windows/DeveloperLightTools.h"
#include "engine/EngineFramePresentation.h"
#include "engine/RendererComponents.h"
#include "engine/RendererFrameHost.h"
#include "engine/SceneApiAdapter.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/core/RenderSceneView.h"

namespace pryden {

namespace {

// The engine's frame presentation together with the host it drives, so that the host lives exactly
// as long as the presentation the engine owns.
class HostedFramePresentation final : public IFramePresentation {
public:
  HostedFramePresentation(PrydenRenderer& renderer, RenderOutputComposer& composer, MultiPassRenderExporter& exporter)
      : m_host(renderer, composer, exporter), m_presentation(m_host) {}

  RendererFrameHost& host() { return m_host; }

  void presentFrame(FrameInfo& frameInfo) override { m_presentation.presentFrame(frameInfo); }
  void renderScene(FrameInfo& frameInfo, IPrydenScene* scene) override { m_presentation.renderScene(frameInfo, scene); }

private:
  RendererFrameHost m_host;
  EngineFramePresentation m_presentation;
};

// The developer window's define buttons on the renderer's light shaders; a name other than the two
// shadow debug defines toggles nothing.
class RendererDebugDefines final : public IDebugDefineToggle {
public:
  explicit RendererDebugDefines(PrydenRenderer& renderer) : m_renderer(renderer) {}

  void toggleDebugDefines(const std::string& defineName) override {
    m_renderer.toggleShadowDebugDefines(defineName == shadowIntensityDefine, defineName == cascadeClipDefine);
  }

private:
  PrydenRenderer& m_renderer;
};

}  // namespace

StandaloneEngineParts makeStandaloneEngineParts(shared::RenderRequestBroker& broker) {
  StandaloneEngineParts parts;
  EngineComponents& components = parts.components;
  fillProgramDefaults(components);
  const RendererParts renderer = installRenderer(components);
  auto presentation =
      std::make_unique<HostedFramePresentation>(*renderer.renderer, *renderer.composer, *renderer.exporter);
  RendererFrameHost* host = &presentation->host();
  components.presentation = std::move(presentation);
  components.sceneApiFactory = makeSceneApiFactory(&broker);
  if (renderer.renderer != nullptr) {
    parts.debugDefines = std::make_shared<RendererDebugDefines>(*renderer.renderer);
  }
  parts.setFinishedRenderHook = [target = renderer.renderer](std::function<void(const IReportedScene*)> hook) {
    if (target == nullptr) {
      return;
    }
    if (!hook) {
      target->setRequestFinishedCallback({});
      return;
    }
    target->setRequestFinishedCallback([hook = std::move(hook)](ICompositionScene& scene) {
      // The renderer hands its own view of the render scene; any other scene reports nothing.
      const auto* view = dynamic_cast<const RenderSceneView*>(&scene);
      if (view == nullptr) {
        hook(nullptr);
        return;
      }
      const RenderSceneReport report(view->getScene());
      hook(&report);
    });
  };
  // The engine owns the presentation: the pointer lives as long as the engine it is bound to.
  parts.bindEngine = [host](PrydenEngine& engine) {
    host->bind(RendererFrameHostBindings{
        [&engine]() -> quillo::cg::Camera& { return engine.getActiveCamera(); },
        [&engine]() -> quillo::cg::Camera& { return engine.getCamera(); },
        [&engine]() { return engine.getRenderApi().getRenderMode(); },
        [&engine]() { return engine.getRenderApi().hasLiveId(); },
        [&engine]() {
          return glm::ivec2(engine.getWindowManager().windowWidth(), engine.getWindowManager().windowHeight());
        },
        [&engine]() { return engine.getWindowManager().gpuLatency(); },
        [&engine]() { return engine.getPresentedScene(); }});
  };
  return parts;
}

}  // namespace pryden
