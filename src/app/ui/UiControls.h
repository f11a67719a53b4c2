#pragma once

// Small controls the developer windows build on: a checkbox over a value binding, combo and list
// boxes over lists of texts, a toggle button, and the binding of an enumeration to a checkbox.
// Main thread, between the UI library's NewFrame and Render.

#include <functional>
#include <string>
#include <vector>

namespace pryden {

// A value that a control edits, copied from its target before drawing and back after.
template <typename Value>
class BaseUiValueBinding {
public:
  virtual ~BaseUiValueBinding() = default;
  virtual void readFromTarget() = 0;
  virtual void writeToTarget() = 0;

  Value& value() { return m_value; }
  const Value& value() const { return m_value; }

protected:
  Value m_value{};
};

// A binding whose target is of another type than the value the control edits.
template <typename Target, typename Value>
class UiValueBinding : public BaseUiValueBinding<Value> {};

// A checkbox over an enumeration: ticked while the target holds `trueValue`; ticking writes
// `trueValue`, unticking `falseValue`. The target is not owned and may be null (nothing is read
// or written); without `writable` the target is only read.
template <typename Enum>
class EnumToBoolBinding final : public UiValueBinding<Enum, bool> {
public:
  EnumToBoolBinding(Enum* target, Enum trueValue, Enum falseValue, bool writable)
      : m_target(target), m_trueValue(trueValue), m_falseValue(falseValue), m_isWritable(writable) {}

  void readFromTarget() override {
    if (m_target != nullptr) {
      this->m_value = *m_target == m_trueValue;
    }
  }
  void writeToTarget() override {
    if (m_target != nullptr && m_isWritable) {
      *m_target = this->m_value ? m_trueValue : m_falseValue;
    }
  }

private:
  Enum* m_target;
  Enum m_trueValue;
  Enum m_falseValue;
  bool m_isWritable;
};

// Reads the binding, draws the checkbox, writes the binding back (every frame, click or not).
// True when the checkbox was clicked.
bool bindingCheckbox(const char* label, BaseUiValueBinding<bool>& binding);

// With an empty list nothing is drawn and false returned; otherwise a combo (list) box with one
// item per text at the library's default height. True when the selection changed.
bool stringCombo(const char* label, int* currentIndex, const std::vector<std::string>& items);
bool stringListBox(const char* label, int* currentIndex, const std::vector<std::string>& items);

// The item getter both hand to the library; `data` is the list. For an index inside the list the
// out text points at that text's own characters (valid while the list is unchanged); outside it
// false is returned and the out text left alone.
bool stringVectorItemGetter(void* data, int index, const char** outText);

// Draws "[x] <label>" while the getter reads true, "[ ] <label>" otherwise; a click calls the
// setter with the negation of the value read. True when clicked.
bool toggleButton(const std::string& label, const std::function<bool()>& getter, const std::function<void(bool)>& setter);

}  // namespace pryden
