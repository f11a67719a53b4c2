/*
 * Sets up a renderer with its window, drives it frame by frame and tears it down again. initialize
 * must succeed before run: it creates the window and context first, then what needs them, and the
 * scene API last. An iteration of run passes its data through one FrameInfo: update cycles move
 * the camera, drain the scene queues and sync the user interface, and one render step then draws
 * the result. The settings registry is the shared state between scenes, user interface and
 * renderer; syncRenderSettings carries changes in it over to the renderer. m_isWindowSetUp records
 * that a context exists, which decides what the destructor may release.
 */
#include "engine/PrydenEngine.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <thread>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/BoundingBox.h"
#include "base/data/qRuntimeLogger.h"
#include "engine/GlfwEngineWindow.h"
#include "engine/GpuMemoryMonitor.h"
#include "engine/IInputSource.h"
#include "renderer/scene/IPrydenScene.h"
#include "settings/CameraDebugSettings.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/EngineSettings.h"
#include "settings/ImageCacheConfigSettings.h"
#include "settings/RenderDebugSettings.h"
#include "settings/RenderMode.h"
#include "settings/SceneContentMetaData.h"
#include "settings/SettingsRegistry.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "platform/GpuMemoryCounterSource.h"
#include "renderer/targets/ImageResourceManager.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneUpdateQueue.h"

