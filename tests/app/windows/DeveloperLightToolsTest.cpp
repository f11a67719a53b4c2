/*
 * Checks the helpers behind a developer window's light, shadow view, list and ambient occlusion
 * controls without opening a window. The light helpers change a LightComponent in place through a
 * raw pointer, so the tests build real lights and read the result back through the getters. The
 * other helpers turn plain numbers and strings into a set of visible controls, a pair of matrices
 * or a text. Shadow views take two steps: shadowViewControls decides what a map and light type
 * offer, and shadowViewMatrices uses that result to pick a projection.
 */
#include "app/windows/DeveloperLightTools.h"

#include <gtest/gtest.h>

#include "app/windows/SceneSettingsSection.h"
#include "renderer/scene/LightComponent.h"
#include "scenemodel/Light.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

// Keeps the names in call order, so a test can compare the whole sequence and notice a missing or
// an extra toggle.
struct RecordingDefines : IDebugDefineToggle {
  void toggleDebugDefines(const std::string& name) override { toggled.push_back(name); }
  std::vector<std::string> toggled;
};

// Builds new lights with identifiers 1 to 3 on each call, so flags set in one test cannot reach
// another. A caller that takes a single element copies its shared_ptr, which keeps that light
// alive after the temporary vector is gone.
std::vector<std::shared_ptr<LightComponent>> threeLights() {
  std::vector<std::shared_ptr<LightComponent>> lights;
  for (int i = 0; i < 3; ++i) {
    shared::Light record(static_cast<quillo::data::Identifier>(i + 1));
    lights.push_back(std::make_shared<LightComponent>(record));
  }
  return lights;
}

TEST(DeveloperLightToolsTest, SelectionFollowsTheMapOrderAndFindsNothingOutOfRange) {
  kalvo::test::LogCapture log;
  const auto lights = threeLights();
  EXPECT_EQ(selectedEntry(2, 3, lights), lights[2]);
  EXPECT_EQ(selectedEntry(0, 0, lights), nullptr) << "an empty name list selects nothing";
  EXPECT_EQ(selectedEntry(-1, 3, lights), nullptr);
  // Index 3 is valid for the four names but not for the three lights, so a check against the name
  // count alone would read past the vector.
  EXPECT_EQ(selectedEntry(3, 4, lights), nullptr) << "a stale index past the map";
  EXPECT_EQ(selectedEntry(0, 3, std::vector<std::shared_ptr<LightComponent>>{}), nullptr) << "no scene";
}

TEST(DeveloperLightToolsTest, ShadowFilterPrintsEachNewFilterAndTwoClicksRestoreIt) {
  kalvo::test::LogCapture log;
  auto light = threeLights()[0];
  // The two texts expected below hold only for a light that starts out linear, hence the fatal
  // check.
  ASSERT_TRUE(light->isShadowFilterLinear());
  EXPECT_EQ(toggleShadowFilter(light.get()), "Shadow Filter is now: nearest");
  EXPECT_EQ(toggleShadowFilter(light.get()), "Shadow Filter is now: linear");
  EXPECT_TRUE(light->isShadowFilterLinear());
  EXPECT_EQ(toggleShadowFilter(nullptr), std::nullopt);
}

