/*
 * Draws the developer panel and its three list windows in ImGui's immediate mode: each pass reads
 * the current state, shows it in widgets and writes a change back at once. Control starts in draw,
 * which first hands the active scene's records to m_records and then walks the sections in a fixed
 * order; a collapsed section returns early and does no further work. Edits go to settings objects
 * shared through SettingsRegistry, to the scene's records through m_records, or directly to the
 * engine, window and lights. The list windows and the shadow section share the selection kept in
 * SceneContentMetaData.
 */
#include "app/ui/DeveloperUi.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <imgui.h>

#include "app/ui/RecordControlsUi.h"
#include "app/ui/RecordDumps.h"
#include "app/ui/UiControls.h"
#include "app/windows/SceneSettingsSection.h"
#include "scenemodel/SceneSettings.h"
#include "base/cg/Image.h"
#include "base/data/Uuid.h"
#include "base/data/qRuntimeLogger.h"
#include "engine/GlfwWindowManager.h"
#include "engine/PrydenEngine.h"
#include "settings/CameraDebugSettings.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/EquirectRenderMode.h"
#include "settings/ImageCacheConfigSettings.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SSAODebugSettings.h"
#include "settings/SceneContentMetaData.h"
#include "settings/SettingsRegistry.h"
#include "settings/ShadowDebugSettings.h"
#include "settings/TraceSettings.h"
#include "gl/Texture.h"
#include "gl/TextureHealthChecker.h"
#include "renderer/lights/CascadedShadowmaps.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/LightModel.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/FramebufferObject.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/TextureHandle.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

const ImVec4 whiteText{1.0f, 1.0f, 1.0f, 1.0f};
const ImVec4 redText{1.0f, 0.0f, 0.0f, 1.0f};

using Tracer = shared::qRuntimeLogger;

// Passes the end of the text explicitly and does no formatting, so a percent sign in a scene or
// texture name is printed as it stands. ImGui::Text would read it as a format specifier.
void plainText(const std::string& text) { ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size()); }

// Fetches the shared settings object of type T. The sections bind widgets directly to its fields
// and dereference the pointer without a check, so the registry has to return an object for each
// type used here.
template <typename T>
std::shared_ptr<T> registryObject() {
  return SettingsRegistry::instance().get<T>();
}

// A signed slider over an unsigned field: the field is written only when the slider moved.
void unsignedSlider(const char* label, std::uint32_t& field, int lowest, int highest) {
  int value = static_cast<int>(field);
  if (ImGui::SliderInt(label, &value, lowest, highest, "%d")) {
    // ImGui lets a user type a value into a slider with Ctrl+click, and that value may lie outside
    // the range. Clamping comes before the cast: with a lowest value of 8, a typed -1 becomes 8
    // and not 4294967295.
    field = static_cast<std::uint32_t>(std::clamp(value, lowest, highest));
  }
}

// Copies the mapped values into a vector in the map's own iteration order, so that an entry can be
// found by position. The callers pair this with an index picked from a list of names, which works
// only while the names are in the same order as the map.
template <typename Map>
auto entriesInOrder(const Map& map) {
  std::vector<typename Map::mapped_type> entries;
  entries.reserve(map.size());
  for (const auto& [id, entry] : map) {
    entries.push_back(entry);
  }
  return entries;
}

void imageLine(const quillo::cg::Image& image) {
  plainText(imageInfoLine(image.width, image.height, image.depth, image.channelCount, image.bitsPerPixel));
}

}  // namespace

// Gives null without an engine, without an active scene, and when the active scene is not a
// PrydenScene. The returned pointer shares ownership, so the scene stays alive while a caller
// holds it.
std::shared_ptr<PrydenScene> DeveloperUi::getActiveScene() const {
  return m_engine != nullptr ? std::dynamic_pointer_cast<PrydenScene>(m_engine->getActiveScene()) : nullptr;
}

// Turns the index chosen in the Lights window into a light. The name count goes along because the
// index was picked from the names, while the light itself comes from the scene's map. Callers have
// to expect null, either for no scene or for an index with no matching light.
std::shared_ptr<LightComponent> DeveloperUi::getSelectedLight() const {
  const auto scene = getActiveScene();
  const auto metaData = registryObject<SceneContentMetaData>();
  if (!scene) {
    return nullptr;
  }
  return selectedEntry(metaData->selectedLight, metaData->lightNames.size(), entriesInOrder(scene->getLights()));
}

// Reports false when there is no engine or no current window, so the checkbox then shows as
// unticked.
bool DeveloperUi::isVSyncEnabled() const {
  const GlfwWindowManager* window = m_engine != nullptr ? GlfwWindowManager::current() : nullptr;
  return window != nullptr && window->isVSync();
}

// The result is false when there is no window to change. The General section ignores it, because
// it reads the state again in the next frame.
bool DeveloperUi::setVSync(bool on) {
  GlfwWindowManager* window = m_engine != nullptr ? GlfwWindowManager::current() : nullptr;
  return window != nullptr && window->setVSync(on);
}

void DeveloperUi::toggleRenderedScene() {
  if (m_engine != nullptr) {
    m_engine->toggleSecondarySceneView();
  }
}

void DeveloperUi::draw(const FrameInfo& frame, std::uint64_t uiNanoseconds) {
  auto& tracer = Tracer::getInstance();
  const auto drawScope = tracer.createScopedTraceEvent("Draw Developer UI", "UI");
  // This has to run before any section is drawn: the sections below take the render settings and
  // camera from m_records, which would otherwise still refer to the records of the previous frame.
  beginSceneRecords();
  {
    const auto infoScope = tracer.createScopedTraceEvent("Developer UI Info", "UI");
    // ImGui reports a smoothed frame rate, and the frame time is derived from it: 60 FPS gives
    // 1000 / 60 = 16.667 ms. A rate of zero shows 0 ms and avoids the division.
    const float rate = ImGui::GetIO().Framerate;
    ImGui::Text("%.3f ms/frame (%.1f FPS)", rate > 0.0f ? 1000.0f / rate : 0.0f, rate);
    drawFrameTiming(frame, uiNanoseconds);
    drawInformation();
    if (ImGui::Button("Show Material Menu")) {
      toggleMaterialsWindow();
    }
    ImGui::SameLine();
    if (ImGui::Button("Show Mesh Menu")) {
      toggleMeshesWindow();
    }
    ImGui::SameLine();
    if (ImGui::Button("Show Light Menu")) {
      toggleLightsWindow();
    }
    if (ImGui::Button("Toggle SceneApi Scene")) {
      toggleRenderedScene();
    }
    // The flags are tested after the buttons, so a flag changed by a click counts in the same
    // frame. Each window opens its own ImGui::Begin, so it floats apart from the panel although it
    // is drawn from here.
    if (m_showLightsWindow) {
      drawLightsWindow();
    }
    if (m_showMeshesWindow) {
      drawMeshesWindow();
    }
    if (m_showMaterialsWindow) {
      drawMaterialsWindow();
    }
  }
  drawGeneral();
  drawPerformanceTracing();
  drawRenderModes();
  drawDebugging();
  drawViewport();
  drawCaches();
  drawSphericalRendering();
  drawMotionBlur(frame);
  drawLights();
  drawVolumetrics();
  drawShadows();
  drawCamera();
  drawScene();
}