namespace pryden {

namespace {

// Length of the sliding window for the mean frame time, in frames.
constexpr std::size_t frameTimeCount = 30;
// Both values are seconds. The cap limits the backlog, so one long frame leads to about ten update
// cycles (0.002 / 0.0002) and not to thousands.
constexpr double updateStep = 0.0002;
constexpr double updateCap = 0.002;
constexpr std::int64_t nanosecondsPerMillisecond = 1000000;

// These match GLFW's key codes, its press action and its control modifier bit, since onKey gets
// the window's values unchanged.
constexpr std::int32_t keyI = 73;
constexpr std::int32_t keyO = 79;
constexpr std::int32_t keyP = 80;
constexpr std::int32_t keyF6 = 295;
constexpr std::int32_t keyF9 = 298;
constexpr std::int32_t actionPress = 1;
constexpr std::int32_t modControl = 2;

shared::qRuntimeLogger& tracer() { return shared::qRuntimeLogger::getInstance(); }

// A steady clock does not jump when the system time is adjusted, so the differences taken in run
// cannot become negative.
std::int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Fills only the hooks that are still empty, so a caller can set its own first. It must run before
// the components are moved into the engine. Renderer, exporter, composer and presenter get no
// default here and must come from the caller.
void fillProgramDefaults(EngineComponents& components) {
  if (!components.window) {
    components.window = std::make_unique<GlfwEngineWindow>();
  }
  if (!components.clock) {
    components.clock = steadyNanoseconds;
  }
  if (!components.sleep) {
    components.sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
  }
  if (!components.compilingShaderCount) {
    components.compilingShaderCount = [] { return quillo::gl::Shader::getCompilingShaderCount(); };
  }
  if (!components.updateCompilingShaders) {
    components.updateCompilingShaders = [] { return quillo::gl::Shader::updateCompilingShaders(); };
  }
  if (!components.systemInformation) {
    // Stores the function without calling it; initialize calls it once the context exists.
    components.systemInformation = SystemInformation::capture;
  }
}

// The renderer must not be null, because the body uses it at once. A registry passed in is kept by
// reference and so must outlive the engine.
PrydenEngine::PrydenEngine(shared::SceneUpdateQueue& mainQueue, shared::SceneUpdateQueue& previewQueue,
                           shared::RenderRequestBroker& broker, std::unique_ptr<IUiController> ui,
                           std::function<void()> applicationMessages, EngineComponents components)
    : m_applicationMessages(std::move(applicationMessages)),
      m_registry(components.registry != nullptr ? *components.registry : SettingsRegistry::instance()),
      m_window(std::move(components.window)),
      m_renderer(std::move(components.renderer)),
      m_ui(std::move(ui)),
      m_broker(&broker),
      m_mainQueue(&mainQueue),
      m_previewQueue(&previewQueue),
      m_exporter(std::move(components.exporter)),
      m_composer(std::move(components.composer)),
      m_presenter(std::move(components.presenter)),
      m_presentation(std::move(components.presentation)),
      m_sceneApiFactory(std::move(components.sceneApiFactory)),
      m_clock(std::move(components.clock)),
      m_sleep(std::move(components.sleep)),
      m_compilingShaderCount(std::move(components.compilingShaderCount)),
      m_updateCompilingShaders(std::move(components.updateCompilingShaders)),
      m_systemInformation(std::move(components.systemInformation)) {
  m_cameraController = std::make_unique<CameraController>(CameraController::makeEngineManipulator());
  // Capturing this is sound because the engine owns the renderer and can be neither copied nor
  // moved.
  m_renderer->setVisibilityPredicate(
      [this](const quillo::cg::BoundingBox& worldBounds) { return isObjectVisible(worldBounds); });
  // Created here and not in initialize, because setRenderStatus dereferences it in the first
  // statement of initialize, and the scene API factory later takes a reference to it.
  m_renderApi = std::make_unique<RenderApiImpl>(m_registry);
}

// Also handles an engine whose initialize failed or was never called: steps that need the context
// depend on m_isWindowSetUp, and those that need settings depend on m_settings. The window goes
// last because the steps before it still use it or its context.
PrydenEngine::~PrydenEngine() {
  // GPU objects are released only while the context they were made in exists.
  if (m_isWindowSetUp) {
    m_presenter->release();
    m_composer->release();
    m_exporter->release();
  }
  // The scene API was built with references to the queues and the render API, so it goes while
  // these still exist.
  m_sceneApi.reset();
  if (m_isWindowSetUp) {
    m_renderer->cleanup();
  }
  m_memoryMonitor.reset();
  if (m_ui) {
    m_ui->shutdown();
    m_ui.reset();
  }
  m_mainQueue = nullptr;
  m_previewQueue = nullptr;
  m_broker = nullptr;
  // The image manager is a process-wide singleton and outlives the engine, so its contents must be
  // dropped explicitly before the context disappears.
  if (m_isWindowSetUp) {
    ImageResourceManager::getInstance().clear();
  }
  // The placement has to be read from the window before terminate ends it.
  if (m_settings) {
    m_window->storeWindowPlacement(m_settings->userSettings);
  }
  m_window->terminate();
}

// A false return can leave the engine partly set up, for example with a window but no usable
// renderer. Nothing is rolled back here; the destructor does the cleanup.
bool PrydenEngine::initialize(std::shared_ptr<EngineSettings> settings,
                              const std::function<void(GLFWwindow*)>& onContextCreated) {
  setRenderStatus(2);
  if (!settings) {
    return false;
  }
  m_settings = std::move(settings);
  tracer().setThreadName("render-thread");
  if (!setupWindow(onContextCreated)) {
    return false;
  }
  initializeUi();
  if (!m_renderer->initialize(m_window->windowWidth(), m_window->windowHeight())) {
    LOG(WARNING) << "[PrydenEngine] The renderer could not be initialised";
    return false;
  }
  m_memoryMonitor = std::make_unique<GpuMemoryMonitor>();
  // Both listeners write the new state into the user settings. They dereference m_settings without
  // a check, which holds because it was set above and is not reset afterwards.
  m_window->setAlwaysOnTopListener([this](bool on) { m_settings->userSettings.setBool("WindowAlwaysOnTop", on); });
  m_window->setVsyncListener([this](bool on) { m_settings->userSettings.setBool("WindowVsync", on); });
  // The composer is given the exporter and the presenter by reference. The exporter is initialized
  // by then, while the presenter follows only after the compositions are set up.
  m_exporter->initialize(*m_renderer);
  m_composer->setupCompositions(*m_renderer, *m_broker, *m_exporter, *m_presenter);
  m_presenter->initialize(*m_renderer);
  setupCamera(m_viewCamera, m_window->windowWidth(), m_window->windowHeight());
  setupCamera(m_debugCamera, m_window->windowWidth(), m_window->windowHeight());
  // REST threads have no context: they are served this snapshot.
  if (m_systemInformation) {
    m_renderApi->setSystemInformation(m_systemInformation());
  }
  // Without a factory the scene API stays null. run then still does its update cycles but draws
  // nothing and sleeps one millisecond per iteration.
  if (m_sceneApiFactory) {
    m_sceneApi = m_sceneApiFactory(*m_mainQueue, *m_previewQueue, *m_renderApi);
  }
  return true;
}

bool PrydenEngine::setupWindow(const std::function<void(GLFWwindow*)>& onContextCreated) {
  if (!m_settings) {
    return false;
  }
  // These values are the fallbacks; readFromSettings gets the filled structure and can replace
  // them before the window is created.
  DisplaySettings display;
  display.width = 0;
  display.height = 1;
  display.title = "KALVO";
  display.fullscreen = false;
  display.vsync = true;
  display.alwaysOnTop = false;
  display.hidden = false;
  display.samples = 4;
  display.depthBits = 24;
  display.stencilBits = 8;
  display.debugContext = true;
  display.refreshRate = 0;
  DisplaySettings::readFromSettings(display, *m_settings);
  // Published after the settings were read, so that the F9 shortcut in onKey tests the value the
  // window was requested with.
  m_registry.settings().setInt("DebugContext", display.debugContext ? 1 : 0);
  if (!m_window->setupDisplay(display, onContextCreated)) {
    return false;
  }
  // Set only after setupDisplay succeeded, since the destructor takes this flag as proof that a
  // context exists.
  m_isWindowSetUp = true;
  // The renderer is resized by the compositions, not here.
  m_window->setResizeListener([](std::int32_t, std::int32_t) {});
  m_window->setKeyListener([this](std::int32_t key, std::int32_t scancode, std::int32_t action, std::int32_t mods) {
    onKey(key, scancode, action, mods);
  });
  return true;
}

// Runs after the window is set up but before the renderer is initialized and the scene API is
// created. While loading, the user interface therefore gets a null scene from getActiveScene.
void PrydenEngine::initializeUi() {
  if (m_ui) {
    m_ui->setupInputHandler(*m_window);
    m_ui->load(*this);
  }
}

// Fixes the horizontal field of view at 45 degrees and derives the vertical one from the aspect
// ratio. For 1920 x 1080, tan(22.5 degrees) = 0.4142 times 0.5625 gives 0.2330, and twice its
// arctangent is about 0.458 radians or 26.2 degrees. Sizes below 1 are raised to 1, so a window of
// zero size causes no division by zero.
void PrydenEngine::setupCamera(quillo::cg::Camera& camera, std::int32_t windowWidth, std::int32_t windowHeight) {
  const float width = static_cast<float>(std::max(windowWidth, 1));
  const float height = static_cast<float>(std::max(windowHeight, 1));
  const float pi = glm::pi<float>();
  const float verticalFov = 2.0f * std::atan(std::tan(pi / 8.0f) * height / width);
  camera.setPerspective(verticalFov, width / height, 1.0f, 5000.0f, glm::dvec2(0.0), pi / 2.0f, 1.0f, glm::dvec2(0.0));
  camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0, 0, 4), glm::vec3(0, 1, 0)));
  camera.updateProjection();
}

