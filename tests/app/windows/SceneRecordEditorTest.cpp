/*
 * Follows an edit made in the developer window from the control to the scene record and back.
 * SceneRecordEditor::change copies the shown record, writes the value and sends the copy through
 * SceneRecordUpdates into the repository and the main queue. The tests pop the resulting update
 * and play the render side: apply takes over its records, and beginFrame must then hand them to
 * the editor again. Until that happens the editor shows its own edited copy. A table pairs the
 * controls with JSON paths, so that each is also checked against the field it should edit.
 */
#include "app/windows/SceneRecordEditor.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SceneRecordUpdates.h"
#include "app/windows/SceneSettingsSection.h"
#include "engine/PrydenApi.h"
#include "rest/ApplicationRepositoryGate.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/CameraSettingsJson.h"
#include "scenemodel/RenderSettingsJson.h"
#include "scenemodel/SceneSettings.h"
#include "scenemodel/SceneUpdateDescription.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::data::Identifier;
using shared::CameraSettings;
using shared::RenderSettings;

const quillo::data::Uuid sceneId = quillo::data::uuidFromString("6f1c0f52-5d1e-4c1e-9a39-0a7c2f0d3b11");

// Every scene control with the JSON place of the field it edits, as the scene's JSON form names it.
struct ControlTarget {
  // Borrowed from the control tables, which have to outlive the target.
  const RenderSettingsControl* control;
  std::vector<std::string> path;
};

// Controls and paths are matched by position alone. Whoever reorders, adds or removes a control in
// one of the tables must change the list here in the same way, or the path check will look at
// another field.
std::vector<ControlTarget> renderSettingsTargets() {
  std::vector<ControlTarget> targets;
  const auto add = [&targets](std::span<const RenderSettingsControl> controls,
                              const std::vector<std::vector<std::string>>& paths) {
    // A fatal assertion returns from the lambda only: a group whose sizes differ is reported and
    // left out, and the groups after it are still added.
    ASSERT_EQ(controls.size(), paths.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
      targets.push_back({&controls[i], paths[i]});
    }
  };
  add(overscanControls(), {{"OverscanPercent", "X"}, {"OverscanPercent", "Y"}});
  // A single control is returned by reference, so it is wrapped as a span of length 1 to go
  // through the same path as the tables.
  add({&motionBlurToggle(), 1}, {{"MotionBlurEnabled"}});
  add(volumetricsControls(), {{"VolumetricsEnabled"},
                              {"Volumetrics", "Resolution", "X"},
                              {"Volumetrics", "Resolution", "Y"},
                              {"Volumetrics", "Resolution", "Z"},
                              {"Volumetrics", "ResolutionScale"},
                              {"Volumetrics", "TemporalBlendFactor"},
                              {"Volumetrics", "TemporalJitterRadius"},
                              {"Volumetrics", "DensityScale"}});
  add(antiAliasingControls(),
      {{"AntiAliasingMode"}, {"SuperSamplingEnabled"}, {"SuperSampling", "Passes"}});
  add(displacementControls(), {{"DisplacementEnabled"},
                               {"Displacement", "LimitSteps"},
                               {"Displacement", "MaxSteps"}});
  add(bloomControls(), {{"BloomEnabled"},
                        {"Bloom", "FireflyReduction"},
                        {"Bloom", "Intensity"},
                        {"Bloom", "OuterWeight"},
                        {"Bloom", "InnerWeight"}});
  add(tonemappingControls(), {{"TonemappingEnabled"},
                              {"Tonemapping", "Mode"},
                              {"Tonemapping", "WhitePoint"},
                              {"Tonemapping", "BlackPoint"},
                              {"Tonemapping", "Exposure"},
                              {"Tonemapping", "UseHsv"}});
  // Two controls of this section edit fields outside the ColorCorrection group, so
  // OutputColorProfile and OutputGamma have paths of one key.
  add(colorCorrectionControls(), {{"ColorCorrection", "Enable"},
                                  {"ColorCorrection", "BlendFactor"},
                                  {"ColorCorrection", "Saturation"},
                                  {"ColorCorrection", "Brightness"},
                                  {"ColorCorrection", "Contrast"},
                                  {"OutputColorProfile"},
                                  {"OutputGamma"},
                                  {"ColorCorrection", "ViewRed"},
                                  {"ColorCorrection", "ViewGreen"},
                                  {"ColorCorrection", "ViewBlue"},
                                  {"ColorCorrection", "ViewInvert"}});
  add({&depthOfFieldToggle(), 1}, {{"DofEnabled"}});
  add({&depthOfFieldSamples(), 1}, {{"DepthOfField", "Samples"}});
  add({&ambientOcclusionToggle(), 1}, {{"AmbientOcclusionEnabled"}});
  add(ambientOcclusionCommonControls(),
      {{"AmbientOcclusion", "Mode"}, {"AmbientOcclusion", "Radius"}, {"AmbientOcclusion", "Power"}});
  add(groundTruthControls(), {{"AmbientOcclusion", "RadiusLimit"},
                              {"AmbientOcclusion", "HorizonSearchSteps"},
                              {"AmbientOcclusion", "EnableDepthPeels"},
                              {"AmbientOcclusion", "EnableBackfacePeels"},
                              {"AmbientOcclusion", "DepthLayers"},
                              {"AmbientOcclusion", "TemporalFilterForLive"}});
  add({&filterPassesControl(), 1}, {{"AmbientOcclusion", "FilterPasses"}});
  add(environmentControls(), {{"Environment", "ReplaceBackground"}, {"Environment", "BlurFactor"}});
  add(reflectionControls(), {{"Reflection", "Iterations"},
                             {"Reflection", "BinarySteps"},
                             {"Reflection", "Stride"},
                             {"Reflection", "JitterFactor"},
                             {"Reflection", "ScreenEdgeFadeStart"},
                             {"Reflection", "ScreenEdgeFadeEnd"},
                             {"Reflection", "TravelFadeStart"},
                             {"Reflection", "TravelFadeEnd"}});
  return targets;
}