void DeveloperUi::drawFrameTiming(const FrameInfo& frame, std::uint64_t uiNanoseconds) {
  if (!ImGui::CollapsingHeader("Frame-Timing")) {
    return;
  }
  const auto trace = registryObject<TraceSettings>();
  // ImGui builds a widget's identity from its whole label but shows only the part before "##". The
  // suffix keeps the several widgets called "Update" in this panel apart.
  ImGui::Checkbox("Update##UpdateGpuFrameTimeStats", &trace->updateGpuFrameTimeStats);
  // The timings advance only while this header is open. The flag is read after the checkbox, so
  // switching it takes effect in the same frame.
  m_timings.update(frame, uiNanoseconds, trace->updateGpuFrameTimeStats);
  for (const std::string& line : m_timings.lines()) {
    plainText(line);
  }
}

void DeveloperUi::drawInformation() {
  DeveloperInfoInputs in;
  if (m_engine != nullptr) {
    in.windowWidth = m_engine->getWindowManager().windowWidth();
    in.windowHeight = m_engine->getWindowManager().windowHeight();
    in.framebufferWidth = m_engine->getFramebufferWidth();
    in.framebufferHeight = m_engine->getFramebufferHeight();
  }
  // A default record stands in when there is no scene or the scene has no render settings. The
  // lines below are then still drawn, with default values.
  shared::RenderSettings settings{quillo::data::Identifier{}};
  if (const auto scene = getActiveScene()) {
    in.sceneIdText = quillo::data::uuidToString(scene->getId());
    if (scene->getRenderSettings() != nullptr) {
      settings = *scene->getRenderSettings();
    }
  }
  // The requested size comes from the render settings and is kept apart from the window and
  // framebuffer sizes above, since the three can differ.
  in.requestedWidth = settings.viewport.width;
  in.requestedHeight = settings.viewport.height;
  in.imageBpp = static_cast<std::int32_t>(settings.imageBpp);
  in.outputColorProfile = settings.outputColorProfile;
  in.sceneName = settings.sceneName;
  in.isFrameSequenceEnabled = settings.frameSequenceEnabled;
  in.frameStart = settings.frameStart;
  in.frameEnd = settings.frameEnd;
  in.frameSteps = settings.frameSteps;
  in.absoluteFrame = settings.absoluteFrame;
  in.relativeFrame = settings.relativeFrame;
  for (const std::string& line : developerInfoLines(in)) {
    plainText(line);
  }
}

void DeveloperUi::drawGeneral() {
  if (!ImGui::CollapsingHeader("General")) {
    return;
  }
  const auto scope = Tracer::getInstance().createScopedTraceEvent("Developer UI General", "UI");
  // These are the shared settings themselves, not a copy: a tick or a slider move changes the
  // object at once, with no separate apply step.
  const auto debug = registryObject<RenderDebugSettings>();
  ImGui::Checkbox("Show Origin", &debug->showOrigin);
  ImGui::SameLine();
  ImGui::SliderFloat("##OriginSize", &debug->originSize, 1.0f, 1000.0f, "%.3f");
  ImGui::Checkbox("Cull Against Camera", &debug->cullAgainstCamera);
  ImGui::Checkbox("Show Scene AABB", &debug->showSceneAabb);
  ImGui::Checkbox("Show Poly Scene AABB", &debug->showPolySceneAabb);
  ImGui::Checkbox("Show Scene", &debug->showScene);
  ImGui::Checkbox("Show Wireframe", &debug->showWireframe);
  ImGui::Checkbox("Show Vertex-Normals", &debug->showVertexNormals);
  ImGui::Checkbox("Show Tangents", &debug->showTangents);
  ImGui::Checkbox("Show Bitangents", &debug->showBitangents);
  ImGui::Checkbox("Show Face-Normals", &debug->showFaceNormals);
  ImGui::Checkbox("Wireframe/Normals cull backfaces", &debug->cullDebugBackfaces);
  ImGui::SliderFloat("Debug Normal Length", &debug->debugNormalLength, 0.01f, 50.0f, "%.3f");
  ImGui::SliderFloat("Debug Draw Offset", &debug->debugDrawOffset, -1.0f, 1.0f, "%.3f");
  auto& registry = SettingsRegistry::instance();
  // The registry returns a pointer to the flag, and the checkbox edits the flag through it. When
  // the pointer is null the checkbox is left out; the same holds for the compressed normals below.
  if (const auto reverseZ = registry.getUseReverseZBuffer(std::make_shared<bool>(true))) {
    ImGui::Checkbox("Use Reverse Z-Buffer", reverseZ.get());
  }
  if (const auto compressed = registry.getUseCompressedNormals(std::make_shared<bool>(false))) {
    ImGui::Checkbox("Use Compressed Normals", compressed.get());
  }
  // V-sync is a state of the window and not a settings field, so the checkbox works on a local
  // copy. The window is touched only on a click, and a change it refused shows as undone in the
  // next frame.
  bool vsync = isVSyncEnabled();
  if (ImGui::Checkbox("Enable/Disable V-Sync", &vsync)) {
    setVSync(vsync);
  }
#ifndef NDEBUG
  // Exercises the crash handler; a release build leaves out a button that ends the program.
  if (ImGui::Button("Throw Exception")) {
    throw std::runtime_error("Because we can");
  }
#endif
}