// The setting is looked up on each call, so a toggle takes effect with the next input. Only camera
// input follows this choice: scene updates and culling use m_viewCamera directly, so moving the
// debug camera leaves them unaffected.
quillo::cg::Camera& PrydenEngine::getActiveCamera() {
  const auto debug = m_registry.get<CameraDebugSettings>(std::make_shared<CameraDebugSettings>());
  return debug->useDebugCamera ? m_debugCamera : m_viewCamera;
}

std::shared_ptr<IPrydenScene> PrydenEngine::getActiveScene() const {
  return m_sceneApi ? m_sceneApi->getActiveScene() : nullptr;
}

std::shared_ptr<IPrydenScene> PrydenEngine::getSecondaryScene() const {
  return m_sceneApi ? m_sceneApi->getSecondaryScene() : nullptr;
}

std::shared_ptr<IPrydenScene> PrydenEngine::getPresentedScene() const {
  return m_showSecondary ? getSecondaryScene() : getActiveScene();
}

void PrydenEngine::setCameraMatrices(const glm::mat4& view, const glm::mat4& projection) {
  m_viewCamera.updateViewMatrix(view);
  m_viewCamera.setProjectionMatrix(projection);
}

// Uses the renderer's framebuffer size, where initialize used the window size. It also replaces a
// projection set through setCameraMatrices.
void PrydenEngine::resetCamera() {
  setupCamera(m_viewCamera, getFramebufferWidth(), getFramebufferHeight());
}

