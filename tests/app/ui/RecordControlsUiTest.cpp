/*
 * Checks that the record controls hand over an edit when the user changes something and stay
 * silent otherwise. The fixture draws several groups of controls through one SceneRecordEditor in
 * a headless ImGui window, and a recording receiver takes the place of the real update path. Tests
 * then drive frames or clicks and compare what the receiver collected.
 */
#include "app/ui/RecordControlsUi.h"

#include <imgui.h>
#include <gtest/gtest.h>

#include "app/windows/SceneSettingsSection.h"
#include "detail/ImGuiFrame.h"

namespace pryden {
namespace {

constexpr const char* windowName = "Records";

// Keeps every edit it is handed, applied to a copy of the record the window shows.
class RecordingUpdates final : public ISceneRecordUpdates {
public:
  // An edit is a function on a record, so it is run on a fresh copy of `base` and the outcome
  // stored. `base` itself stays unchanged, which means successive edits do not add up here; it
  // must be set before the first edit arrives.
  bool updateRenderSettings(const quillo::data::Uuid&, const RenderSettingsEdit& edit) override {
    shared::RenderSettings copy = *base;
    edit(copy);
    renderSettings.push_back(copy);
    return true;
  }
  bool updateCamera(const quillo::data::Uuid&, const CameraSettingsEdit&) override {
    ++cameraEdits;
    return true;
  }
  std::shared_ptr<const shared::RenderSettings> base;
  std::vector<shared::RenderSettings> renderSettings;
  int cameraEdits = 0;
};

class RecordControlsUiTest : public ::testing::Test {
protected:
  // The values lie outside what the controls can show, so a control that clamped its value while
  // merely drawing would produce an edit and be noticed.
  void SetUp() override {
    auto settings = std::make_shared<shared::RenderSettings>(quillo::data::Identifier(1));
    settings->densityScale = 0.001f;         // below the slider's range
    settings->ambientOcclusionMode = 7;      // a version the combo has no item for
    settings->viewport.overscanPercent = {150, -4};
    m_settings = settings;
    m_updates.base = settings;
    m_editor.setUpdates(&m_updates);
  }
  std::function<void()> drawing() {
    // Captures `this`, not the records, so a test can replace m_settings or m_camera and the next
    // frame shows the replacement.
    return [this] {
      m_editor.beginFrame(quillo::data::nilUuid(), m_settings, m_camera);
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImVec2(780.0f, 980.0f));
      ImGui::Begin(windowName);
      drawRecordControls(m_editor, overscanControls());
      drawRecordControls(m_editor, volumetricsControls());
      drawRecordControls(m_editor, bloomControls());
      drawRecordControls(m_editor, ambientOcclusionCommonControls());
      drawRecordControls(m_editor, depthOfFieldCameraControls());
      drawRecordControl(m_editor, depthOfFieldSamples());
      ImGui::End();
    };
  }

  kalvo::test::ImGuiFrame m_imgui{800.0f, 1000.0f};
  std::shared_ptr<const shared::RenderSettings> m_settings;
  std::shared_ptr<const shared::CameraSettings> m_camera = std::make_shared<shared::CameraSettings>(2);
  RecordingUpdates m_updates;
  SceneRecordEditor m_editor;
};

TEST_F(RecordControlsUiTest, FramesWithoutInputWriteNothingEvenForValuesOutsideTheRanges) {
  // Several frames, because a control could also write back on a frame after its first.
  for (int i = 0; i < 3; ++i) {
    m_imgui.frame(drawing());
  }
  // Hovering every control (the item search) is no change either.
  EXPECT_TRUE(m_imgui.findItem(windowName, "Media Density Scale", drawing()).has_value());
  EXPECT_TRUE(m_updates.renderSettings.empty());
  EXPECT_EQ(m_updates.cameraEdits, 0);
}

TEST_F(RecordControlsUiTest, AClickHandsExactlyOneEditOver) {
  const auto item = m_imgui.findItem(windowName, "Enable Bloom", drawing());
  ASSERT_TRUE(item.has_value());
  m_imgui.click(*item, drawing());
  ASSERT_EQ(m_updates.renderSettings.size(), 1u);
  EXPECT_TRUE(m_updates.renderSettings[0].bloomEnabled);
  EXPECT_FLOAT_EQ(m_updates.renderSettings[0].densityScale, 0.001f) << "the other fields are kept";
  // The receiver does not feed the edit back into m_settings, so this value comes from the
  // editor's own state.
  EXPECT_TRUE(m_editor.renderSettings()->bloomEnabled) << "shown at once";
  m_imgui.frame(drawing());
  EXPECT_EQ(m_updates.renderSettings.size(), 1u) << "later frames add nothing";
}

TEST_F(RecordControlsUiTest, NoRecordNoControls) {
  // Both records go, as the controls looked for below cover render settings as well as the camera.
  m_settings = nullptr;
  m_camera = nullptr;
  EXPECT_FALSE(m_imgui.findItem(windowName, "Enable Bloom", drawing()).has_value());
  EXPECT_FALSE(m_imgui.findItem(windowName, "fstops", drawing()).has_value());
}

}  // namespace
}  // namespace pryden