void DeveloperUi::drawPerformanceTracing() {
  if (!ImGui::CollapsingHeader("Performance Tracing")) {
    return;
  }
  const auto scope = Tracer::getInstance().createScopedTraceEvent("Developer UI Performance Tracing", "UI");
  if (ImGui::Button("Trace Frame")) {
    Tracer::getInstance().requestTrace(0);
  }
  ImGui::Checkbox("Open trace viewer", &registryObject<TraceSettings>()->openTraceViewer);

  // This text is a snapshot from the last click on Update, so the numbers do not follow the
  // buffers by themselves.
  plainText(m_usage.text());
  ImGui::SameLine();
  if (ImGui::Button("Update##FBO_VRamUsageUpdate")) {
    m_usage = FramebufferUsageSummary::takeNow();
  }
  // Draws one buffer listing. The lists are gathered only when Update is clicked, and the result
  // is kept in the text member passed in, so the other frames just print it. The optional
  // functions may be empty: a missing refresh is skipped and a missing list counts as empty. The
  // extra widgets are placed between the buttons and the text.
  auto section = [](const char* label, const char* update, const char* clear, std::string& text,
                    const std::function<void()>& refresh, const std::function<std::vector<BufferLine>()>& first,
                    const std::function<std::vector<BufferLine>()>& second, const std::function<void()>& extra) {
    if (!ImGui::CollapsingHeader(label)) {
      return;
    }
    if (ImGui::Button(update)) {
      // The refresh comes before the lists are read, so that they are built from the renewed
      // information and not from that of the previous click.
      if (refresh) {
        refresh();
      }
      text = bufferSectionText(first ? first() : std::vector<BufferLine>{},
                               second ? second() : std::vector<BufferLine>{});
    }
    ImGui::SameLine();
    if (ImGui::Button(clear)) {
      text.clear();
    }
    if (extra) {
      extra();
    }
    plainText(text);
  };
  // The colour buffers form the first list and the depth buffers the second. Resetting the pool
  // does not touch the text, which goes on showing the old listing until Update or Clear is
  // clicked.
  section("Managed FBO Buffers##SmartFBO_Stats", "Update##SmartFBO_FormatUpdate", "Clear##SmartFBO_FormatClear",
          m_managedText, {}, [] { return listPooledBuffers(RenderBufferType::Color); },
          [] { return listPooledBuffers(RenderBufferType::Depth); },
          [] {
            // Frees the pooled textures nobody holds; textures a pass still holds stay with it.
            if (ImGui::Button("Reset Pool")) {
              if (RenderBufferPool* pool = RenderBufferPool::instance()) {
                pool->releaseOwner(nullptr);
              }
            }
          });
  // The attachment information has to be refreshed explicitly here, which is why this section
  // passes a refresh function and the pooled one does not.
  section("Unmanaged FBO Buffers##RawFBO_Stats", "Update##RawFBO_FormatUpdate", "Clear##RawFBO_FormatClear",
          m_unmanagedText, [] { FramebufferObject::refreshAttachmentInfo(); }, [] { return listFramebufferAttachments(); },
          {}, {});
  section("ShadowMap Buffers##ShadowMap_Stats", "Update##ShadowMap_FormatUpdate", "Clear##ShadowMap_FormatClear",
          m_shadowText, {}, {}, {}, {});
}

void DeveloperUi::drawRenderModes() {
  auto& registry = SettingsRegistry::instance();
  const auto mode = registry.getRenderMode(std::make_shared<std::atomic<std::int32_t>>(3));
  const auto debug = registryObject<RenderDebugSettings>();
  const auto cache = registryObject<ImageCacheConfigSettings>();
  // Without an image manager the list is empty. The later uses of m_images in this method depend
  // on that, since the details part needs a selected entry of this list.
  const std::vector<TextureKey> keys = m_images != nullptr ? m_images->getLiveTextureKeys() : std::vector<TextureKey>{};
  // Decides from the mode, the two selections and the list sizes which widgets are shown. It is
  // worked out before the mode combo is drawn, so a newly chosen mode changes the layout in the
  // next frame.
  const RenderModeSection section = renderModeSection(mode->load(), cache->selectedTexture, keys.size(),
                                                      debug->selectedFramebuffer, debug->framebufferNames.size());
  if (!section.isShown || !ImGui::CollapsingHeader(section.headerLabel.c_str())) {
    return;
  }
  const auto scope = Tracer::getInstance().createScopedTraceEvent("Developer UI Render Modes", "UI");
  // The mode is atomic, while ImGui needs a plain int to write to. The value is therefore loaded
  // into a local and stored back only when the user picked another entry.
  int current = mode->load();
  if (ImGui::Combo("RenderModes", &current, renderModeNames.data(), static_cast<int>(renderModeNames.size()))) {
    mode->store(current);
  }
  if (section.hasTextureCacheView) {
    // The names are built one for one from the keys, so the index the combo writes is also a valid
    // position in the key list used for the details below.
    std::vector<std::string> names;
    for (const TextureKey& key : keys) {
      names.push_back(key.name);
    }
    stringCombo("Cached Textures", &cache->selectedTexture, names);
    if (section.hasTextureDetails) {
      // Opens a separate window for the chosen texture; the matching End below closes it, and what
      // follows goes into the panel again.
      ImGui::Begin("Details for cached texture");
      const TextureKey& key = keys[static_cast<std::size_t>(cache->selectedTexture)];
      plainText(key.name);
      // The fetch may give no handle, or a handle without a texture. The size line is then left
      // out, while the name and the sliders remain.
      if (const auto handle = m_images->fetchTexture(key); handle && handle->getTexture() != nullptr) {
        ImGui::Text("[%d, %d]", handle->getTexture()->getWidth(), handle->getTexture()->getHeight());
      }
      ImGui::SliderFloat("Brightness", &cache->brightness, -1.0f, 1.0f, "%.3f");
      ImGui::SameLine();
      // With "###" the identity comes only from that marker and what follows it, so the three
      // buttons can all read "Reset" and still be told apart.
      if (ImGui::Button("Reset###Brightness")) {
        cache->brightness = 0.0f;
      }
      ImGui::SliderFloat("Contrast", &cache->contrast, -1.0f, 1.0f, "%.3f");
      ImGui::SameLine();
      if (ImGui::Button("Reset###Contrast")) {
        cache->contrast = 0.0f;
      }
      ImGui::SliderFloat("Gamma", &cache->gamma, 0.0f, 10.0f, "%.3f");
      ImGui::SameLine();
      if (ImGui::Button("Reset###Gamma")) {
        // Gamma returns to 1, unlike brightness and contrast, which return to 0.
        cache->gamma = 1.0f;
      }
      ImGui::Checkbox("Invert", &cache->invert);
      ImGui::End();
    }
  }
  if (section.hasFramebufferCombo) {
    stringCombo("Framebuffers", &debug->selectedFramebuffer, debug->framebufferNames);
  }
  if (section.hasExportCombo) {
    stringCombo("Multipass Exports", &debug->selectedExport, debug->exportNames);
  }
  if (section.hasChannelCombos) {
    // The channel order is kept per framebuffer name, so switching to another buffer and back
    // brings its own order back. The index must lie inside framebufferNames, which
    // hasChannelCombos has to guarantee because nothing is checked here.
    auto& swizzle =
        debug->channelSwizzle(debug->framebufferNames[static_cast<std::size_t>(debug->selectedFramebuffer)]);
    static constexpr const char* channels[] = {"R", "G", "B", "A"};
    static constexpr const char* ids[] = {"##red_swizzle", "##green_swizzle", "##blue_swizzle", "##alpha_swizzle"};
    ImGui::Columns(4, nullptr, false);
    for (int k = 0; k < 4; ++k) {
      ImGui::SetColumnWidth(k, 60.0f);
      ImGui::Combo(ids[k], &swizzle[static_cast<std::size_t>(k)], channels, 4);
      ImGui::NextColumn();
    }
    // Returns to a single column. Without this the widgets drawn afterwards would continue in the
    // four narrow columns.
    ImGui::Columns(1, nullptr, true);
  }
  ImGui::Checkbox("Visualize Buffer NaN/Inf", &debug->visualizeBufferNanInf);
}