std::int32_t PrydenEngine::getGracePeriod() const { return m_composer ? m_composer->getGracePeriod() : 0; }

bool PrydenEngine::setGracePeriod(std::int32_t milliseconds) {
  return m_composer && m_composer->setGracePeriod(milliseconds);
}

void PrydenEngine::setDebugCameraView(const glm::mat4& view, const glm::mat4& projection) {
  m_debugCamera.updateViewMatrix(view);
  m_debugCamera.setProjectionMatrix(projection);
}

// The renderer calls this through the predicate installed in the constructor. It tests the view
// camera even while the debug camera is active, so the culling result can be looked at from
// another viewpoint.
bool PrydenEngine::isObjectVisible(const quillo::cg::BoundingBox& worldBounds) {
  const auto debug = m_registry.get<RenderDebugSettings>(std::make_shared<RenderDebugSettings>());
  if (!debug->cullAgainstCamera) {
    return true;
  }
  return m_viewCamera.isVisible(worldBounds);
}

// Needs a successful initialize. An iteration either waits for shaders, or runs the due update
// cycles and then renders one frame or sleeps.
void PrydenEngine::run(const FrameCallback& frameCallback) {
  if (!m_settings) {
    return;
  }
  auto placement = m_window->loadWindowPlacement(m_settings->userSettings);
  // A stored placement could make the window visible again, so the WindowHidden setting overrides
  // its show state. Without a stored placement there is nothing to override.
  if (placement && m_settings->applicationSettings.getBool("WindowHidden", false)) {
    placement->showState = WindowPlacement::showHide;
  }
  m_window->restoreWindowPlacement(placement);
  if (m_sceneApi && !m_sceneApi->getActiveScene()) {
    setRenderStatus(4);
  }

  // The starting entry counts towards the mean until the thirtieth measured frame pushes it out.
  std::deque<std::int64_t> frameTimes{1};  // microseconds
  std::int64_t previousFrame = m_clock();
  std::int64_t lastInput = previousFrame;
  double previousMeanMicroseconds = 0.0;
  double accumulator = 0.0;
  FrameInfo frameInfo;

  while (true) {
    // While shaders remain, the iteration ends here and previousFrame stays as it was, so the
    // whole wait lands in the next delta. After a wait of 3 s, frameTime is 3.0, but updateCap
    // still holds the updates to about ten cycles. Once the last shader is done, control falls
    // through and a frame can follow in the same iteration.
    if (m_compilingShaderCount() > 0) {
      setRenderStatus(3);
      if (frameCallback && frameCallback(eventShadersCompiling)) {
        break;
      }
      if (m_updateCompilingShaders() > 0) {
        // Nothing to render yet; wait a little instead of spinning on the driver.
        m_sleep(std::chrono::milliseconds(1));
        // The continue below skips the stop test at the end of the loop, so closing has to be
        // tested here too.
        if (m_window->shouldClose() || m_renderApi->isCloseRequested()) {
          break;
        }
        continue;
      }
    }

    setRenderStatus(4);
    // A trace requested with Ctrl+P during input handling is picked up here in a later iteration,
    // so the tracing covers a frame from its beginning.
    tracer().startFrame(tracer().isRequested());

    const std::int64_t now = m_clock();
    const std::int64_t delta = now - previousFrame;
    previousFrame = now;
    frameTimes.push_back(delta / 1000);
    while (frameTimes.size() > frameTimeCount) {
      frameTimes.pop_front();
    }
    // The integer division cuts to whole milliseconds: 16.7 ms becomes 0.016 s, and an iteration
    // below 1 ms adds nothing to the accumulator. The mean frame time is kept in microseconds and
    // does not lose that fraction.
    const double frameSeconds = static_cast<double>(delta / nanosecondsPerMillisecond) * 0.001;
    // Time since the camera controller last reported handled input, not since the last frame; it
    // keeps growing while the user is idle.
    const double inputSeconds = static_cast<double>((now - lastInput) / nanosecondsPerMillisecond) * 0.001;
    accumulator += frameSeconds;

    auto updateScope = tracer().beginTrace("Update");
    const std::int64_t updateStart = m_clock();

    // This is the mean worked out in the previous iteration, because the new one is computed just
    // below. In the first iteration it is 0.
    frameInfo.averageFrameTime = static_cast<float>(previousMeanMicroseconds * 1e-6);
    frameInfo.frameTime = static_cast<float>(frameSeconds);
    frameInfo.sceneSwitched = false;
    previousMeanMicroseconds = static_cast<double>(std::accumulate(frameTimes.begin(), frameTimes.end(), std::int64_t{0})) /
                               static_cast<double>(frameTimes.size());

    int cycles = 0;
    bool hadSceneApi = false;
    // A 16 ms frame is first cut to 0.002 and then reduced by 0.0002 per cycle, which gives about
    // ten cycles; a 1 ms frame gives about five. The step only determines how often the work is
    // repeated: now, inputSeconds and frameInfo.frameTime stay the same in all cycles of one
    // iteration.
    while (accumulator > updateStep) {
      accumulator = std::min(accumulator, updateCap) - updateStep;
      hadSceneApi = m_sceneApi != nullptr;
      tracer().traceCall("Input Handling", [&] { handleInput(now, inputSeconds, lastInput); });
      // Scene updates come before the user interface so that updateUi works with the scene as it
      // is after this cycle.
      tracer().traceCall("SceneManager Update Handling", [&] { updateScene(frameInfo); });
      tracer().traceCall("UiController Update Handling", [&] { updateUi(); });
      if (m_applicationMessages) {
        m_applicationMessages();
      }
      ++cycles;
    }

    // The scope also serves as a switch: the durations are logged only if beginTrace returned one.
    if (updateScope) {
      shared::qRuntimeLogger::endTrace(std::move(updateScope));
      LOG(DEBUG) << "Update took (usec): " << (m_clock() - updateStart) / 1000;
    }

    bool isStopping = false;
    // A frame is drawn only if at least one update cycle ran and a scene API exists. Otherwise the
    // iteration sleeps, which also lets enough time pass for the next update.
    if (cycles > 0 && hadSceneApi) {
      setRenderStatus(4);
      auto renderScope = tracer().beginTrace("Render");
      const std::int64_t renderStart = m_clock();
      tracer().traceCall("renderer", [&] { presentFrame(frameInfo); });
      // The user interface is drawn after the scene so that it lies on top, and before the swap so
      // that it belongs to the same frame.
      tracer().traceCall("ui draw", [&] {
        if (m_ui) {
          m_ui->draw(frameInfo);
        }
      });
      tracer().traceCall("present", [&] { m_window->swapBuffers(); });
      if (renderScope) {
        shared::qRuntimeLogger::endTrace(std::move(renderScope));
        const std::int64_t renderEnd = m_clock();
        LOG(DEBUG) << "Render took (usec): " << (renderEnd - renderStart) / 1000;
        LOG(DEBUG) << "Frame took  (msec): " << (renderEnd - updateStart) / nanosecondsPerMillisecond;
      }
      // The order of the tests matters: the statistics are collected even when no traceCallback is
      // set, since that is tested last.
      if (tracer().isTracing() && tracer().collectTraceStatistics(traceFileName, shared::qRuntimeLogger::frameTrace) &&
          traceCallback) {
        traceCallback(traceFileName);
      }
      isStopping = frameCallback && frameCallback(eventFrameRendered);
    } else {
      m_sleep(std::chrono::milliseconds(1));
    }

    // A close requested through the render API takes effect here, after the current frame has been
    // completed.
    if (isStopping || m_window->shouldClose() || m_renderApi->isCloseRequested()) {
      break;
    }
  }
}

