/*
 * Stands in for the window, renderer, scenes, UI and output stages so that an engine can be driven
 * without a display. Many calls append a line to a Journal that the fakes share by reference, so a
 * test can compare the order of calls across objects. Results are steered through public fields,
 * which a test sets beforehand or reads afterwards. FakeClock drives the loop:
 * FakeWindow::shouldClose advances it and ends the run. Journal, clock and queues must outlive the
 * fakes, which hold plain references to them.
 */
#pragma once

// Fakes of everything the engine drives, recording what they were asked into one shared journal.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/cg/Camera.h"
#include "engine/GlfwWindowManager.h"
#include "engine/IFramePresentation.h"
#include "engine/IInputSource.h"
#include "engine/IMultiPassRenderExporter.h"
#include "engine/IOutputPresenter.h"
#include "engine/IPrydenRenderer.h"
#include "renderer/scene/IPrydenScene.h"
#include "engine/IRenderApi.h"
#include "engine/IRenderOutputComposer.h"
#include "engine/ISceneApi.h"
#include "engine/IUiController.h"
#include "engine/IWindowManager.h"
#include "settings/FrameInfo.h"
#include "settings/SceneContentMetaData.h"
#include "scenemodel/SceneUpdateQueue.h"

namespace pryden::test {

using Journal = std::vector<std::string>;

// Time stands still within an iteration; each end-of-iteration check advances it by the next
// scripted step and asks to close once the script is used up.
struct FakeClock {
  std::int64_t now = 1000000000;
  std::deque<std::int64_t> steps;  // nanoseconds per iteration
  int sleeps = 0;
};

// Reports a fixed 64 by 48 window, the same size as FakeWindow and FakeRenderer, a cursor at the
// origin and no mouse buttons. Only the keys put into the set count as pressed; attempts to set
// the cursor are ignored.
class FakeInput : public IInputSource {
public:
  void getWindowSize(int& width, int& height) const override {
    width = 64;
    height = 48;
  }
  bool isMouseButtonPressed(int) const override { return false; }
  bool isKeyPressed(int key) const override { return keys.count(key) != 0; }
  CursorMode getCursorMode() const override { return CursorMode::Normal; }
  void setCursorMode(CursorMode) override {}
  void getCursorPosition(double& x, double& y) const override { x = y = 0.0; }
  void setCursorPosition(double, double) override {}
  std::set<int> keys;
};

class FakeWindow : public IWindowManager {
public:
  FakeWindow(Journal& journal, FakeClock& clock) : m_journal(journal), m_clock(clock) {}

  // The callback runs even when setupSucceeds is false, and it gets a null window because no GLFW
  // window exists here, so it must not dereference the pointer.
  bool setupDisplay(const DisplaySettings& settings, const std::function<void(GLFWwindow*)>& onCreated) override {
    display = settings;
    m_journal.push_back("setupDisplay");
    if (onCreated) {
      onCreated(nullptr);
    }
    return setupSucceeds;
  }
  // Const, yet it moves the clock, which is held by reference. With steps {10, 20} the first two
  // calls add 10 and 20 and return false; the third returns true and leaves the time alone. It
  // must be asked once per iteration, as each extra call would use up a step.
  bool shouldClose() const override {
    if (m_clock.steps.empty()) {
      return true;
    }
    m_clock.now += m_clock.steps.front();
    m_clock.steps.pop_front();
    return false;
  }
  void pollEvents() override { ++cyclesThisIteration; }
  void swapBuffers() override {
    m_journal.push_back("swapBuffers");
    // Nothing in this class resets the counter, so the entry is the number of polls since a test
    // last zeroed it: three polls, a swap, two polls and a swap give 3 and 5.
    cyclesPerRender.push_back(cyclesThisIteration);
  }
  std::int32_t windowWidth() const override { return 64; }
  std::int32_t windowHeight() const override { return 48; }
  // The listeners for keys, always-on-top and vsync are kept so that a test can fire them; the
  // resize listener is dropped.
  void setKeyListener(KeyListener listener) override { keyListener = std::move(listener); }
  void setResizeListener(std::function<void(std::int32_t, std::int32_t)>) override {}
  void setAlwaysOnTopListener(std::function<void(bool)> listener) override { alwaysOnTop = std::move(listener); }
  void setVsyncListener(std::function<void(bool)> listener) override { vsync = std::move(listener); }
  void setInputHandler(std::unique_ptr<InputHandler>) override { m_journal.push_back("setInputHandler"); }
  std::shared_ptr<WindowPlacement> loadWindowPlacement(const SettingsManager&) const override { return placement; }
  bool restoreWindowPlacement(const std::shared_ptr<WindowPlacement>& p) override {
    restoredState = p ? p->showState : -1;
    return p != nullptr;
  }
  void storeWindowPlacement(SettingsManager&) const override { m_journal.push_back("storeWindowPlacement"); }
  void terminate() override { m_journal.push_back("terminate"); }
  bool hasGlErrorReported() const override { return glError; }
  void clearGlErrorReported() override { glError = false; }
  std::uint64_t gpuLatency() const override { return 77; }
  IInputSource& inputSource() override { return input; }