// The value at the path of keys: its first key is looked for anywhere in the document (records
// sit in envelopes and groups), the others strictly below it; the first such place counts. Null
// when absent.
web::json::value at(const web::json::value& document, const std::vector<std::string>& path) {
  // Ends the recursion at plain values and also at arrays, so records inside an array are not
  // searched.
  if (!document.is_object()) {
    return web::json::value::null();
  }
  const auto first = utility::conversions::to_string_t(path.front());
  if (document.has_field(first)) {
    web::json::value found = document.at(first);
    for (std::size_t i = 1; i < path.size() && !found.is_null(); ++i) {
      const auto key = utility::conversions::to_string_t(path[i]);
      // A missing key, or a value that is no object, turns found into null. That ends the loop and
      // lets the search go on in the members below.
      const web::json::value next = found.is_object() && found.has_field(key) ? found.at(key) : web::json::value::null();
      found = next;
    }
    // A null counts as absent, so a group that has the first key but not the rest does not stop
    // the search.
    if (!found.is_null()) {
      return found;
    }
  }
  for (const auto& [key, member] : document.as_object()) {
    // Goes depth first. For Bloom, Intensity the document itself has no Bloom when the record sits
    // in an envelope, so each member is tried in turn with the full path.
    if (auto found = at(member, path); !found.is_null()) {
      return found;
    }
  }
  return web::json::value::null();
}

// A value the control takes that differs from the current one.
template <typename Record>
ControlValue otherValue(const RecordControl<Record>& control, const Record& record) {
  // The result must lie within the control's range, because the caller expects to read back
  // exactly this value; a clamped one would not compare equal.
  const ControlValue current = controlValue(control, record);
  switch (control.kind) {
    case RecordControlKind::Checkbox:
      return !std::get<bool>(current);
    case RecordControlKind::Combo:
      // Steps to the next item and wraps at the end: with three items, 2 becomes (2 + 1) % 3 = 0.
      // A combo needs at least two items to get a different value, and with none the division
      // would fail.
      return static_cast<std::int32_t>((std::get<std::int32_t>(current) + 1) %
                                        static_cast<std::int32_t>(control.items.size()));
    case RecordControlKind::IntegerSlider: {
      const auto lowest = static_cast<std::int32_t>(control.lowest);
      // Takes the second lowest value, or the lowest if the second is already set. With a range
      // from 0 and a current value of 10 this gives 1.
      return std::get<std::int32_t>(current) == lowest + 1 ? lowest : lowest + 1;
    }
    case RecordControlKind::FloatSlider:
      // Uses the ends of the range, which can be stored without being altered by clamping.
      return std::get<float>(current) == control.highest ? control.lowest : control.highest;
    case RecordControlKind::IntegerInput:
    case RecordControlKind::UnsignedInput:
      return std::get<std::int32_t>(current) + 3;
    case RecordControlKind::FloatInput:
      return std::get<float>(current) + 0.5f;
  }
  // Reached only for a kind the switch does not handle. The value is then unchanged, so change
  // returns false and the calling test fails.
  return current;
}