// Events are polled first so that the camera controller works with fresh input. lastInput takes
// the iteration's time stamp, and only when the controller reports that it handled something.
void PrydenEngine::handleInput(std::int64_t now, double inputSeconds, std::int64_t& lastInput) {
  m_window->pollEvents();
  if (handleCameraInput(inputSeconds)) {
    lastInput = now;
  }
}

// The controller is told what the user interface claims and decides for itself what to ignore.
// Mouse and keyboard are passed separately, so typing in a text field need not block the mouse.
bool PrydenEngine::handleCameraInput(double inputSeconds) {
  if (!m_cameraController) {
    return false;
  }
  const bool uiWantsMouse = m_ui && m_ui->wantCaptureMouse();
  const bool uiWantsKeyboard = m_ui && m_ui->wantCaptureKeyboard();
  return m_cameraController->handleInput(m_window->inputSource(), getActiveCamera(), inputSeconds, uiWantsMouse,
                                         uiWantsKeyboard);
}

// Handles the preview queue before the main queue. A preview is rendered right here, within the
// update cycle, and borrows the view camera and shared settings that belong to the active scene,
// so both must be put back before the main update uses them.
void PrydenEngine::updateScene(FrameInfo& frameInfo) {
  bool sceneSwitched = false;
  if (m_sceneApi && !m_previewQueue->empty()) {
    setRenderStatus(5);
    if (m_sceneApi->updateSecondaryScene(m_viewCamera, frameInfo.frameTime)) {
      const auto secondary = m_sceneApi->getSecondaryScene();
      if (secondary) {
        ImageResourceManager::getInstance().collectGarbage();
        // A full copy, because the secondary scene overwrites the view camera. Without restoring
        // it, the active scene would continue with the preview's viewpoint.
        const quillo::cg::Camera savedCamera = m_viewCamera;
        secondary->updateCamera(m_viewCamera, false);
        secondary->updateShadowCameras(m_viewCamera);
        // sceneSwitched is still false at this point, so both calls in this block only refresh the
        // content metadata: first for the secondary scene, then back to the active one.
        applySceneStateToSettings(sceneSwitched, secondary.get());
        frameInfo.renderMode = m_renderApi->getRenderMode();
        frameInfo.gpuTime = m_window->gpuLatency();
        frameInfo.live = m_live;
        renderScene(frameInfo, secondary.get());
        m_viewCamera = savedCamera;
        const auto active = m_sceneApi->getActiveScene();
        applySceneStateToSettings(sceneSwitched, active.get());
        // Marks the active scene as changed after the preview, the state that syncRenderSettings
        // queries through isChanged.
        if (active) {
          active->setChanged();
        }
      }
    }
    setRenderStatus(4);
  }
  if (m_sceneApi && !m_mainQueue->empty()) {
    setRenderStatus(6);
    // update reports a switch of scenes through sceneSwitched. The revision counts only updates
    // that return true; preview updates do not raise it.
    if (m_sceneApi->update(m_viewCamera, frameInfo.frameTime, sceneSwitched)) {
      ++m_sceneRevision;
      ImageResourceManager::getInstance().collectGarbage();
      applySceneStateToSettings(sceneSwitched, m_sceneApi->getActiveScene().get());
      frameInfo.live = m_renderApi->hasLiveId();
    }
    setRenderStatus(4);
  }
  // Combined with "or" because several cycles share one FrameInfo: a switch in the first cycle
  // must survive the later ones until the frame is rendered. run clears the flag once per
  // iteration.
  frameInfo.sceneSwitched |= sceneSwitched;
}