void DeveloperUi::drawDebugging() {
  if (!ImGui::CollapsingHeader("Debugging")) {
    return;
  }
  const auto debug = registryObject<RenderDebugSettings>();
  ImGui::Checkbox("Debug Window Background", &debug->debugWindowBackground);
  ImGui::Checkbox("Detect NaN/Inf in Output", &debug->detectNanInfInOutput);
  // Tested after the checkbox, so the counters appear in the same frame in which detection is
  // switched on. A count is white at zero and red otherwise.
  if (debug->detectNanInfInOutput) {
    const auto stats = registryObject<quillo::gl::TextureNanInfStats>();
    ImGui::TextColored(stats->nanCount == 0 ? whiteText : redText, "NaN: %u", stats->nanCount);
    ImGui::SameLine();
    ImGui::TextColored(stats->infCount == 0 ? whiteText : redText, "Inf: %u", stats->infCount);
  }
}

void DeveloperUi::beginSceneRecords() {
  const auto scope = Tracer::getInstance().createScopedTraceEvent("Developer UI - Get Data", "UI");
  const auto scene = getActiveScene();
  if (!scene) {
    // Without a scene the frame begins with a nil id and null records, so that no section goes on
    // editing the records of a scene that is gone. The sections test renderSettings() for null to
    // leave widgets out.
    m_records.beginFrame(quillo::data::nilUuid(), nullptr, nullptr);
    return;
  }
  const auto& description = scene->getSceneDescription();
  // The records are taken from the scene description and passed together with the scene's id, so
  // m_records can tell which scene they belong to.
  m_records.beginFrame(scene->getId(), description.getRenderSettings(), description.getCamera());
}

void DeveloperUi::drawViewport() {
  if (!ImGui::CollapsingHeader("Viewport")) {
    return;
  }
  // The label is drawn under the same condition as the controls, since it would otherwise stand
  // alone. The grace period below belongs to the engine and does not depend on a scene.
  if (m_records.renderSettings() != nullptr) {
    ImGui::TextUnformatted("Overscan %");
    drawRecordControls(m_records, overscanControls());
  }
  drawGracePeriod();
}

void DeveloperUi::drawCaches() {
  if (ImGui::CollapsingHeader("Image Cache")) {
    ImGui::Indent();
    // Without an image manager the list is empty, so the loop body, which uses m_images unchecked,
    // is never entered. The texture part below works the same way.
    const std::vector<std::string> names =
        m_images != nullptr ? m_images->getImageCache().getLiveImageNames() : std::vector<std::string>{};
    for (const std::string& name : names) {
      // The hidden suffix keeps an image's header apart from a texture header of the same name in
      // the section below, so that opening one does not open the other.
      if (ImGui::CollapsingHeader((name + "##ImageCache").c_str())) {
        // The names were collected beforehand, and looking one up may still give no image. The
        // header then opens with nothing under it.
        if (const auto image = m_images->getImage(name)) {
          ImGui::Indent();
          imageLine(*image);
          ImGui::Text("Gamma decoded: %d", image->isProfileDecoded ? 1 : 0);
          ImGui::Unindent();
        }
      }
    }
    ImGui::Unindent();
  }
  if (ImGui::CollapsingHeader("Texture Cache")) {
    ImGui::Indent();
    const std::vector<TextureKey> keys = m_images != nullptr ? m_images->getLiveTextureKeys() : std::vector<TextureKey>{};
    for (const TextureKey& key : keys) {
      const std::string space = colorSpaceToString(static_cast<std::int32_t>(key.colorProfile));
      // The colour space is part of the hidden identity because a texture key consists of more
      // than its name. If one name is cached under two colour profiles, both headers read the same
      // but open separately.
      if (ImGui::CollapsingHeader((key.name + "##TextureCache" + space).c_str())) {
        // A cached texture need not have an image attached; its header is then left empty.
        if (const auto handle = m_images->fetchTexture(key); handle && handle->getImage()) {
          ImGui::Indent();
          imageLine(*handle->getImage());
          plainText("Color Space Info: " + space);
          ImGui::Unindent();
        }
      }
    }
    ImGui::Unindent();
  }
}

void DeveloperUi::drawSphericalRendering() {
  if (!ImGui::CollapsingHeader("Spherical Rendering")) {
    return;
  }
  const auto mode = registryObject<EquirectRenderMode>();
  // The setting is an enum, while a checkbox needs a bool. The binding translates between the two
  // for the values ViaCubeMap and ViaSlices, and it works on a raw pointer, so the shared pointer
  // above has to stay in scope.
  EnumToBoolBinding<EquirectRenderMode> binding(mode.get(), EquirectRenderMode::ViaCubeMap,
                                                EquirectRenderMode::ViaSlices, true);
  bindingCheckbox("Render Equirect. via Cube-Map", binding);
  ImGui::Checkbox("Force Equal-Sided FBOs", &registryObject<RenderDebugSettings>()->forceEqualSidedFbos);
}

void DeveloperUi::drawMotionBlur(const FrameInfo& frame) {
  if (!ImGui::CollapsingHeader("Motion Blur")) {
    return;
  }
  const auto scope = Tracer::getInstance().createScopedTraceEvent("Developer UI Motion Blur", "UI");
  // The toggle edits the scene's render settings, whereas the algorithm and loop count below are
  // debug settings from the registry and can be changed without a scene.
  drawRecordControl(m_records, motionBlurToggle());
  const auto debug = registryObject<RenderDebugSettings>();
  static constexpr const char* algorithms[] = {"KinoMotion", "KineBlur"};
  ImGui::Combo("MotionBlur - Algorithm", &debug->motionBlurAlgorithm, algorithms, 2);
  ImGui::SliderInt("Reconstruction LoopCount", &debug->motionBlurLoopCount, 2, 64, "%d");
  // A copy with default values is used when no record is present, so the figures below can always
  // be printed.
  shared::RenderSettings settings{quillo::data::Identifier{}};
  if (const shared::RenderSettings* shown = m_records.renderSettings()) {
    settings = *shown;
  }
  ImGui::Text("Camera ShutterSpeed: %.4f", settings.shutterSpeed);
  ImGui::Text("Camera Framerate: %d", static_cast<int>(settings.cameraFrameRate));
  ImGui::Text("Avg FrameTime: %.3f", frame.averageFrameTime);
  // The two factors of 360 in the label cancel out, so only the product is computed: a frame rate
  // of 25 and a shutter speed of 0.02 print 0.5000.
  ImGui::Text("(FrameRate * 360 * ShutterSpeed) / 360: %.4f", settings.cameraFrameRate * settings.shutterSpeed);
  // The stored angle is in radians and is multiplied by 180 / pi. An angle of 3.14159 becomes
  // about 180 degrees, and the last line then shows 180 / 360 = 0.500, which can be compared with
  // the product above.
  const float degrees = settings.shutterAngle * 57.29578f;
  ImGui::Text("Shutter Angle: %.3f", degrees);
  ImGui::Text("Shutter Angle / 360: %.3f", degrees * 0.0027777778f);
}

