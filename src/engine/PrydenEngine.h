#pragma once

// The object that owns one running renderer: window and context, renderer, scene API, render API,
// output objects, the view cameras and the camera controller. `run` is the program's single-
// threaded main loop: input, scene updates and the user interface in timed update cycles, then
// render and present, until the window closes or a close is requested. Everything here runs on
// the thread that created the window; other threads reach the engine only through the two
// scene-update queues, the render-request broker and the render API.
//
// The renderer, scene API and output objects are reached through interfaces: the program hands in
// the real ones, tests fakes. Clock and sleep are injectable.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/cg/Camera.h"
#include "engine/CameraController.h"
#include "engine/IFramePresentation.h"
#include "engine/IMultiPassRenderExporter.h"
#include "engine/IOutputPresenter.h"
#include "engine/IPrydenRenderer.h"
#include "engine/IRenderOutputComposer.h"
#include "engine/ISceneApi.h"
#include "engine/IUiController.h"
#include "engine/IWindowManager.h"
#include "engine/RenderApiImpl.h"
#include "settings/FrameInfo.h"

namespace quillo::cg {
struct BoundingBox;
}

namespace pryden::shared {
class RenderRequestBroker;
class SceneUpdateQueue;
}  // namespace pryden::shared

namespace pryden {

class GpuMemoryMonitor;
class SettingsRegistry;
struct EngineSettings;

// What the engine drives, handed in whole.
struct EngineComponents {
  using SceneApiFactory = std::function<std::unique_ptr<ISceneApi>(
      shared::SceneUpdateQueue& mainQueue, shared::SceneUpdateQueue& previewQueue, shared::IRenderApi& renderApi)>;

  std::unique_ptr<IWindowManager> window;
  std::unique_ptr<IPrydenRenderer> renderer;
  std::unique_ptr<IMultiPassRenderExporter> exporter;
  std::unique_ptr<IRenderOutputComposer> composer;
  std::unique_ptr<IOutputPresenter> presenter;
  // May be null: then nothing is drawn.
  std::unique_ptr<IFramePresentation> presentation;
  SceneApiFactory sceneApiFactory;
  // Steady clock in nanoseconds, and the wait of an idle iteration.
  std::function<std::int64_t()> clock;
  std::function<void(std::chrono::milliseconds)> sleep;
  // The shader library: how many shaders still compile, and taking the finished ones off the list
  // (returns how many remain).
  std::function<std::size_t()> compilingShaderCount;
  std::function<std::size_t()> updateCompilingShaders;
  // Queried with the context current after the window exists.
  std::function<SystemInformation()> systemInformation;
  // Where the engine's settings live; the process-wide registry when null.
  SettingsRegistry* registry = nullptr;
};

// The clock, sleep, shader-library and system-information hooks of the program.
void fillProgramDefaults(EngineComponents& components);

class PrydenEngine {
public:
  static constexpr const char* traceFileName = "kalvo_standalone_performance.json";
  static constexpr const char* splashSceneId = "6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7";

  // Frame-callback events: shaders still compile and nothing was rendered; a frame was rendered.
  static constexpr int eventShadersCompiling = 1;
  static constexpr int eventFrameRendered = 2;
  // Given an event; true ends the loop.
  using FrameCallback = std::function<bool(int event)>;

  std::function<void(const std::string& fileName)> traceCallback;

  // The queues and the broker are the application's and must outlive the engine. No GL call.
  PrydenEngine(shared::SceneUpdateQueue& mainQueue, shared::SceneUpdateQueue& previewQueue,
               shared::RenderRequestBroker& broker, std::unique_ptr<IUiController> ui,
               std::function<void()> applicationMessages, EngineComponents components);
  ~PrydenEngine();
  PrydenEngine(const PrydenEngine&) = delete;
  PrydenEngine& operator=(const PrydenEngine&) = delete;

  // Window, context and every GPU resource, then the scene API. False (the caller must not run)
  // without settings or when the window or the renderer cannot be set up.
  [[nodiscard]] bool initialize(std::shared_ptr<EngineSettings> settings,
                                const std::function<void(GLFWwindow*)>& onContextCreated);
  // The main loop; returns at once without settings.
  void run(const FrameCallback& frameCallback);