// Accepts a null scene, because callers pass on whatever the scene API currently has.
void PrydenEngine::applySceneStateToSettings(bool sceneSwitched, IPrydenScene* scene) {
  if (scene == nullptr) {
    return;
  }
  if (sceneSwitched) {
    m_registry.get<ClusteredShadingSettings>()->activateClusteredShading = scene->isVolumetricsEnabled();
    auto& selected = m_registry.get<ImageCacheConfigSettings>()->selectedTexture;
    const auto count = static_cast<std::int32_t>(ImageResourceManager::getInstance().getLiveTextureKeys().size());
    // Keeps the selected texture within the live ones: with 12 textures, a selection of 20 becomes
    // 11. With none, the inner minimum is -1 or less and the outer maximum makes it 0.
    selected = std::max(0, std::min(selected, count - 1));
  }
  scene->refreshContentMetaData(*m_registry.get<SceneContentMetaData>());
}

// The local shared pointer keeps the scene alive while the calls below use it as a raw pointer.
void PrydenEngine::updateUi() {
  const auto active = getActiveScene();
  syncRenderSettings(active.get());
  if (m_ui) {
    m_ui->onSceneUpdate(active.get());
  }
}

// Compares the wanted settings with what the renderer uses now, so that shaders are reloaded only
// on a real difference and not in every cycle. The render settings are checked even without a
// scene. If both differ, the shaders are reloaded twice.
void PrydenEngine::syncRenderSettings(IPrydenScene* scene) {
  if (scene != nullptr && scene->isChanged()) {
    m_registry.get<RenderDebugSettings>()->motionBlurLoopCount = scene->getReconstructionLoopCount();
    m_registry.get<ClusteredShadingSettings>()->activateClusteredShading = scene->isVolumetricsEnabled();
  }
  const bool reverseZ = *m_registry.getUseReverseZBuffer();
  if (reverseZ != m_renderer->isReverseZ()) {
    m_viewCamera.setReverseDepth(reverseZ);
    // The renderer must have the new value before the reload, since reloadShaders reads it back
    // from there to pass it to the exporter.
    m_renderer->setReverseZ(reverseZ);
    reloadShaders();
  }
  const bool compressedNormals = *m_registry.getUseCompressedNormals();
  if (compressedNormals != m_renderer->isCompressedNormals()) {
    m_renderer->setCompressedNormals(compressedNormals);
    reloadShaders();
  }
}