void DeveloperUi::drawLights() {
  if (!ImGui::CollapsingHeader("Lights")) {
    return;
  }
  const auto scope = Tracer::getInstance().createScopedTraceEvent("Developer UI Lights", "UI");
  // The indent comes after the early return, because each Indent needs its Unindent at the end of
  // the method. A return placed between them would leave the rest of the panel shifted.
  ImGui::Indent();
  ImGui::Checkbox("Detach Default Light from Camera", &registryObject<RenderDebugSettings>()->detachDefaultLight);
  // This checkbox works on the same flag as the close box of the Lights window, so the two stay in
  // step.
  ImGui::Checkbox("Display Light Menu", &m_showLightsWindow);
  if (ImGui::CollapsingHeader("Clustered Shading")) {
    const auto clusters = registryObject<ClusteredShadingSettings>();
    ImGui::Checkbox("Activate Clustered Shading", &clusters->activateClusteredShading);
    ImGui::Checkbox("Debug Froxels", &clusters->debugFroxels);
    ImGui::Checkbox("Debug Culled Lights", &clusters->debugCulledLights);
    ImGui::SliderFloat("Froxel Depth Distribution Factor", &clusters->depthDistributionFactor, 1.0f, 10.0f, "%.3f");
    ImGui::SliderFloat("Attenuation Threshold", &clusters->attenuationThreshold, 0.0f, 0.01f, "%.3f");
    // The froxel counts and the limits below are unsigned fields, which ImGui's int slider cannot
    // edit directly, so they go through the helper with its clamp.
    unsignedSlider("Froxel X", clusters->froxelCountX, 8, 256);
    unsignedSlider("Froxel Y", clusters->froxelCountY, 8, 256);
    unsignedSlider("Froxel Z", clusters->froxelCountZ, 32, 256);
    unsignedSlider("Threads in Work Group", clusters->threadsInWorkGroup, 1, 256);
    unsignedSlider("Max Lights per Froxel", clusters->maxLightsPerFroxel, 1, 256);
  }
  ImGui::Unindent();
}

void DeveloperUi::drawVolumetrics() {
  if (!ImGui::CollapsingHeader("Volumetrics")) {
    return;
  }
  ImGui::Indent();
  const auto debug = registryObject<RenderDebugSettings>();
  ImGui::Checkbox("Draw Debug VolumeObjects", &debug->drawDebugVolumeObjects);
  // The null test stands first, so without a record even the header is missing.
  if (m_records.renderSettings() != nullptr && ImGui::CollapsingHeader("Render-Settings")) {
    drawRecordControls(m_records, volumetricsControls());
  }
  if (ImGui::CollapsingHeader("Extinction")) {
    ImGui::Checkbox("Render Extinctionmaps Continuous", &debug->renderExtinctionMapsContinuous);
    // The position in the combo and the stored face number are different numberings, so the value
    // is converted on the way in and back again on a change. The unlabelled slider below edits the
    // same field, but with the raw face number from -1 to 5.
    int item = omniFaceItem(debug->debugOmniTextureFace);
    if (ImGui::Combo("Debug Omni 3D Texture Face", &item, omniFaceItems.data(), static_cast<int>(omniFaceItems.size()))) {
      debug->debugOmniTextureFace = omniFaceOfItem(item);
    }
    ImGui::SliderInt("##Debug Omni 3D Texture Face", &debug->debugOmniTextureFace, -1, 5, "%d");
    ImGui::Checkbox("Debug Omni-Extinction Rays", &debug->debugOmniExtinctionRays);
    // The ray widgets need both the switch and a suitable ray count, because the slider's upper
    // end is the count less one: 8 rays give the range 0 to 7.
    if (debug->debugOmniExtinctionRays && hasDebugRayControls(debug->debugRayCount)) {
      if (ImGui::Button("-##DecrOmniExtDebugRay")) {
        // Stepping goes through the clamp, so the minus button at the first ray and the plus
        // button at the last one cannot leave the range.
        debug->activeDebugRay = clampDebugRay(debug->activeDebugRay - 1, debug->debugRayCount);
      }
      ImGui::SameLine();
      // The slider works on a copy, so that a typed value also passes the clamp before it reaches
      // the setting.
      int ray = debug->activeDebugRay;
      if (ImGui::SliderInt("##ActOmniExtDebugRay", &ray, 0, debug->debugRayCount - 1, "%d")) {
        debug->activeDebugRay = clampDebugRay(ray, debug->debugRayCount);
      }
      ImGui::SameLine();
      if (ImGui::Button("+##IncrOmniExtDebugRay")) {
        debug->activeDebugRay = clampDebugRay(debug->activeDebugRay + 1, debug->debugRayCount);
      }
      ImGui::SameLine();
      ImGui::TextUnformatted("Active Debug Ray");
    }
    ImGui::Checkbox("Debug Omni-Extinction Media", &debug->debugOmniExtinctionMedia);
    if (ImGui::Button("Download Media Buffer")) {
      // The click only raises a request flag; the download itself does not happen here, and
      // nothing in this method lowers the flag again.
      debug->downloadMediaBuffer = true;
    }
  }
  ImGui::Unindent();
}

