/*
 * Draws small ImGui controls and reports whether the user changed something in this frame. The
 * checkbox works on a value copied out of a binding and back, and the toggle button works through
 * a getter and setter. The combo and the list box share one item getter, which reads the caller's
 * vector in place.
 */
#include "app/ui/UiControls.h"

#include <imgui.h>

namespace pryden {

bool bindingCheckbox(const char* label, BaseUiValueBinding<bool>& binding) {
  binding.readFromTarget();
  // ImGui edits the binding's copy, so the target sees a click only through the write that
  // follows.
  const bool isClicked = ImGui::Checkbox(label, &binding.value());
  binding.writeToTarget();
  return isClicked;
}

bool stringVectorItemGetter(void* data, int index, const char** outText) {
  const auto& items = *static_cast<const std::vector<std::string>*>(data);
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
    return false;
  }
  *outText = items[static_cast<std::size_t>(index)].c_str();
  return true;
}

bool stringCombo(const char* label, int* currentIndex, const std::vector<std::string>& items) {
  // The early return leaves the caller's index untouched.
  if (items.empty()) {
    return false;
  }
  // The library takes the list through a mutable pointer but only reads it.
  auto* data = const_cast<std::vector<std::string>*>(&items);
  return ImGui::Combo(label, currentIndex, stringVectorItemGetter, data, static_cast<int>(items.size()));
}

bool stringListBox(const char* label, int* currentIndex, const std::vector<std::string>& items) {
  if (items.empty()) {
    return false;
  }
  auto* data = const_cast<std::vector<std::string>*>(&items);
  return ImGui::ListBox(label, currentIndex, stringVectorItemGetter, data, static_cast<int>(items.size()));
}

bool toggleButton(const std::string& label, const std::function<bool()>& getter, const std::function<void(bool)>& setter) {
  // Read once, so the mark drawn and the value passed to the setter agree.
  const bool value = getter();
  const std::string text = (value ? "[x] " : "[ ] ") + label;
  if (ImGui::Button(text.c_str())) {
    setter(!value);
    return true;
  }
  return false;
}

}  // namespace pryden
