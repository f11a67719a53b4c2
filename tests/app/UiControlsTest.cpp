/*
 * Drives the string lists, toggle button and enum-bound checkbox through ImGui frames and checks
 * what they return, draw and write back. A test wraps its controls with inWindow and passes the
 * resulting draw function to the frame helper, which runs it again for each lookup or click. State
 * that must survive those repeated draws therefore lives in the test's locals, captured by
 * reference. The item getter and the plain binding tests call their code directly, without a
 * frame.
 */
#include "app/ui/UiControls.h"

#include <imgui_internal.h>
#include <gtest/gtest.h>

#include "detail/ImGuiFrame.h"
#include "settings/EquirectRenderMode.h"

namespace pryden {
namespace {

constexpr const char* windowName = "Controls";

class UiControlsTest : public ::testing::Test {
protected:
  kalvo::test::ImGuiFrame imgui;

  // Draws the controls inside one window at a fixed place.
  std::function<void()> inWindow(std::function<void()> controls) {
    // The returned function owns the controls, so it can be drawn repeatedly after inWindow has
    // returned; locals the controls captured by reference must still outlive it.
    return [controls = std::move(controls)] {
      ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
      ImGui::SetNextWindowSize(ImVec2(400.0f, 300.0f));
      ImGui::Begin(windowName);
      controls();
      ImGui::End();
    };
  }
};

TEST_F(UiControlsTest, ItemGetterGivesTheListsOwnTextsInsideItsRangeOnly) {
  std::vector<std::string> items = {"Low", "Medium", "High"};
  const char* text = "unchanged";
  // One below the range, the size itself (3, the first index past the end) and one far beyond;
  // each must leave the output pointer untouched.
  for (const int index : {-1, 3, 100}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(stringVectorItemGetter(&items, index, &text));
    EXPECT_STREQ(text, "unchanged");
  }
  ASSERT_TRUE(stringVectorItemGetter(&items, 2, &text));
  // EXPECT_EQ on char pointers compares addresses, not text, so an equal copy would fail here.
  EXPECT_EQ(text, items[2].c_str()) << "no copy: the list's own characters";
}

TEST_F(UiControlsTest, EmptyListsDrawNothing) {
  const std::vector<std::string> empty;
  int index = 0;
  bool isChanged = true;
  imgui.frame(inWindow([&] {
    const int before = ImGui::GetCurrentWindow()->DC.CursorPos.y;
    // The list box is reached only if the combo returns false; the final false result thus shows
    // that both calls ran.
    isChanged = stringCombo("combo", &index, empty) || stringListBox("list", &index, empty);
    EXPECT_EQ(ImGui::GetCurrentWindow()->DC.CursorPos.y, before) << "no item was laid out";
  }));
  EXPECT_FALSE(isChanged);
}

TEST_F(UiControlsTest, ListBoxReportsAChangedSelection) {
  const std::vector<std::string> items = {"One", "Two", "Three"};
  int index = 0;
  bool isChanged = false;
  // The list box call stands left of the || so that it is drawn in every frame, while a change
  // seen in one frame survives later frames that report none.
  const auto draw = inWindow([&] { isChanged = stringListBox("###list", &index, items) || isChanged; });
  imgui.frame(draw);
  // The rows live in the list box's own child window.
  std::string boxName;
  for (ImGuiWindow* window : GImGui->Windows) {
    // rfind with position 0 matches only at the start, so this picks names beginning with
    // "Controls/" and not the parent window itself.
    if (std::string(window->Name).rfind(std::string(windowName) + "/", 0) == 0) {
      boxName = window->Name;
    }
  }
  ASSERT_FALSE(boxName.empty());
  // Each row is pushed under its index before its text.
  ImGuiWindow* box = ImGui::FindWindowByName(boxName.c_str());
  ASSERT_NE(box, nullptr);
  // Rebuilds the row's id in two steps: index 2 hashed under the box's id gives the seed, then the
  // text is hashed with it. A different push order in the list box would change the id.
  const ImGuiID rowId = ImHashStr("Three", 0, box->GetID(2));
  const auto third = imgui.findItemById(boxName.c_str(), rowId, draw);
  ASSERT_TRUE(third.has_value()) << "one row per text";
  EXPECT_FALSE(isChanged);
  imgui.click(*third, draw);
  EXPECT_TRUE(isChanged);
  EXPECT_EQ(index, 2);
}

TEST_F(UiControlsTest, ToggleButtonShowsTheValueAndASetterCallWithItsNegation) {
  bool value = true;
  std::vector<bool> setterCalls;
  const auto draw = inWindow([&] {
    // The setter only records, so the value and with it the label stay the same through all frames
    // of a click; ImGui derives the button's id from that label.
    toggleButton("Freeze", [&] { return value; }, [&](bool next) { setterCalls.push_back(next); });
  });
  const auto ticked = imgui.findItem(windowName, "[x] Freeze", draw);
  ASSERT_TRUE(ticked.has_value()) << "the button reads \"[x] Freeze\" while the value is true";
  EXPECT_FALSE(imgui.findItem(windowName, "[ ] Freeze", draw).has_value());
  EXPECT_TRUE(setterCalls.empty()) << "hovering is not clicking";

  imgui.click(*ticked, draw);
  ASSERT_EQ(setterCalls.size(), 1u);
  EXPECT_FALSE(setterCalls[0]);

  value = false;
  setterCalls.clear();
  const auto unticked = imgui.findItem(windowName, "[ ] Freeze", draw);
  ASSERT_TRUE(unticked.has_value());
  imgui.click(*unticked, draw);
  ASSERT_EQ(setterCalls.size(), 1u);
  EXPECT_TRUE(setterCalls[0]);
}

TEST_F(UiControlsTest, EnumBindingReadsAndWritesItsTarget) {
  EquirectRenderMode mode = EquirectRenderMode::ViaCubeMap;
  EnumToBoolBinding<EquirectRenderMode> binding(&mode, EquirectRenderMode::ViaCubeMap, EquirectRenderMode::ViaSlices, true);
  binding.readFromTarget();
  EXPECT_TRUE(binding.value()) << "target 0 is the value for true";
  binding.value() = false;
  binding.writeToTarget();
  EXPECT_EQ(mode, EquirectRenderMode::ViaSlices);
  binding.readFromTarget();
  EXPECT_FALSE(binding.value());
}

TEST_F(UiControlsTest, ReadOnlyAndTargetlessBindingsNeverWrite) {
  EquirectRenderMode mode = EquirectRenderMode::ViaCubeMap;
  EnumToBoolBinding<EquirectRenderMode> readOnly(&mode, EquirectRenderMode::ViaCubeMap, EquirectRenderMode::ViaSlices, false);
  readOnly.readFromTarget();
  // Differs from the target on purpose: if the write went through, the mode would become
  // ViaSlices.
  readOnly.value() = false;
  readOnly.writeToTarget();
  EXPECT_EQ(mode, EquirectRenderMode::ViaCubeMap);

  EnumToBoolBinding<EquirectRenderMode> targetless(nullptr, EquirectRenderMode::ViaCubeMap, EquirectRenderMode::ViaSlices, true);
  targetless.value() = true;
  targetless.readFromTarget();
  targetless.writeToTarget();
  EXPECT_TRUE(targetless.value());
}

TEST_F(UiControlsTest, BindingCheckboxUntickingWritesTheFalseValue) {
  EquirectRenderMode mode = EquirectRenderMode::ViaCubeMap;
  EnumToBoolBinding<EquirectRenderMode> binding(&mode, EquirectRenderMode::ViaCubeMap, EquirectRenderMode::ViaSlices, true);
  int clicks = 0;
  const auto draw = inWindow([&] { clicks += bindingCheckbox("Equirect via cube map", binding) ? 1 : 0; });
  const auto box = imgui.findItem(windowName, "Equirect via cube map", draw);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(mode, EquirectRenderMode::ViaCubeMap) << "drawing without a click writes the value read";
  imgui.click(*box, draw);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(mode, EquirectRenderMode::ViaSlices);
}

TEST_F(UiControlsTest, BindingCheckboxFollowsATargetChangedElsewhere) {
  EquirectRenderMode mode = EquirectRenderMode::ViaCubeMap;
  EnumToBoolBinding<EquirectRenderMode> binding(&mode, EquirectRenderMode::ViaCubeMap, EquirectRenderMode::ViaSlices, true);
  const auto draw = inWindow([&] { bindingCheckbox("Equirect via cube map", binding); });
  imgui.frame(draw);
  // The next draw must read the target before writing; writing the stale true first would put
  // ViaCubeMap back.
  mode = EquirectRenderMode::ViaSlices;
  imgui.frame(draw);
  EXPECT_FALSE(binding.value());
  EXPECT_EQ(mode, EquirectRenderMode::ViaSlices);
}

}  // namespace
}  // namespace pryden