void DeveloperUi::drawShadows() {
  if (!ImGui::CollapsingHeader("Shadows")) {
    return;
  }
  const auto shadows = registryObject<ShadowDebugSettings>();
  // The light is null when nothing is selected. The buttons below are shown all the same and pass
  // the null pointer on, so each helper called with light.get() has to accept null.
  const auto light = getSelectedLight();
  if (ImGui::Button("Render Shadowmaps Once")) {
    // The button flips the flag and does not just set it, so a second click while the request is
    // still pending withdraws it.
    shadows->renderShadowmapsOnce = !shadows->renderShadowmapsOnce;
  }
  ImGui::Checkbox("Render Shadowmaps Continuous", &shadows->renderShadowmapsContinuous);
  // The button call stands before the null test, so the button is drawn even without m_defines and
  // a click then does nothing. In the reverse order the button would vanish.
  if (ImGui::Button("Debug Shadow Influence") && m_defines != nullptr) {
    const auto scene = getActiveScene();
    debugShadowInfluence(scene ? entriesInOrder(scene->getLights()) : std::vector<std::shared_ptr<LightComponent>>{},
                         light.get(), *m_defines);
  }
  if (ImGui::Button("Toggle Debug Cascade Clipping Off") && m_defines != nullptr) {
    m_defines->toggleDebugDefines(cascadeClipDefine);
  }
  if (ImGui::Button("Debug Cascade Ranges")) {
    toggleCascadeRangesDebug(light.get());
  }
  if (ImGui::Button("Shadow Filter (Linear/Point)")) {
    // The helper returns a line only when it has something to report, and that line goes to the
    // console, not into the panel.
    if (const auto line = toggleShadowFilter(light.get())) {
      std::cout << *line << std::endl;
    }
  }
  if (ImGui::Button("Cascade Updates (On/Off)")) {
    toggleCascadeUpdates(light.get());
  }
  if (ImGui::Button("Snap Shadow Texels to world (On/Off)")) {
    toggleSnapShadowTexels(light.get());
  }
  if (ImGui::Button("Shrink Cascades to world (On/Off)")) {
    toggleShrinkCascades(light.get());
  }
  static constexpr const char* texelModes[] = {"Disabled", "Light Grid", "Dark Grid"};
  // Choosing a mode only stores it. The selected light changes when the button below is clicked,
  // so one mode can be applied to several lights in turn.
  ImGui::Combo("Debug Shadow Texels", &shadows->debugShadowTexels, texelModes, 3);
  if (ImGui::Button("Apply Shadow Texel to Light")) {
    applyShadowTexelDebug(light.get(), shadows->debugShadowTexels);
  }
}

void DeveloperUi::drawCamera() {
  if (!ImGui::CollapsingHeader("Camera")) {
    return;
  }
  const auto scope = Tracer::getInstance().createScopedTraceEvent("Developer UI Camera", "UI");
  ImGui::Indent();
  const auto camera = registryObject<CameraDebugSettings>();
  // The override switch and the plane distance are separate fields: the slider can be moved while
  // the override is off, and its value is kept for when it is switched on. The far plane works the
  // same way.
  ImGui::Checkbox("##OverrideNearplane", &camera->overrideNearPlane);
  ImGui::SameLine();
  ImGui::SliderFloat("Nearplane", &camera->nearPlane, 0.01f, 100.0f, "%.3f");
  ImGui::Checkbox("##OverrideFarplane", &camera->overrideFarPlane);
  ImGui::SameLine();
  ImGui::SliderFloat("Farplane", &camera->farPlane, 100.0f, 10000.0f, "%.3f");
  ImGui::Checkbox("Use Debug Camera", &camera->useDebugCamera);
  ImGui::Checkbox("Draw Camera Frustum", &camera->drawCameraFrustum);
  if (ImGui::CollapsingHeader("Details:")) {
    // A scene may come without a camera record, so both are tested before the camera is printed.
    if (const auto scene = getActiveScene(); scene && scene->getSceneDescription().getCamera()) {
      std::ostringstream text;
      text << *scene->getSceneDescription().getCamera();
      plainText(text.str());
    }
  }
  ImGui::Unindent();
}

void DeveloperUi::drawScene() {
  if (!ImGui::CollapsingHeader("Scene")) {
    return;
  }
  const auto scope = Tracer::getInstance().createScopedTraceEvent("Developer UI Scene", "UI");
  ImGui::Indent();
  // Each sub-section's header shows with or without a scene; its record controls only with one.
  const auto section = [](const char* label, const std::function<void()>& content) {
    if (ImGui::CollapsingHeader(label)) {
      ImGui::Indent();
      content();
      ImGui::Unindent();
    }
  };
  section("Anti Aliasing", [this] { drawRecordControls(m_records, antiAliasingControls()); });
  section("Displacement", [this] { drawRecordControls(m_records, displacementControls()); });
  section("Bloom", [this] { drawRecordControls(m_records, bloomControls()); });
  section("Tonemapping", [this] { drawRecordControls(m_records, tonemappingControls()); });
  section("Color Correction", [this] { drawRecordControls(m_records, colorCorrectionControls()); });
  section("DOF", [this] {
    drawRecordControl(m_records, depthOfFieldToggle());
    if (m_records.renderSettings() != nullptr) {
      drawRecordControls(m_records, depthOfFieldCameraControls());
    }
    drawRecordControl(m_records, depthOfFieldSamples());
  });
  section("SSAO", [this] {
    // This section mixes two sources: the SSAO debug settings from the registry, which are there
    // without a scene, and the render settings of the scene, whose controls need a record.
    const auto ssao = registryObject<SSAODebugSettings>();
    drawRecordControl(m_records, ambientOcclusionToggle());
    // The checkbox joins the toggle's line only if the toggle was drawn. Without a record SameLine
    // would attach it to whatever widget came before.
    if (m_records.renderSettings() != nullptr) {
      ImGui::SameLine();
    }
    ImGui::Checkbox("Compare SSAO##compare_ssao", &ssao->compareSsao);
    ImGui::Checkbox("Use World-Space Shader##SSAO_WorldSpaceShader", &ssao->worldSpaceShader);
    drawRecordControls(m_records, ambientOcclusionCommonControls());
    // Read after the version combo, so that a switch shows its controls in the same frame.
    std::int32_t mode = -1;
    bool isTemporal = false;
    if (const shared::RenderSettings* shown = m_records.renderSettings()) {
      mode = shown->ambientOcclusionMode;
      isTemporal = shown->temporalFilterForLive;
    }
    // Without a record the mode stays at -1 and the temporal flag at false, and the helper decides
    // from these values which groups are shown.
    const AmbientOcclusionControls controls = ambientOcclusionControls(mode, isTemporal);
    static constexpr const char* versions[] = {"Kalvo V1", "JCG"};
    if (controls.hasSsaoControls) {
      ImGui::Combo("Kernel-Version", &ssao->kernelVersion, versions, 2);
      ImGui::Combo("Noise-Version", &ssao->noiseVersion, versions, 2);
    }
    if (controls.hasGtaoControls) {
      ImGui::Checkbox("Half-Res##SSAO_HalfRes", &ssao->halfResolution);
      drawRecordControls(m_records, groundTruthControls());
      // The record is read a second time because the controls just drawn may have changed it. The
      // filter pass slider then follows the new state in this frame and not in the next one.
      const shared::RenderSettings* shown = m_records.renderSettings();
      if (shown != nullptr && ambientOcclusionControls(shown->ambientOcclusionMode, shown->temporalFilterForLive)
                                  .hasFilterPassSlider) {
        drawRecordControl(m_records, filterPassesControl());
      }
    }
    if (ImGui::Button("Show SSAO Buffer")) {
      const auto debug = registryObject<RenderDebugSettings>();
      const auto& names = debug->framebufferNames;
      // Looks for the SSAO output buffer by name, since its position in the framebuffer list is
      // not fixed. A match at the fourth name passes 3 to the helper and a missing name passes -1,
      // and the helper turns this into the selection used by the Render Modes section.
      const auto found = std::find(names.begin(), names.end(), ssao->outputBufferName);
      debug->selectedFramebuffer = ssaoBufferSelection(found == names.end() ? -1 : int(found - names.begin()));
    }
  });
  // Unlike its neighbours, this sub-section has no header at all when there is no record.
  if (m_records.renderSettings() != nullptr) {
    section("Environment Background", [this] { drawRecordControls(m_records, environmentControls()); });
  }
  section("SSR", [this] { drawRecordControls(m_records, reflectionControls()); });
  if (const auto scene = getActiveScene()) {
    // The lines are optional, and the sub-section appears only when the scene settings yield them.
    // Capturing them by reference is enough, because the section runs its content before it
    // returns.
    if (const auto lines = backgroundObjectLines(scene->getSceneDescription().getSceneSettings())) {
      section("Background Object", [&lines] {
        for (const std::string& line : *lines) {
          plainText(line);
        }
      });
    }
  }
  ImGui::Unindent();
}

