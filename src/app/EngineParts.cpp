#include "app/EngineParts.h"

#include <GL/glew.h>

#include "engine/GlfwWindowManager.h"
#include "engine/SceneApiAdapter.h"
#include "engine/settings/FrameInfo.h"

namespace pryden {

namespace {

class WindowSizedRenderer final : public IPrydenRenderer {
public:
  bool initialize(std::int32_t width, std::int32_t height) override {
    m_width = width;
    m_height = height;
    return true;
  }
  void cleanup() override {}
  void reloadShaders() override {}
  bool isReverseZ() const override { return m_isReverseZ; }
  void setReverseZ(bool reverseZ) override { m_isReverseZ = reverseZ; }
  bool isCompressedNormals() const override { return m_isCompressedNormals; }
  void setCompressedNormals(bool compressedNormals) override { m_isCompressedNormals = compressedNormals; }
  void setVisibilityPredicate(VisibilityPredicate predicate) override { m_predicate = std::move(predicate); }
  std::int32_t getFramebufferWidth() const override {
    const GlfwWindowManager* window = GlfwWindowManager::current();
    return window != nullptr ? window->framebufferWidth() : m_width;
  }
  std::int32_t getFramebufferHeight() const override {
    const GlfwWindowManager* window = GlfwWindowManager::current();
    return window != nullptr ? window->framebufferHeight() : m_height;
  }

private:
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  bool m_isReverseZ = false;
  bool m_isCompressedNormals = false;
  VisibilityPredicate m_predicate;
};

class NoExporter final : public IMultiPassRenderExporter {
public:
  void initialize(IPrydenRenderer&) override {}
  void reloadShaders(bool, bool) override {}
  void release() override {}
};

class NoPresenter final : public IOutputPresenter {
public:
  void initialize(IPrydenRenderer&) override {}
  void reloadShaders() override {}
  void release() override {}
};

class NoComposer final : public IRenderOutputComposer {
public:
  void setupCompositions(IPrydenRenderer&, shared::RenderRequestBroker&, IMultiPassRenderExporter&,
                         IOutputPresenter&) override {}
  void reloadShaders() override {}
  void release() override {}
};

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
  components.renderer = std::make_unique<WindowSizedRenderer>();
  components.exporter = std::make_unique<NoExporter>();
  components.composer = std::make_unique<NoComposer>();
  components.presenter = std::make_unique<NoPresenter>();
  components.presentation = std::make_unique<BackgroundPresentation>();
  components.sceneApiFactory = makeSceneApiFactory(&broker);
  fillProgramDefaults(components);
  return components;
}

}  // namespace pryden