  bool setupSucceeds = true;
  DisplaySettings display;
  KeyListener keyListener;
  std::function<void(bool)> alwaysOnTop;
  std::function<void(bool)> vsync;
  std::shared_ptr<WindowPlacement> placement;
  // Starts at -2 for never called; a call without a placement makes it -1, otherwise it holds the
  // placement's showState.
  int restoredState = -2;
  bool glError = false;
  FakeInput input;
  mutable int cyclesThisIteration = 0;
  std::vector<int> cyclesPerRender;

private:
  Journal& m_journal;
  FakeClock& m_clock;
};

// Only lifecycle calls go into the journal, with the size for initialize. The two switches merely
// keep their value, so a test can preset it or read what was applied.
class FakeRenderer : public IPrydenRenderer {
public:
  explicit FakeRenderer(Journal& journal) : m_journal(journal) {}
  bool initialize(std::int32_t width, std::int32_t height) override {
    m_journal.push_back("renderer.initialize " + std::to_string(width) + "x" + std::to_string(height));
    return true;
  }
  void cleanup() override { m_journal.push_back("renderer.cleanup"); }
  void reloadShaders() override { m_journal.push_back("renderer.reloadShaders"); }
  bool isReverseZ() const override { return reverseZ; }
  void setReverseZ(bool on) override { reverseZ = on; }
  bool isCompressedNormals() const override { return compressedNormals; }
  void setCompressedNormals(bool on) override { compressedNormals = on; }
  void setVisibilityPredicate(VisibilityPredicate p) override { predicate = std::move(p); }
  std::int32_t getFramebufferWidth() const override { return 64; }
  std::int32_t getFramebufferHeight() const override { return 48; }

  bool reverseZ = false;
  bool compressedNormals = false;
  VisibilityPredicate predicate;

private:
  Journal& m_journal;
};

class FakeExporter : public IMultiPassRenderExporter {
public:
  explicit FakeExporter(Journal& journal) : m_journal(journal) {}
  void initialize(IPrydenRenderer&) override { m_journal.push_back("exporter.initialize"); }
  // Both flags are dropped, so the journal shows that the reload took place but not with which
  // values.
  void reloadShaders(bool, bool) override { m_journal.push_back("exporter.reloadShaders"); }
  void release() override { m_journal.push_back("exporter.release"); }

private:
  Journal& m_journal;
};

class FakePresenter : public IOutputPresenter {
public:
  explicit FakePresenter(Journal& journal) : m_journal(journal) {}
  void initialize(IPrydenRenderer&) override { m_journal.push_back("presenter.initialize"); }
  void reloadShaders() override { m_journal.push_back("presenter.reloadShaders"); }
  void release() override { m_journal.push_back("presenter.release"); }

private:
  Journal& m_journal;
};

class FakeComposer : public IRenderOutputComposer {
public:
  explicit FakeComposer(Journal& journal) : m_journal(journal) {}
  void setupCompositions(IPrydenRenderer&, shared::RenderRequestBroker&, IMultiPassRenderExporter&,
                         IOutputPresenter&) override {
    m_journal.push_back("composer.setupCompositions");
  }
  void reloadShaders() override { m_journal.push_back("composer.reloadShaders"); }
  void release() override { m_journal.push_back("composer.release"); }
  std::int32_t getGracePeriod() const override { return gracePeriod; }
  // A negative period is refused and the old one stays: from 1000, -1 returns false and leaves
  // 1000, whereas 0 is accepted.
  bool setGracePeriod(std::int32_t milliseconds) override {
    if (milliseconds < 0) {
      return false;
    }
    gracePeriod = milliseconds;
    return true;
  }