void DeveloperUi::drawLightsWindow() {
  const auto scope = Tracer::getInstance().createScopedTraceEvent("Draw Lights UI", "UI");
  const auto scene = getActiveScene();
  const auto metaData = registryObject<SceneContentMetaData>();
  const auto debug = registryObject<RenderDebugSettings>();
  // The text before "###" is the title and the rest is the window's identity, which sets this
  // window apart from any other titled "Lights". Passing the flag adds a close box that clears it.
  // The result of Begin is not used, and End must be called whatever it returns.
  ImGui::Begin("Lights###dev_lights", &m_showLightsWindow);
  plainText(listWindowHeader("Lights", scene ? std::optional<std::string>(scene->getSceneName()) : std::nullopt,
                             metaData->lightNames.size()));
  ImGui::Checkbox("Draw Lightmarker", &debug->drawLightMarkers);
  ImGui::SameLine();
  ImGui::SliderFloat("##LightAxisSize", &debug->lightAxisSize, 1.0f, 1000.0f, "%.3f");
  // The list box has to come before the light is looked up, so that a click on another name
  // already shows that light's controls in this frame.
  stringListBox("Lights", &metaData->selectedLight, metaData->lightNames);
  // This tells only that a name is selected. The light can still be null if the scene has no entry
  // for it, and the parts below then print the lookup error.
  const bool isSelected = !metaData->lightNames.empty() && metaData->selectedLight >= 0;
  const auto light = getSelectedLight();
  if (light) {
    toggleButton("Light Visible", [&light] { return light->isVisible(); },
                 [&light](bool isVisible) { light->setVisible(isVisible); });
    if (LightModel* model = light->getLightModel()) {
      // The setter ignores the bool it receives and flips the state. That gives the wanted result
      // as long as the button asks for the opposite of what the getter returned; the two shadow
      // map buttons below rely on the same.
      toggleButton("Debug Light-Shapes", [model] { return model->isDebugDrawEnabled(); },
                   [model](bool) { model->toggleDebugDraw(); });
    }
    if (IShadowmap* map = light->getShadowMap()) {
      toggleButton("Perform Shadow Culling", [map] { return map->isCulling(); },
                   [map](bool) {
                     map->toggleCulling();
                     // Culling affects what is drawn into the shadow map, so the map is marked for
                     // an update; otherwise it could keep content made with the old setting. Debug
                     // drawing below does not mark it.
                     map->setNeedsUpdate(true);
                   });
      toggleButton("Debug Shadow-Casting", [map] { return map->isDebugDrawing(); },
                   [map](bool) { map->toggleDebugDraw(); });
      const ShadowViewControls view =
          shadowViewControls(map->getBufferCount(), map->isCascaded(), light->getLight().type);
      if (!view.cascadeItems.empty()) {
        // The choice is kept in m_cascadeIndex, from which the view buttons take the projection.
        // The combo is drawn first, so a new choice already counts for them in this frame.
        stringCombo("Cascades", &m_cascadeIndex, view.cascadeItems);
      }
      drawShadowViewButtons(*light, view);
    }
  }
  if (isSelected) {
    // A light that was not found prints the lookup error, while a light without a shadow map
    // leaves this part empty, since it has no statistics to show.
    if (ImGui::CollapsingHeader("Statistics:")) {
      if (!light) {
        ImGui::TextUnformatted(lookupErrorText);
      } else if (IShadowmap* map = light->getShadowMap()) {
        for (const ShadowStatisticsEntry& entry : map->getStatistics()) {
          // Each entry has its own text colour. Every push needs its pop, or the colour would
          // carry over to the widgets that follow.
          ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(entry.color.r, entry.color.g, entry.color.b, entry.color.a));
          plainText(entry.text);
          ImGui::PopStyleColor();
        }
      }
    }
    if (ImGui::CollapsingHeader("Details:")) {
      if (light) {
        std::ostringstream text;
        text << "Light\n\n" << light->getLight() << "\n";
        plainText(text.str());
      } else {
        ImGui::TextUnformatted(lookupErrorText);
      }
    }
  }
  ImGui::End();
}

void DeveloperUi::drawMaterialsWindow() {
  const auto scope = Tracer::getInstance().createScopedTraceEvent("Draw Materials UI", "UI");
  const auto scene = getActiveScene();
  const auto metaData = registryObject<SceneContentMetaData>();
  ImGui::Begin("Materials###dev_materials", &m_showMaterialsWindow);
  plainText(listWindowHeader("Materials", scene ? std::optional<std::string>(scene->getSceneName()) : std::nullopt,
                             metaData->materialNames.size()));
  // Drawn before the lookup, so the details below belong to the name just clicked.
  stringListBox("Materials", &metaData->selectedMaterial, metaData->materialNames);
  if (!metaData->materialNames.empty() && metaData->selectedMaterial >= 0 && ImGui::CollapsingHeader("Details:")) {
    // The index from the name list is applied to the scene's materials in map order. Null means no
    // scene or no matching entry, and the lookup error is printed for both.
    const auto material =
        scene ? selectedEntry(metaData->selectedMaterial, metaData->materialNames.size(),
                              entriesInOrder(scene->getMaterials()))
              : nullptr;
    if (material) {
      std::ostringstream text;
      text << material->getSettings();
      plainText(text.str());
    } else {
      ImGui::TextUnformatted(lookupErrorText);
    }
  }
  ImGui::End();
}