// One scene in the application repository, reached by the developer window's path: the editor,
// the repository-backed updates through the gate, and the facade's main queue.
class SceneRecordEditorTest : public ::testing::Test {
protected:
  // The order matters: the records go into the repository first, because the update built for
  // apply is made from the scene as it stands at that moment. The editor comes last, since
  // beginFrame needs the records that apply has set.
  SceneRecordEditorTest() {
    shared::SceneDescription description(sceneId);
    description.setSceneSettings(shared::SceneSettings(sceneId));
    m_scene = m_repository.addScene(description);
    sendRenderSettings();
    EXPECT_TRUE(m_scene->upsertCamera(std::make_shared<CameraSettings>(Identifier(2))));
    // The render side's copy, as a first push hands it over.
    apply(std::make_shared<shared::SceneUpdateDescription>(*m_scene, nullptr));
    m_editor.setUpdates(&m_updates);
    m_editor.beginFrame(sceneId, m_renderSettings, m_camera);
  }

  // The record a client sends, stored in the repository (not yet handed over).
  void sendRenderSettings() {
    // A new record on each call, never a change to the one stored before, as earlier updates may
    // still share that one. Tests rely on the bloom intensity of 0.25 as the starting value.
    auto settings = std::make_shared<RenderSettings>(Identifier(1));
    settings->sceneName = "Edited";
    settings->viewport.width = 320;
    settings->bloomIntensity = 0.25f;
    settings->viewport.overscanPercent = {10, 10};
    // Every group on, so that the JSON form carries every field the controls edit.
    settings->motionBlurEnabled = settings->depthOfFieldEnabled = settings->bloomEnabled = true;
    settings->ambientOcclusionEnabled = settings->superSamplingEnabled = settings->reflectionEnabled = true;
    settings->tonemappingEnabled = settings->displacementEnabled = settings->volumetricsEnabled = true;
    settings->environmentTexture = "sky.hdr";
    EXPECT_TRUE(m_scene->upsertRenderSettings(settings));
  }

  // The render thread takes the update over: its records are what the scene shows from now on.
  void apply(const std::shared_ptr<shared::SceneUpdateDescription>& update) {
    // Ends this method only. The test goes on with the previous records, so callers check the
    // update for null themselves where it matters.
    ASSERT_NE(update, nullptr);
    m_renderSettings = update->getScene().getRenderSettings();
    m_camera = update->getScene().getCamera();
  }
  std::shared_ptr<shared::SceneUpdateDescription> popOnlyUpdate() {
    // Uses non-fatal checks because a method with a return value cannot contain fatal ones. The
    // size is checked before and the queue after, so an edit that queues two updates is caught.
    EXPECT_EQ(m_queue.size(), 1u);
    auto update = m_queue.pop();
    EXPECT_TRUE(m_queue.empty());
    return update;
  }

  // The order of these members is needed: the facade stores pointers to the queues and the
  // repository, the updates use the facade, and the editor uses the updates. Members are destroyed
  // in reverse, so each one goes before the things it points to.
  shared::ApplicationRepository m_repository;
  std::shared_ptr<shared::SceneRepository> m_scene;
  shared::SceneUpdateQueue m_queue;
  shared::SceneUpdateQueue m_previewQueue;
  shared::PrydenApi m_api{&m_queue, &m_previewQueue, nullptr, &m_repository, nullptr};
  SceneRecordUpdates m_updates{shared::ApplicationRepositoryGate::ofFacade(&m_api), &m_api};
  SceneRecordEditor m_editor;
  std::shared_ptr<const RenderSettings> m_renderSettings;
  std::shared_ptr<const CameraSettings> m_camera;
};