  quillo::cg::Camera& getCamera() { return m_viewCamera; }
  // The debug camera while CameraDebugSettings::useDebugCamera is set, else the view camera.
  quillo::cg::Camera& getActiveCamera();
  std::shared_ptr<IPrydenScene> getActiveScene() const;
  // The scene of the last material-preview update; empty while there is none.
  std::shared_ptr<IPrydenScene> getSecondaryScene() const;
  // What the window shows: the secondary scene while it is toggled into view (empty when there is
  // none: nothing is drawn), else the active scene.
  std::shared_ptr<IPrydenScene> getPresentedScene() const;
  std::int32_t getFramebufferWidth() const { return m_renderer->getFramebufferWidth(); }
  std::int32_t getFramebufferHeight() const { return m_renderer->getFramebufferHeight(); }
  RenderApiImpl& getRenderApi() { return *m_renderApi; }
  IWindowManager& getWindowManager() { return *m_window; }
  CameraController& getCameraController() { return *m_cameraController; }
  bool isShowingSecondaryScene() const { return m_showSecondary; }

  void reloadShaders();
  void toggleSecondarySceneView() { m_showSecondary = !m_showSecondary; }
  void setDebugCameraView(const glm::mat4& view, const glm::mat4& projection);
  // Gives the view camera this view and this projection as an explicit matrix (the developer
  // window's look through a light).
  void setCameraMatrices(const glm::mat4& view, const glm::mat4& projection);
  // Puts the view camera back to its start: perspective, 45 degrees across the framebuffer's
  // aspect, near 1, far 5000, eye at (0, 0, 5) looking down -z.
  void resetCamera();
  // The output composer's render-result grace period in milliseconds; 0 without a composer.
  std::int32_t getGracePeriod() const;
  // False (nothing changes) without a composer or for a negative period.
  [[nodiscard]] bool setGracePeriod(std::int32_t milliseconds);
  // Counts the scene updates the main loop applied that changed a scene; equal values mean the
  // scenes did not change in between.
  std::uint64_t getSceneRevision() const { return m_sceneRevision; }
  void onKey(std::int32_t key, std::int32_t scancode, std::int32_t action, std::int32_t mods);
  // Always true unless RenderDebugSettings::cullAgainstCamera asks to test against the view
  // camera's frustum.
  bool isObjectVisible(const quillo::cg::BoundingBox& worldBounds);

private:
  bool setupWindow(const std::function<void(GLFWwindow*)>& onContextCreated);
  void initializeUi();
  void setupCamera(quillo::cg::Camera& camera, std::int32_t width, std::int32_t height);
  void handleInput(std::int64_t now, double inputSeconds, std::int64_t& lastInput);
  bool handleCameraInput(double inputSeconds);
  void updateScene(FrameInfo& frameInfo);
  void updateUi();
  void syncRenderSettings(IPrydenScene* scene);
  void applySceneStateToSettings(bool sceneSwitched, IPrydenScene* scene);
  void presentFrame(FrameInfo& frameInfo);
  void renderScene(FrameInfo& frameInfo, IPrydenScene* scene);
  void setRenderStatus(std::uint8_t code) { m_renderApi->setRenderStatus(code); }

  std::shared_ptr<EngineSettings> m_settings;
  std::function<void()> m_applicationMessages;
  SettingsRegistry& m_registry;
  std::unique_ptr<IWindowManager> m_window;
  std::unique_ptr<IPrydenRenderer> m_renderer;
  std::unique_ptr<IUiController> m_ui;
  std::unique_ptr<CameraController> m_cameraController;
  quillo::cg::Camera m_viewCamera{"CameraEntity"};
  quillo::cg::Camera m_debugCamera{"CameraEntity"};
  shared::RenderRequestBroker* m_broker;
  shared::SceneUpdateQueue* m_mainQueue;
  shared::SceneUpdateQueue* m_previewQueue;
  std::unique_ptr<ISceneApi> m_sceneApi;
  std::unique_ptr<RenderApiImpl> m_renderApi;
  std::unique_ptr<IMultiPassRenderExporter> m_exporter;
  std::unique_ptr<IRenderOutputComposer> m_composer;
  std::unique_ptr<IOutputPresenter> m_presenter;
  std::unique_ptr<IFramePresentation> m_presentation;
  std::unique_ptr<GpuMemoryMonitor> m_memoryMonitor;
  EngineComponents::SceneApiFactory m_sceneApiFactory;
  std::function<std::int64_t()> m_clock;
  std::function<void(std::chrono::milliseconds)> m_sleep;
  std::function<std::size_t()> m_compilingShaderCount;
  std::function<std::size_t()> m_updateCompilingShaders;
  std::function<SystemInformation()> m_systemInformation;
  bool m_isWindowSetUp = false;
  bool m_live = false;
  bool m_showSecondary = false;
  std::uint64_t m_sceneRevision = 0;
};

}  // namespace pryden
