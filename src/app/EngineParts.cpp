#include "app/EngineParts.h"

#include <GL/glew.h>

#include "engine/GlfwWindowManager.h"
#include "engine/RendererComponents.h"
#include "engine/SceneApiAdapter.h"
#include "engine/settings/FrameInfo.h"

namespace pryden {

namespace {

// Until the engine's frame presentation exists, the window shows the background grey.
class BackgroundPresentation final : public IFramePresentation {
public:
  void presentFrame(FrameInfo&) override {
    const GlfwWindowManager* window = GlfwWindowManager::current();
    if (window == nullptr) {
      return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, window->framebufferWidth(), window->framebufferHeight());
    glClearColor(0.18f, 0.18f, 0.18f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void renderScene(FrameInfo&, IPrydenScene*) override {}
};

}  // namespace

EngineComponents makeStandaloneEngineComponents(shared::RenderRequestBroker& broker) {
  EngineComponents components;
  (void)installRenderer(components);
  components.presentation = std::make_unique<BackgroundPresentation>();
  components.sceneApiFactory = makeSceneApiFactory(&broker);
  fillProgramDefaults(components);
  return components;
}

}  // namespace pryden
