#pragma once

// The developer window's controls over the active scene's render settings and camera: what each
// control shows, its range, and the hand-over of a change. A control writes only when the user
// changed it: the drawing asks the editor to set the new value, and the editor queues exactly one
// scene update for a value that differs from the one shown, none otherwise.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "app/windows/ISceneRecordUpdates.h"
#include "base/data/Uuid.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

enum class RecordControlKind {
  Checkbox,
  Combo,          // item i stands for the value i
  IntegerSlider,  // [lowest, highest], "%d"
  FloatSlider,    // [lowest, highest], "%.3f"
  IntegerInput,   // step buttons when step is not 0
  UnsignedInput,  // a signed field edited as unsigned: never below 0
  FloatInput,     // "%.3f"; step buttons when step is not 0
};

// One control bound to one field of a record. The accessor only names the field; exactly the one
// that fits the kind is set (flag: checkbox; integer: combo, integer slider and inputs; number:
// float slider and input).
template <typename Record>
struct RecordControl {
  const char* label = "";
  RecordControlKind kind = RecordControlKind::Checkbox;
  bool& (*flag)(Record&) = nullptr;
  std::int32_t& (*integer)(Record&) = nullptr;
  float& (*number)(Record&) = nullptr;
  float lowest = 0.0f;
  float highest = 0.0f;
  float step = 0.0f;
  float fastStep = 0.0f;
  std::span<const char* const> items;
};

using RenderSettingsControl = RecordControl<shared::RenderSettings>;
using CameraControl = RecordControl<shared::CameraSettings>;
using ControlValue = std::variant<bool, std::int32_t, float>;

// The field's value as the control shows it.
template <typename Record>
ControlValue controlValue(const RecordControl<Record>& control, const Record& record) {
  // The accessors take a mutable record only so that one function serves reading and writing.
  auto& field = const_cast<Record&>(record);
  if (control.flag != nullptr) {
    return control.flag(field);
  }
  if (control.integer != nullptr) {
    return control.integer(field);
  }
  return control.number(field);
}

// The value a change would store: clamped to the control's range (sliders), at least 0 (unsigned
// inputs); empty for a value the control cannot take (a combo value without item, a number that is
// not finite, a value of another type).
template <typename Record>
std::optional<ControlValue> acceptedValue(const RecordControl<Record>& control, const ControlValue& value);

// Writes an accepted value into the record.
template <typename Record>
void writeControlValue(const RecordControl<Record>& control, Record& record, const ControlValue& value);

// Per frame, the active scene's records as the render side holds them, and the edits in flight.
// An edit is shown at once: until the scene's record changes (the update was applied, or another
// record arrived), the controls show the edited copy, so a slider dragged over several frames
// never jumps back to the old value while its updates wait in the queue.
class SceneRecordEditor {
public:
  // Not owned; null: nothing is ever queued and the controls show the scene's values.
  void setUpdates(ISceneRecordUpdates* updates) { m_updates = updates; }
  ISceneRecordUpdates* getUpdates() const { return m_updates; }

  // Once per frame before the controls draw. A record may be null (no scene, or none in it).
  void beginFrame(const quillo::data::Uuid& sceneId, std::shared_ptr<const shared::RenderSettings> renderSettings,
                  std::shared_ptr<const shared::CameraSettings> camera);

  // What the controls show; null without record.
  const shared::RenderSettings* renderSettings() const;
  const shared::CameraSettings* camera() const;

  // The user changed the control to `value`: queues one update when the accepted value differs
  // from the one shown. True when an update was queued.
  bool change(const RenderSettingsControl& control, const ControlValue& value);
  bool change(const CameraControl& control, const ControlValue& value);

private:
  template <typename Record>
  struct Shown {
    std::shared_ptr<const Record> scene;   // the render side's record
    std::shared_ptr<Record> edited;        // the copy in flight, or null
    const Record* get() const { return edited ? edited.get() : scene.get(); }
    void follow(std::shared_ptr<const Record> record);
  };
  template <typename Record, typename Send>
  bool changeRecord(Shown<Record>& shown, const RecordControl<Record>& control, const ControlValue& value, Send send);

  ISceneRecordUpdates* m_updates = nullptr;
  quillo::data::Uuid m_sceneId = quillo::data::nilUuid();
  Shown<shared::RenderSettings> m_renderSettings;
  Shown<shared::CameraSettings> m_camera;
};

}  // namespace pryden
