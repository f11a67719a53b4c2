/*
 * Turns descriptions of controls into ImGui widgets over the render settings or the camera. The
 * public functions only fix the record type; a shared template asks the editor for that record,
 * and a switch on the control's kind gives ImGui a local copy of the field's value. An edited copy
 * goes back through the editor. Nothing is kept here between frames.
 */
#include "app/ui/RecordControlsUi.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <variant>

#include <imgui.h>

namespace pryden {

namespace {

// One control over a field of the active scene's record; the editor hears of it only when the user
// changed the value in this frame.
template <typename Record>
void drawControl(SceneRecordEditor& editor, const RecordControl<Record>& control, const Record& shown) {
  // The kind and the value's type must agree: a bool for the checkbox, an int32 for the combo and
  // integer kinds, a float for the float kinds. On a mismatch std::get throws
  // std::bad_variant_access.
  const ControlValue value = controlValue(control, shown);
  std::optional<ControlValue> changed;
  switch (control.kind) {
    case RecordControlKind::Checkbox: {
      bool flag = std::get<bool>(value);
      if (ImGui::Checkbox(control.label, &flag)) {
        changed = flag;
      }
      break;
    }
    case RecordControlKind::Combo: {
      int item = std::get<std::int32_t>(value);
      if (ImGui::Combo(control.label, &item, control.items.data(), static_cast<int>(control.items.size()))) {
        changed = static_cast<std::int32_t>(item);
      }
      break;
    }
    case RecordControlKind::IntegerSlider: {
      int integer = std::get<std::int32_t>(value);
      // The casts cut any fraction off the bounds: a highest of 7.9 ends the slider at 7.
      if (ImGui::SliderInt(control.label, &integer, static_cast<int>(control.lowest), static_cast<int>(control.highest),
                           "%d")) {
        changed = static_cast<std::int32_t>(integer);
      }
      break;
    }
    case RecordControlKind::FloatSlider: {
      float number = std::get<float>(value);
      if (ImGui::SliderFloat(control.label, &number, control.lowest, control.highest, "%.3f")) {
        changed = number;
      }
      break;
    }
    case RecordControlKind::IntegerInput: {
      int integer = std::get<std::int32_t>(value);
      if (ImGui::InputInt(control.label, &integer, static_cast<int>(control.step), static_cast<int>(control.fastStep))) {
        changed = static_cast<std::int32_t>(integer);
      }
      break;
    }
    case RecordControlKind::UnsignedInput: {
      // A negative field shows as 0, as a bare cast would turn -1 into 4294967295. Showing it
      // changes nothing; the field keeps its value until the user edits it.
      auto integer = static_cast<std::uint32_t>(std::max(std::get<std::int32_t>(value), 0));
      const auto step = static_cast<std::uint32_t>(control.step);
      const auto fastStep = static_cast<std::uint32_t>(control.fastStep);
      // A null step makes ImGui leave out the plus and minus buttons.
      if (ImGui::InputScalar(control.label, ImGuiDataType_U32, &integer, step != 0 ? &step : nullptr,
                             fastStep != 0 ? &fastStep : nullptr, "%u")) {
        // The fields are signed: a value beyond their range is stored as their largest.
        changed = static_cast<std::int32_t>(
            std::min<std::uint32_t>(integer, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
      }
      break;
    }
    case RecordControlKind::FloatInput: {
      float number = std::get<float>(value);
      if (ImGui::InputFloat(control.label, &number, control.step, control.fastStep, "%.3f")) {
        changed = number;
      }
      break;
    }
  }
  // The result can be dropped because the record is read again before the next control is drawn.
  if (changed) {
    (void)editor.change(control, *changed);
  }
}

template <typename Record>
void drawControls(SceneRecordEditor& editor, std::span<const RecordControl<Record>> controls) {
  for (const auto& control : controls) {
    // Each control reads the record as the previous one left it: a change shows at once.
    const Record* shown = nullptr;
    // This has to be decided at compile time: with a plain if, one of the two assignments would
    // have the wrong pointer type and not compile.
    if constexpr (std::is_same_v<Record, shared::RenderSettings>) {
      shown = editor.renderSettings();
    } else {
      shown = editor.camera();
    }
    if (shown == nullptr) {
      return;
    }
    drawControl(editor, control, *shown);
  }
}


}  // namespace

void drawRecordControl(SceneRecordEditor& editor, const RenderSettingsControl& control) {
  drawControls(editor, std::span<const RenderSettingsControl>(&control, 1));
}

void drawRecordControls(SceneRecordEditor& editor, std::span<const RenderSettingsControl> controls) {
  drawControls(editor, controls);
}

void drawRecordControls(SceneRecordEditor& editor, std::span<const CameraControl> controls) {
  drawControls(editor, controls);
}

}  // namespace pryden