void PrydenEngine::reloadShaders() {
  m_renderer->reloadShaders();
  m_exporter->reloadShaders(m_renderer->isReverseZ(), m_renderer->isCompressedNormals());
  m_presenter->reloadShaders();
  m_composer->reloadShaders();
  if (const auto active = getActiveScene()) {
    active->reloadMaterialShaders();
  }
  m_window->clearGlErrorReported();
}

void PrydenEngine::presentFrame(FrameInfo& frameInfo) {
  if (m_presentation) {
    m_presentation->presentFrame(frameInfo);
  }
}

// Used for previews during an update cycle, whereas presentFrame draws the regular frame of the
// main loop.
void PrydenEngine::renderScene(FrameInfo& frameInfo, IPrydenScene* scene) {
  if (m_presentation) {
    m_presentation->renderScene(frameInfo, scene);
  }
}

// A key goes through three independent stages: camera controller, engine shortcuts, active scene.
// Only the first respects the keyboard capture of the user interface and is skipped in
// render-result mode. The shortcuts react to a press alone, so holding F6 does not reload
// repeatedly, while the scene also gets releases and repeats.
void PrydenEngine::onKey(std::int32_t key, std::int32_t scancode, std::int32_t action, std::int32_t mods) {
  const bool isCaptured = m_ui && m_ui->wantCaptureKeyboard();
  const std::int32_t mode = m_renderApi->getRenderMode();
  if (m_cameraController && !isCaptured && mode != static_cast<std::int32_t>(RenderMode::RenderResult)) {
    m_cameraController->onKey(key, scancode, action, mods);
  }
  if (action == actionPress) {
    switch (key) {
      case keyI:
        if (m_ui) {
          if (IActivateSceneCommand* command = m_ui->getActivateSceneCommand()) {
            command->setSceneId(quillo::data::uuidFromString(splashSceneId));
            command->execute();
          }
        }
        break;
      case keyO:
        if (m_sceneApi) {
          m_sceneApi->resetCamera(m_viewCamera);
        }
        break;
      case keyP:
        // An exact comparison: Ctrl+Shift+P has a further modifier bit set and starts no trace.
        if (mods == modControl) {
          tracer().requestTrace(shared::qRuntimeLogger::frameTrace);
        }
        break;
      case keyF6:
        reloadShaders();
        // Results rendered before the reload stay until their clients fetch them.
        if (m_broker != nullptr) {
          m_broker->clearUnfinishedRequests();
        }
        break;
      case keyF9:
        // The debug interface can be toggled only if a debug context was requested in setupWindow.
        // A missing EnableDebugUi counts as off, so the first press turns it on.
        if (m_registry.settings().getInt("DebugContext", 0) == 1) {
          m_registry.settings().setBool("EnableDebugUi", !m_registry.settings().getBool("EnableDebugUi", false));
        }
        break;
      default:
        break;
    }
  }
  if (const auto active = getActiveScene()) {
    active->onKey(key, scancode, action, mods);
  }
}

}  // namespace pryden