  std::int32_t gracePeriod = 1000;

private:
  Journal& m_journal;
};

// The name prefixes the journal lines, so that the active and the secondary scene can be told
// apart.
class FakeScene : public IPrydenScene {
public:
  FakeScene(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
  void updateCamera(quillo::cg::Camera& camera, bool) override {
    // Overwrites the camera's view with sceneView. FakePresentation records the view at render
    // time, so a test can see whether this update came before it.
    camera.updateViewMatrix(sceneView);
    m_journal.push_back(m_name + ".updateCamera");
  }
  void updateShadowCameras(const quillo::cg::Camera&) override {}
  void setChanged() override {
    changed = true;
    m_journal.push_back(m_name + ".setChanged");
  }
  bool isChanged() const override { return changed; }
  std::int32_t getReconstructionLoopCount() const override { return 3; }
  bool isVolumetricsEnabled() const override { return volumetrics; }
  void reloadMaterialShaders() override { m_journal.push_back(m_name + ".reloadMaterialShaders"); }
  void refreshContentMetaData(SceneContentMetaData& metaData) const override { metaData.meshNames = {m_name}; }
  void onKey(std::int32_t key, std::int32_t, std::int32_t, std::int32_t) override {
    m_journal.push_back(m_name + ".onKey " + std::to_string(key));
  }

  // Differs from an identity matrix, so a view set by this scene is recognisable.
  glm::mat4 sceneView = glm::mat4(2.0f);
  bool changed = false;
  bool volumetrics = true;

private:
  Journal& m_journal;
  std::string m_name;
};

// Takes queued descriptions off the real queues; what they do is scripted.
class FakeSceneApi : public ISceneApi {
public:
  FakeSceneApi(Journal& journal, shared::SceneUpdateQueue& mainQueue, shared::SceneUpdateQueue& previewQueue,
               shared::IRenderApi& renderApi);
  // Leaves a trace of when the object is let go relative to the other shutdown calls; the journal
  // must still exist then.
  ~FakeSceneApi() override { m_journal.push_back("sceneApi.destroyed"); }
  std::shared_ptr<IPrydenScene> getActiveScene() const override { return active; }
  std::shared_ptr<IPrydenScene> getSecondaryScene() const override { return secondary; }
  bool updateSecondaryScene(quillo::cg::Camera& viewCamera, double frameSeconds) override;
  bool update(quillo::cg::Camera& viewCamera, double frameSeconds, bool& sceneSwitched) override;
  void resetCamera(quillo::cg::Camera&) override { m_journal.push_back("sceneApi.resetCamera"); }

  std::shared_ptr<FakeScene> active;
  std::shared_ptr<FakeScene> secondary;
  // Given to the active slot by the next main update (which then counts as a switch).
  std::shared_ptr<FakeScene> nextActive;

private:
  Journal& m_journal;
  shared::SceneUpdateQueue& m_mainQueue;
  shared::SceneUpdateQueue& m_previewQueue;
  shared::IRenderApi& m_renderApi;
};

class FakePresentation : public IFramePresentation {
public:
  // Takes references to the pointers themselves, so the fake can be built before the render API
  // and camera exist. Both are read afresh when used and must be set by the time a frame is
  // presented or rendered.
  FakePresentation(Journal& journal, shared::IRenderApi*& renderApi, quillo::cg::Camera*& camera)
      : m_journal(journal), m_renderApi(renderApi), m_camera(camera) {}
  void presentFrame(FrameInfo& frameInfo) override {
    m_journal.push_back("presentFrame status " + std::to_string(m_renderApi->getRenderStatus()));
    // Stored as a copy, so later changes to frameInfo don't replace the recorded one.
    frames.push_back(frameInfo);
  }
  void renderScene(FrameInfo&, IPrydenScene*) override {
    m_journal.push_back("renderScene status " + std::to_string(m_renderApi->getRenderStatus()));
    renderedViews.push_back(m_camera->getViewMatrix());
  }

  std::vector<FrameInfo> frames;
  std::vector<glm::mat4> renderedViews;

private:
  Journal& m_journal;
  shared::IRenderApi*& m_renderApi;
  quillo::cg::Camera*& m_camera;
};

class FakeCommand : public IActivateSceneCommand {
public:
  void setSceneId(const quillo::data::Uuid& id) override { sceneId = id; }
  bool execute() override {
    ++executed;
    return true;
  }
  // Nil until setSceneId is called; execute does not look at it and succeeds regardless.
  quillo::data::Uuid sceneId = quillo::data::nilUuid();
  int executed = 0;
};

class FakeUi : public IUiController {
public:
  explicit FakeUi(Journal& journal) : m_journal(journal) {}
  void load(PrydenEngine&) override { m_journal.push_back("ui.load"); }
  void shutdown() override { m_journal.push_back("ui.shutdown"); }
  void onSceneUpdate(IPrydenScene*) override {}
  void draw(FrameInfo&) override { m_journal.push_back("ui.draw"); }
  // With false the area is left untouched, so the caller has to do without a viewport from the UI.
  bool getViewportArea(ViewportArea&) const override { return false; }
  bool wantCaptureKeyboard() const override { return wantsKeyboard; }
  bool wantCaptureMouse() const override { return false; }
  void setupInputHandler(IWindowManager&) override { m_journal.push_back("ui.setupInputHandler"); }
  // Points at the fake's own member, so it is never null and is valid only as long as the fake
  // lives.
  IActivateSceneCommand* getActivateSceneCommand() override { return &command; }

  bool wantsKeyboard = false;
  FakeCommand command;

private:
  Journal& m_journal;
};

}  // namespace pryden::test