TEST(DeveloperLightToolsTest, LightButtonsFlipTheirFlagAndDoNothingWithoutALight) {
  kalvo::test::LogCapture log;
  auto light = threeLights()[0];
  struct Case {
    const char* name;
    // The captureless lambdas in the table convert to plain function pointers, so the rows need no
    // std::function.
    void (*toggle)(LightComponent*);
    bool (*read)(const LightComponent&);
  };
  const Case cases[] = {
      {"cascade ranges", toggleCascadeRangesDebug, [](const LightComponent& l) { return l.isDebuggingCascadeRanges(); }},
      {"cascade updates", toggleCascadeUpdates, [](const LightComponent& l) { return l.hasCascadeUpdates(); }},
      {"snap texels", toggleSnapShadowTexels, [](const LightComponent& l) { return l.isSnappingShadowTexelsToWorld(); }},
      {"shrink cascades", toggleShrinkCascades, [](const LightComponent& l) { return l.isShrinkingCascadesToWorld(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is compared with its earlier value and not with a fixed one, so the rows hold
    // whatever default a flag has.
    const bool before = c.read(*light);
    c.toggle(light.get());
    EXPECT_NE(c.read(*light), before);
    c.toggle(nullptr);
  }
  applyShadowTexelDebug(light.get(), 2);
  EXPECT_EQ(light->getDebugShadowTexels(), 2);
}

TEST(DeveloperLightToolsTest, ShadowInfluenceMarksOnlyTheSelectedLightAndTogglesItsDefine) {
  kalvo::test::LogCapture log;
  const auto lights = threeLights();
  RecordingDefines defines;
  // Light 0 is marked beforehand to show that selecting light 1 also clears the marks of the
  // others.
  lights[0]->setDebugShadowInfluence(true);
  debugShadowInfluence(lights, lights[1].get(), defines);
  EXPECT_FALSE(lights[0]->isDebuggingShadowInfluence());
  EXPECT_TRUE(lights[1]->isDebuggingShadowInfluence());
  EXPECT_FALSE(lights[2]->isDebuggingShadowInfluence());
  debugShadowInfluence({}, nullptr, defines);  // no scene: only the define
  // Two entries for two calls: the define is toggled once per call, even when there are no lights
  // to mark.
  EXPECT_EQ(defines.toggled, (std::vector<std::string>{shadowIntensityDefine, shadowIntensityDefine}));
}

TEST(DeveloperLightToolsTest, ShadowViewControlsByMapAndLightType) {
  const ShadowViewControls four = shadowViewControls(4, true, 2);
  EXPECT_EQ(four.cascadeItems, (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_TRUE(four.hasCascadeView);
  const ShadowViewControls directionalSingle = shadowViewControls(1, false, 2);
  EXPECT_TRUE(directionalSingle.cascadeItems.empty());
  EXPECT_FALSE(directionalSingle.hasCascadeView);
  EXPECT_FALSE(directionalSingle.hasSpotView);
  EXPECT_TRUE(shadowViewControls(1, false, 1).hasSpotView);
  // Twelve cascades yield eight items, the upper limit of the list.
  EXPECT_EQ(shadowViewControls(12, true, 2).cascadeItems.size(), 8u);
}

// "Switch to view": the shadow camera's view with the chosen cascade's projection, or the spot
// light's own projection; nothing for a cascade the map lacks or a light without a view.
TEST(DeveloperLightToolsTest, SwitchToViewMatricesPerMap) {
  const glm::mat4 view = glm::mat4(2.0f);
  const glm::mat4 projection = glm::mat4(3.0f);
  const std::vector<glm::mat4> cascades = {glm::mat4(4.0f), glm::mat4(5.0f)};
  // Each matrix has a different diagonal, so a mix-up shows: the view is 2, the light's own
  // projection 3, and cascade 1 must give 5.
  const auto cascaded = shadowViewMatrices(shadowViewControls(2, true, 2), view, projection, cascades, 1);
  ASSERT_TRUE(cascaded.has_value());
  EXPECT_EQ(cascaded->view, view);
  EXPECT_EQ(cascaded->projection, cascades[1]);
  // Index 2 equals the number of cascades, the first one out of range; -1 below covers the other
  // end.
  EXPECT_FALSE(shadowViewMatrices(shadowViewControls(2, true, 2), view, projection, cascades, 2).has_value());
  EXPECT_FALSE(shadowViewMatrices(shadowViewControls(2, true, 2), view, projection, cascades, -1).has_value());
  const auto spot = shadowViewMatrices(shadowViewControls(1, false, 1), view, projection, {}, 0);
  ASSERT_TRUE(spot.has_value());
  EXPECT_EQ(spot->view, view);
  EXPECT_EQ(spot->projection, projection);
  EXPECT_FALSE(shadowViewMatrices(shadowViewControls(1, false, 2), view, projection, {}, 0).has_value());
  EXPECT_FALSE(shadowViewMatrices(shadowViewControls(1, false, 0), view, projection, {}, 0).has_value());
}

TEST(DeveloperLightToolsTest, ListWindowTexts) {
  EXPECT_EQ(listWindowHeader("Lights", std::nullopt, 0), "Scene: <unknown>#Lights: 0");
  // The percent sign must come out unchanged, which shows that the scene name is treated as text
  // and not as a format.
  EXPECT_EQ(listWindowHeader("Meshes", std::string("100% set"), 7), "Scene: 100% set#Meshes: 7");
  EXPECT_EQ(instancePositionLine(0, 1.0f, -2.5f, 0.0f), "[0] Position: (1.000000, -2.500000, 0.000000)");
  EXPECT_EQ(sceneSummaryText(1000, 3000, 1000), "Vertices: 1000\nIndices: 3000\nTriangles: 1000\n");
}

TEST(DeveloperLightToolsTest, AmbientOcclusionControlsFollowTheMode) {
  struct Case {
    std::int32_t mode;
    bool temporal;
    bool selection, ssao, gtao, filterPasses;
  };
  // Mode 2 appears twice because the temporal flag removes the filter pass slider there and leaves
  // the other controls alone. Mode 7 is unknown and gets no controls, not even the mode selection.
  const Case cases[] = {{0, false, true, false, false, false}, {1, false, true, true, false, false},
                        {2, false, true, false, true, true},   {2, true, true, false, true, false},
                        {3, false, true, false, false, false}, {7, false, false, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const AmbientOcclusionControls controls = ambientOcclusionControls(c.mode, c.temporal);
    EXPECT_EQ(controls.hasModeSelection, c.selection);
    EXPECT_EQ(controls.hasSsaoControls, c.ssao);
    EXPECT_EQ(controls.hasGtaoControls, c.gtao);
    EXPECT_EQ(controls.hasFilterPassSlider, c.filterPasses);
  }
  EXPECT_EQ(ssaoBufferSelection(-1), -1);
  EXPECT_EQ(ssaoBufferSelection(4), 4);
}

}  // namespace
}  // namespace pryden