// Runs every control of the table through a full round trip: edit, queued update, repository, and
// back into the editor. Any value that differs from the current one will do, so otherValue picks
// it by the kind of control.
TEST_F(SceneRecordEditorTest, EveryControlQueuesOneUpdateWithItsFieldChangedAndTheRestKept) {
  for (const ControlTarget& target : renderSettingsTargets()) {
    const RenderSettingsControl& control = *target.control;
    SCOPED_TRACE(control.label);
    // Each control starts from the client's record, with every group on.
    sendRenderSettings();
    // Brings the render side back to the client's record, so that an edit of the previous round,
    // such as a group switched off, cannot hide fields of this one.
    apply(std::make_shared<shared::SceneUpdateDescription>(*m_scene, nullptr));
    m_editor.beginFrame(sceneId, m_renderSettings, m_camera);
    // Taken by value, because the record behind renderSettings is a different one after the edit.
    const RenderSettings before = *m_editor.renderSettings();
    const ControlValue value = otherValue(control, before);
    ASSERT_TRUE(m_editor.change(control, value));
    const auto update = popOnlyUpdate();
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(update->hasRenderSettingsChanges());
    EXPECT_EQ(update->getOutput(), nullptr) << "an edit asks for no render result";
    const auto& after = update->getScene().getRenderSettings();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(controlValue(control, *after), value);

    // Repeats the edit on a copy of the old record. Comparing the whole JSON form then shows any
    // other field that changed along the way.
    RenderSettings expected = before;
    writeControlValue(control, expected, value);
    // The hash is taken over from the result, so the comparison is about the settings alone.
    expected.hash = after->hash;
    EXPECT_EQ(writeRenderSettings(expected).serialize(), writeRenderSettings(*after).serialize());
    const auto was = at(writeRenderSettings(before), target.path);
    const auto is = at(writeRenderSettings(*after), target.path);
    // One side may be null, for a field that is written only in one of the two states. Null on
    // both sides means the path in the table matches nothing.
    ASSERT_FALSE(was.is_null() && is.is_null()) << "no such field in the JSON form";
    EXPECT_NE(was.serialize(), is.serialize()) << "the control edits another field";

    // Compares pointers: the repository and the queued update share one record, not two equal
    // ones.
    EXPECT_EQ(m_scene->getDescription().getRenderSettings(), after) << "the repository holds the edited copy";
    apply(update);
    m_editor.beginFrame(sceneId, m_renderSettings, m_camera);
    // Also a pointer comparison. Once the update has arrived, the editor has to let go of its own
    // copy and show the render side's record.
    EXPECT_EQ(m_editor.renderSettings(), m_renderSettings.get()) << "the scene's record is shown once it arrived";
    EXPECT_EQ(controlValue(control, *m_editor.renderSettings()), value);
  }
}

TEST_F(SceneRecordEditorTest, TheCameraFieldsOfTheDepthOfFieldSection) {
  const auto controls = depthOfFieldCameraControls();
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_STREQ(controls[0].label, "fstops");
  EXPECT_STREQ(controls[1].label, "focus distance");
  const std::vector<std::string> keys = {"FStops", "FocusDistance"};
  for (std::size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(controls[i].label);
    const CameraSettings before = *m_editor.camera();
    // The value 42.5 is exact both as float and as double, so the JSON number compared below has
    // the same text in either type.
    ASSERT_TRUE(m_editor.change(controls[i], 42.5f));
    const auto update = popOnlyUpdate();
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(update->hasCameraChanges());
    // Camera and render settings are separate records; an edit of one must not mark the other as
    // changed.
    EXPECT_FALSE(update->hasRenderSettingsChanges());
    const auto& after = update->getScene().getCamera();
    ASSERT_NE(after, nullptr);
    CameraSettings expected = before;
    writeControlValue(controls[i], expected, ControlValue(42.5f));
    expected.hash = after->hash;
    EXPECT_EQ(writeCameraSettings(expected).serialize(), writeCameraSettings(*after).serialize());
    EXPECT_EQ(at(writeCameraSettings(*after), {keys[i]}).serialize(), web::json::value::number(42.5).serialize());
    apply(update);
    // The second control starts from the record holding the first edit, so the comparison above
    // also shows that fstops survives a change of the focus distance.
    m_editor.beginFrame(sceneId, m_renderSettings, m_camera);
  }
}

TEST_F(SceneRecordEditorTest, AnUnchangedValueQueuesNothing) {
  for (const ControlTarget& target : renderSettingsTargets()) {
    SCOPED_TRACE(target.control->label);
    // Writing back the value just read must return false, since a control that is merely drawn
    // would otherwise queue an update without an edit.
    EXPECT_FALSE(m_editor.change(*target.control, controlValue(*target.control, *m_editor.renderSettings())));
  }
  EXPECT_FALSE(m_editor.change(depthOfFieldCameraControls()[0], m_editor.camera()->fStops));
  EXPECT_TRUE(m_queue.empty());
}

