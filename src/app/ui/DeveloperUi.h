#pragma once

// The developer window: frame timings, facts about the window and the scene, the renderer's debug
// switches and the lights, materials and meshes windows. Every control writes a settings object
// of the registry (taken anew each frame), a live renderer or scene object, or calls one engine
// operation; the renderer reads them in the next frame. Main thread only, inside the controller's
// frame, shown only while the developer interface is enabled.

#include <cstdint>
#include <memory>
#include <string>

#include "app/windows/DeveloperLightTools.h"
#include "app/windows/DeveloperWindowModel.h"
#include "app/windows/FramebufferPanelModel.h"
#include "app/windows/SceneRecordEditor.h"
#include "settings/FrameInfo.h"

namespace pryden {

class ImageResourceManager;
class LightComponent;
class PrydenEngine;
class PrydenScene;

class DeveloperUi {
public:
  void setEngine(PrydenEngine* engine) { m_engine = engine; }
  // The image and texture caches the two cache sections list; none: the sections stay empty.
  void setImageResources(ImageResourceManager* images) { m_images = images; }
  // The renderer's light-shader defines the shadow buttons toggle; none: the define buttons do
  // nothing.
  void setDebugDefines(IDebugDefineToggle* defines) { m_defines = defines; }
  // Where the controls bound to the active scene's records send their edits; none: those
  // controls show the scene's values and change nothing.
  void setSceneRecordUpdates(ISceneRecordUpdates* updates) { m_records.setUpdates(updates); }

  // `uiNanoseconds` is the interface's GPU time of the previous frame.
  void draw(const FrameInfo& frame, std::uint64_t uiNanoseconds);

  bool isLightsWindowShown() const { return m_showLightsWindow; }
  bool isMeshesWindowShown() const { return m_showMeshesWindow; }
  bool isMaterialsWindowShown() const { return m_showMaterialsWindow; }
  void toggleLightsWindow() { m_showLightsWindow = !m_showLightsWindow; }
  void toggleMeshesWindow() { m_showMeshesWindow = !m_showMeshesWindow; }
  void toggleMaterialsWindow() { m_showMaterialsWindow = !m_showMaterialsWindow; }

  bool isVSyncEnabled() const;
  bool setVSync(bool on);
  void toggleRenderedScene();

  // The light selected in the Lights window, or empty.
  std::shared_ptr<LightComponent> getSelectedLight() const;
  std::shared_ptr<PrydenScene> getActiveScene() const;

private:
  void drawFrameTiming(const FrameInfo& frame, std::uint64_t uiNanoseconds);
  void drawInformation();
  void drawGeneral();
  void drawPerformanceTracing();
  void drawRenderModes();
  void drawDebugging();
  void drawViewport();
  void drawGracePeriod();
  void beginSceneRecords();
  void drawSceneRecordSections();
  void drawCaches();
  void drawSphericalRendering();
  void drawMotionBlur(const FrameInfo& frame);
  void drawLights();
  void drawVolumetrics();
  void drawShadows();
  void drawCamera();
  void drawScene();
  void drawLightsWindow();
  void drawMaterialsWindow();
  void drawMeshesWindow();
  void drawShadowViewButtons(LightComponent& light, const ShadowViewControls& view);

  PrydenEngine* m_engine = nullptr;
  ImageResourceManager* m_images = nullptr;
  IDebugDefineToggle* m_defines = nullptr;
  SceneRecordEditor m_records;
  FrameTimingStats m_timings;
  FramebufferUsageSummary m_usage;
  std::string m_managedText;
  std::string m_unmanagedText;
  std::string m_shadowText;
  std::int32_t m_cascadeIndex = 0;
  bool m_showLightsWindow = false;
  bool m_showMeshesWindow = false;
  bool m_showMaterialsWindow = false;
};

}  // namespace pryden
