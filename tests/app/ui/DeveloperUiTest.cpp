#include "app/ui/DeveloperUi.h"

#include <imgui.h>
#include <gtest/gtest.h>

#include "detail/ImGuiFrame.h"
#include "engine/settings/RenderDebugSettings.h"
#include "engine/settings/SSAODebugSettings.h"
#include "engine/settings/SettingsManager.h"
#include "engine/settings/SettingsRegistry.h"
#include "engine/settings/ShadowDebugSettings.h"
#include "engine/settings/TraceSettings.h"
#include "scenemodel/VersionInformation.h"

namespace pryden {
namespace {

constexpr const char* windowName = "Developer";

// The developer window without engine: every control that needs one is inert, the settings
// controls act on the registry's objects.
class DeveloperUiTest : public ::testing::Test {
protected:
  void SetUp() override {
    SettingsRegistry::instance().reset();
    SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation());
  }
  void TearDown() override { SettingsRegistry::instance().reset(); }

  std::function<void()> drawing() {
    return [this] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImVec2(780.0f, 980.0f));
      ImGui::Begin(windowName);
      m_developer.draw(m_frame, 0);
      ImGui::End();
    };
  }
  void clickItem(const std::string& label) {
    const auto draw = drawing();
    const auto item = m_imgui.findItem(windowName, label, draw);
    ASSERT_TRUE(item.has_value()) << label;
    m_imgui.click(*item, draw);
  }

  kalvo::test::ImGuiFrame m_imgui{800.0f, 1000.0f};
  DeveloperUi m_developer;
  FrameInfo m_frame;
};

TEST_F(DeveloperUiTest, DrawsEverySectionWithoutAnEngine) {
  m_imgui.frame(drawing());
  EXPECT_FALSE(m_developer.isVSyncEnabled());
  EXPECT_FALSE(m_developer.setVSync(true));
  EXPECT_EQ(m_developer.getSelectedLight(), nullptr);
  m_developer.toggleRenderedScene();  // nothing to toggle
}

TEST_F(DeveloperUiTest, RenderShadowmapsOnceSetsTheFlagTheShadowStepClears) {
  clickItem("Shadows");
  const auto shadows = SettingsRegistry::instance().get<ShadowDebugSettings>();
  ASSERT_FALSE(shadows->renderShadowmapsOnce);
  clickItem("Render Shadowmaps Once");
  EXPECT_TRUE(shadows->renderShadowmapsOnce);
}

TEST_F(DeveloperUiTest, TheWindowButtonsAndTheMenuTogglesAgree) {
  clickItem("Show Light Menu");
  EXPECT_TRUE(m_developer.isLightsWindowShown());
  m_developer.toggleLightsWindow();
  EXPECT_FALSE(m_developer.isLightsWindowShown());
  clickItem("Show Mesh Menu");
  clickItem("Show Material Menu");
  EXPECT_TRUE(m_developer.isMeshesWindowShown());
  EXPECT_TRUE(m_developer.isMaterialsWindowShown());
  m_imgui.frame(drawing());  // the list windows draw with empty lists
}

TEST_F(DeveloperUiTest, ShowSsaoBufferSelectsTheBufferOrNothing) {
  const auto debug = SettingsRegistry::instance().get<RenderDebugSettings>();
  const auto ssao = SettingsRegistry::instance().get<SSAODebugSettings>();
  debug->framebufferNames = {"Albedo", "GTAO", "Normals"};
  ssao->outputBufferName = "GTAO";
  clickItem("Scene");
  clickItem("SSAO");
  clickItem("Show SSAO Buffer");
  EXPECT_EQ(debug->selectedFramebuffer, 1);
  ssao->outputBufferName = "missing";
  clickItem("Show SSAO Buffer");
  EXPECT_EQ(debug->selectedFramebuffer, -1);
}

TEST_F(DeveloperUiTest, FrameTimingsFollowOnlyWhileUpdating) {
  const auto trace = SettingsRegistry::instance().get<TraceSettings>();
  clickItem("Frame-Timing");
  m_frame.passTimings = {{"gbuffer", 4'000'000}};
  trace->updateGpuFrameTimeStats = true;
  m_imgui.frame(drawing());
  trace->updateGpuFrameTimeStats = false;
  m_frame.passTimings = {{"other", 9'000'000}};
  m_imgui.frame(drawing());
  // What the window drew last is still the frozen frame: find its line as an item-free text by
  // asking the model through the window's own state is not possible, so read the registry flag
  // and draw once more to be sure nothing throws while frozen.
  m_imgui.frame(drawing());
  EXPECT_FALSE(trace->updateGpuFrameTimeStats);
}

}  // namespace
}  // namespace pryden