TEST_F(SceneRecordEditorTest, ValuesAreKeptWithinTheControlsRanges) {
  struct Case {
    const RenderSettingsControl* control;
    ControlValue value;
    ControlValue stored;
  };
  // Each value lies outside its control's range and must be stored as the nearest end: 250 percent
  // overscan becomes 100, and a blend factor of 1.5 becomes 0.999. The stored value also has to
  // differ from the current one, otherwise change would report no edit.
  const Case cases[] = {
      {&overscanControls()[0], std::int32_t{-5}, std::int32_t{0}},
      {&overscanControls()[1], std::int32_t{250}, std::int32_t{100}},
      {&volumetricsControls()[1], std::int32_t{2}, std::int32_t{4}},
      {&volumetricsControls()[4], std::int32_t{64}, std::int32_t{32}},
      {&volumetricsControls()[5], 1.5f, 0.999f},
      {&volumetricsControls()[7], 0.0f, 0.1f},
      {&groundTruthControls()[4], std::int32_t{40}, std::int32_t{16}},
      {&filterPassesControl(), std::int32_t{0}, std::int32_t{1}},
      {&antiAliasingControls()[2], std::int32_t{-3}, std::int32_t{0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->label);
    ASSERT_TRUE(m_editor.change(*c.control, c.value));
    const auto update = popOnlyUpdate();
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(controlValue(*c.control, *update->getScene().getRenderSettings()), c.stored);
  }
}

// Numbers out of range are clamped, but these values have no nearest valid one and are refused: a
// combo index without an item, a float that is not finite, or a value of another type. Index 3 is
// the first past three items.
TEST_F(SceneRecordEditorTest, AValueTheControlCannotTakeIsRefusedAndLogged) {
  kalvo::test::LogCapture log;
  EXPECT_FALSE(m_editor.change(antiAliasingControls()[0], std::int32_t{3})) << "FXAA Mode has three items";
  EXPECT_FALSE(m_editor.change(ambientOcclusionCommonControls()[0], std::int32_t{-1}));
  EXPECT_FALSE(m_editor.change(bloomControls()[2], std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(m_editor.change(bloomControls()[2], std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(m_editor.change(bloomControls()[0], 1.0f)) << "a checkbox takes a flag";
  EXPECT_TRUE(m_queue.empty());
  EXPECT_TRUE(log.contains("[DeveloperUi] \"FXAA Mode\" refused a value it cannot take"));
}

TEST_F(SceneRecordEditorTest, AnEditShowsAtOnceAndFurtherEditsBuildOnIt) {
  const RenderSettingsControl& intensity = bloomControls()[2];
  const RenderSettingsControl& enable = bloomControls()[0];
  ASSERT_TRUE(m_editor.change(intensity, 0.75f));
  // Read before any frame or update has passed, so this is the editor's own copy and not the
  // render side's record.
  EXPECT_FLOAT_EQ(m_editor.renderSettings()->bloomIntensity, 0.75f);
  // The next frame comes before the render side took the update: the edit is still shown, and the
  // second edit keeps the first.
  m_editor.beginFrame(sceneId, m_renderSettings, m_camera);
  EXPECT_FLOAT_EQ(m_editor.renderSettings()->bloomIntensity, 0.75f);
  ASSERT_TRUE(m_editor.change(enable, false));
  // Two edits make two updates; they are not merged while the first one waits.
  ASSERT_EQ(m_queue.size(), 2u);
  (void)m_queue.pop();
  // The first update was dropped unread, so both values must be in the second one: 0.75 from the
  // earlier edit and the switched-off bloom from the later.
  const auto second = m_queue.pop();
  EXPECT_FLOAT_EQ(second->getScene().getRenderSettings()->bloomIntensity, 0.75f);
  EXPECT_FALSE(second->getScene().getRenderSettings()->bloomEnabled);
  // The editor holds this record as const and has to work on a copy, so the old values stay
  // readable here.
  EXPECT_FLOAT_EQ(m_renderSettings->bloomIntensity, 0.25f) << "the render side's record is never written";
  EXPECT_TRUE(m_renderSettings->bloomEnabled);

  // Applying the second update alone is enough, because it carries the first edit as well.
  apply(second);
  m_editor.beginFrame(sceneId, m_renderSettings, m_camera);
  EXPECT_EQ(m_editor.renderSettings(), m_renderSettings.get());
}

TEST_F(SceneRecordEditorTest, ANewerRecordFromElsewhereReplacesTheShownEdit) {
  ASSERT_TRUE(m_editor.change(bloomControls()[2], 0.75f));
  (void)m_queue.pop();
  // A REST client sends its own render settings before the render side took the edit.
  auto sent = std::make_shared<RenderSettings>(Identifier(1));
  // Three different values tell the sources apart: 0.25 is the starting record, 0.75 the edit and
  // 2.0 the client's record, which has to win.
  sent->bloomIntensity = 2.0f;
  ASSERT_TRUE(m_scene->upsertRenderSettings(sent));
  apply(std::make_shared<shared::SceneUpdateDescription>(*m_scene, nullptr));
  // The render side now hands over a record other than the one the edit was based on. That ends
  // the display of the edit, even though the edit itself never arrived there.
  m_editor.beginFrame(sceneId, m_renderSettings, m_camera);
  EXPECT_FLOAT_EQ(m_editor.renderSettings()->bloomIntensity, 2.0f);
}

TEST_F(SceneRecordEditorTest, WithoutSceneOrRecordNothingIsQueued) {
  kalvo::test::LogCapture log;
  // The render side still shows a scene that the repository no longer holds.
  ASSERT_TRUE(m_repository.removeScene(sceneId));
  // Bloom is on in the shown record, so false is a real change, and the refusal comes from the
  // missing scene and not from an unchanged value.
  EXPECT_FALSE(m_editor.change(bloomControls()[0], false));
  EXPECT_TRUE(m_queue.empty());
  EXPECT_TRUE(m_editor.renderSettings()->bloomEnabled) << "a failed edit is not shown";
  EXPECT_TRUE(log.contains("[DeveloperUi] no render settings to edit in scene 6f1c0f52-5d1e-4c1e-9a39-0a7c2f0d3b11"));

  // Without a scene there are no records to show; the getters return null and change must cope
  // with that.
  m_editor.beginFrame(quillo::data::nilUuid(), nullptr, nullptr);
  EXPECT_EQ(m_editor.renderSettings(), nullptr);
  EXPECT_EQ(m_editor.camera(), nullptr);
  EXPECT_FALSE(m_editor.change(bloomControls()[0], false));

  // An editor that never got setUpdates can still show records, but an edit has nowhere to go and
  // must leave the shown record as it was.
  SceneRecordEditor detached;
  detached.beginFrame(sceneId, m_renderSettings, m_camera);
  EXPECT_FALSE(detached.change(bloomControls()[0], false)) << "no updates were handed to the window";
  EXPECT_TRUE(detached.renderSettings()->bloomEnabled);
}

TEST_F(SceneRecordEditorTest, AnotherSceneDropsTheEditsOfTheLastOne) {
  ASSERT_TRUE(m_editor.change(bloomControls()[2], 0.75f));
  // Has the same identifier as the edited record, so only the scene id tells them apart. An editor
  // that went by the record's identifier would carry the edit of 0.75 into the other scene.
  const auto other = std::make_shared<RenderSettings>(Identifier(1));
  m_editor.beginFrame(quillo::data::uuidFromString("00000000-0000-0000-0000-000000000007"), other, nullptr);
  EXPECT_EQ(m_editor.renderSettings(), other.get());
}

TEST(SceneSettingsSectionTest, BackgroundObjectLinesOnlyWithABackgroundObject) {
  shared::SceneSettings settings(sceneId);
  // A missing background object gives no value at all, not an empty list, so a caller can leave
  // out the whole block.
  EXPECT_FALSE(backgroundObjectLines(settings).has_value());
  settings.hasBackgroundObject = true;
  settings.backgroundMaterial.TileEnabled = false;
  // The value 0.125 lies exactly between two printable values and comes out as 0.12. Fields not
  // set here print their defaults, such as 1.00 for the second tiling value and 0.00 for the first
  // repetition.
  settings.backgroundMaterial.OffsetU = 0.125f;
  settings.backgroundMaterial.OffsetV = -1.0f;
  settings.backgroundMaterial.TilingU = 2.0f;
  settings.backgroundMaterial.RepeatV = 3.5f;
  const auto lines = backgroundObjectLines(settings);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, (std::vector<std::string>{"Tile Enabled: 0", "Seamless: 1", "Offset: [0.12, -1.00]",
                                              "Tiles: [2.00, 1.00]", "Repetitions: [0.00, 3.50]"}));
}

}  // namespace
}  // namespace pryden