void DeveloperUi::drawMeshesWindow() {
  const auto scope = Tracer::getInstance().createScopedTraceEvent("Draw Meshes UI", "UI");
  const auto scene = getActiveScene();
  const auto metaData = registryObject<SceneContentMetaData>();
  const auto debug = registryObject<RenderDebugSettings>();
  ImGui::Begin("Meshes###dev_meshes", &m_showMeshesWindow);
  plainText(listWindowHeader("Meshes", scene ? std::optional<std::string>(scene->getSceneName()) : std::nullopt,
                             metaData->meshNames.size()));
  // The scene is tested after the header call, so the header is also shown without a scene. It
  // starts open, and the sums below are formed anew in each frame while it stays open.
  if (ImGui::CollapsingHeader("Scene-Summary:", ImGuiTreeNodeFlags_DefaultOpen) && scene) {
    // The totals are 64 bits wide, so large scenes can add up to more than 4294967295 without
    // wrapping.
    std::uint64_t vertices = 0, indices = 0, triangles = 0;
    for (const auto& [id, object] : scene->getPolygonObjects()) {
      const PolygonObjectSummary summary = PolygonObjectSummary::of(*object);
      vertices += summary.vertexCount;
      indices += summary.indexCount;
      triangles += summary.triangleCount;
    }
    plainText(sceneSummaryText(vertices, indices, triangles));
  }
  ImGui::Checkbox("Show AABB", &debug->showAabb);
  ImGui::Checkbox("Show Bounding-Sphere", &debug->showBoundingSphere);
  ImGui::Checkbox("Show Object Origins", &debug->showObjectOrigins);
  ImGui::SliderFloat("Object Origin Size", &debug->objectOriginSize, 0.01f, 1000.0f, "%.3f");
  ImGui::Checkbox("Debug Only Selected", &debug->debugOnlySelected);
  ImGui::Checkbox("Render Only Selected", &debug->renderOnlySelected);
  // The selection is written before it is read below, so the button and the details act on the
  // mesh just clicked.
  stringListBox("Meshes", &metaData->selectedMesh, metaData->meshNames);
  if (!metaData->meshNames.empty() && metaData->selectedMesh >= 0) {
    const auto object = scene ? selectedEntry(metaData->selectedMesh, metaData->meshNames.size(),
                                              entriesInOrder(scene->getPolygonObjects()))
                              : nullptr;
    // The object is tested first here, so the button is missing when the lookup failed and a click
    // always has a mesh to act on.
    if (object && ImGui::Button("Toggle Mesh Enable/Disable")) {
      object->setEnabled(!object->isEnabled());
    }
    if (ImGui::CollapsingHeader("Details:")) {
      if (object) {
        std::ostringstream text;
        text << *object;
        plainText(text.str());
      } else {
        ImGui::TextUnformatted(lookupErrorText);
      }
    }
    if (ImGui::CollapsingHeader("Transforms")) {
      if (object) {
        // The transforms come as a list of matrices and a map from instance id to a slot in that
        // list. The walk follows the map, so an instance's matrix has to be fetched through its
        // slot.
        const auto [matrices, slots] = object->getInstanceTransforms();
        std::int32_t index = 0;
        for (const auto& [instanceId, slot] : slots) {
          // In glm's column-major matrices the fourth column holds the translation, and the
          // conversion to vec3 drops its last component.
          const glm::vec3 position(matrices[slot][3]);
          // The printed number counts the lines and is not the slot: if the first instance visited
          // lies in slot 5, it is still listed as 0.
          plainText(instancePositionLine(index++, position.x, position.y, position.z));
        }
      } else {
        ImGui::TextUnformatted(lookupErrorText);
      }
    }
  }
  ImGui::End();
}

// "Switch to view" and "Reset" of the Lights window: the view camera looks through the selected
// light's shadow camera (a cascade's projection for a cascaded map) and back to its start.
void DeveloperUi::drawShadowViewButtons(LightComponent& light, const ShadowViewControls& view) {
  // A map of several buffers offers the buttons; only a cascaded one has a view to switch to.
  if (view.cascadeItems.empty() && !view.hasSpotView) {
    return;
  }
  // The button is drawn with or without an engine, since the null test comes after it; without one
  // a click has no effect.
  if (ImGui::Button("Switch to view") && m_engine != nullptr) {
    std::vector<glm::mat4> cascadeProjections;
    // The cast gives null for a map that is not cascaded, and the projection list then stays
    // empty. For a cascaded map one projection is collected per combo entry, in the same order, so
    // m_cascadeIndex fits both lists.
    if (const auto* cascaded = dynamic_cast<const CascadedShadowmaps*>(light.getShadowMap())) {
      for (std::size_t i = 0; i < view.cascadeItems.size(); ++i) {
        cascadeProjections.push_back(cascaded->getCascadeSplit().getProjectionMatrix(static_cast<int>(i)));
      }
    }
    const quillo::cg::Camera& shadowCamera = light.getShadowCamera();
    // The result is optional: when the helper finds no fitting pair of matrices, the view camera
    // keeps the ones it has.
    if (const auto matrices = shadowViewMatrices(view, shadowCamera.getViewMatrix(), shadowCamera.getProjectionMatrix(),
                                                 cascadeProjections, m_cascadeIndex)) {
      m_engine->setCameraMatrices(matrices->view, matrices->projection);
    }
  }
  ImGui::SameLine();
  if (ImGui::Button("Reset") && m_engine != nullptr) {
    m_engine->resetCamera();
  }
}

// The Viewport section's grace-period slider. It writes only when the developer moves it: the
// period is shown rounded to whole seconds, and writing that back would change it.
void DeveloperUi::drawGracePeriod() {
  if (m_engine == nullptr) {
    return;
  }
  // The engine holds the period in milliseconds, while the slider shows seconds.
  int seconds = gracePeriodSeconds(m_engine->getGracePeriod());
  // A moved slider is clamped, as a typed value may exceed the range, and then converted: 12
  // stores 12000, and a typed 90 stores 60000.
  if (ImGui::SliderInt("Render-Result Grace-Period (sec)", &seconds, 0, 60, "%d")) {
    (void)m_engine->setGracePeriod(std::clamp(seconds, 0, 60) * 1000);
  }
}

}  // namespace pryden
