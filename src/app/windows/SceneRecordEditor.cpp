/*
 * Takes a value the user moved a control to, checks it, and passes it on as an edit of one field.
 * Each frame beginFrame brings in the scene's records; change then compares with the record on
 * show, lets acceptedValue clamp or refuse the value, and sends the edit through
 * ISceneRecordUpdates. Only after the edit was queued does a changed copy replace the scene's
 * record on show, and it stays until beginFrame brings a different record or scene.
 */
#include "app/windows/SceneRecordEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "logging/Log.h"

namespace pryden {

template <typename Record>
std::optional<ControlValue> acceptedValue(const RecordControl<Record>& control, const ControlValue& value) {
  switch (control.kind) {
    case RecordControlKind::Checkbox:
      if (std::holds_alternative<bool>(value)) {
        return value;
      }
      return std::nullopt;
    case RecordControlKind::Combo: {
      const auto* item = std::get_if<std::int32_t>(&value);
      // The negative test must come before the cast, which would turn -1 into a huge index.
      if (item == nullptr || *item < 0 || static_cast<std::size_t>(*item) >= control.items.size()) {
        return std::nullopt;
      }
      return value;
    }
    case RecordControlKind::IntegerSlider: {
      const auto* integer = std::get_if<std::int32_t>(&value);
      if (integer == nullptr) {
        return std::nullopt;
      }
      // The range is held as floats, so its ends are converted back to integers before clamping;
      // with 4 to 64, a value of 2 becomes 4.
      return std::clamp(*integer, static_cast<std::int32_t>(control.lowest), static_cast<std::int32_t>(control.highest));
    }
    case RecordControlKind::IntegerInput:
      if (std::holds_alternative<std::int32_t>(value)) {
        return value;
      }
      return std::nullopt;
    case RecordControlKind::UnsignedInput: {
      const auto* integer = std::get_if<std::int32_t>(&value);
      if (integer == nullptr) {
        return std::nullopt;
      }
      return std::max(*integer, 0);
    }
    case RecordControlKind::FloatSlider:
    case RecordControlKind::FloatInput: {
      const auto* number = std::get_if<float>(&value);
      // NaN has to be refused before the clamp, as its comparisons are all false and it would pass
      // through unchanged.
      if (number == nullptr || !std::isfinite(*number)) {
        return std::nullopt;
      }
      if (control.kind == RecordControlKind::FloatSlider) {
        return std::clamp(*number, control.lowest, control.highest);
      }
      return value;
    }
  }
  return std::nullopt;
}

template <typename Record>
void writeControlValue(const RecordControl<Record>& control, Record& record, const ControlValue& value) {
  // Picks the field by accessor while acceptedValue checks by kind, so the two must agree:
  // std::get throws when the variant holds another type.
  if (control.flag != nullptr) {
    control.flag(record) = std::get<bool>(value);
  } else if (control.integer != nullptr) {
    control.integer(record) = std::get<std::int32_t>(value);
  } else {
    control.number(record) = std::get<float>(value);
  }
}

// The template bodies live in this source file, so each record type that other sources use needs
// its instantiation here.
template std::optional<ControlValue> acceptedValue(const RenderSettingsControl&, const ControlValue&);
template std::optional<ControlValue> acceptedValue(const CameraControl&, const ControlValue&);
template void writeControlValue(const RenderSettingsControl&, shared::RenderSettings&, const ControlValue&);
template void writeControlValue(const CameraControl&, shared::CameraSettings&, const ControlValue&);

template <typename Record>
void SceneRecordEditor::Shown<Record>::follow(std::shared_ptr<const Record> record) {
  // A new record means the edit arrived, or something newer replaced it: either way the scene's
  // record is what to show from now on.
  if (record != scene) {
    edited.reset();
  }
  scene = std::move(record);
}

void SceneRecordEditor::beginFrame(const quillo::data::Uuid& sceneId,
                                   std::shared_ptr<const shared::RenderSettings> renderSettings,
                                   std::shared_ptr<const shared::CameraSettings> camera) {
  // Edits belong to one scene. follow() compares record pointers only, so without this reset a
  // pending copy could outlive a switch between scenes that share a record.
  if (sceneId != m_sceneId) {
    m_renderSettings = {};
    m_camera = {};
    m_sceneId = sceneId;
  }
  m_renderSettings.follow(std::move(renderSettings));
  m_camera.follow(std::move(camera));
}

const shared::RenderSettings* SceneRecordEditor::renderSettings() const { return m_renderSettings.get(); }

const shared::CameraSettings* SceneRecordEditor::camera() const { return m_camera.get(); }

template <typename Record, typename Send>
bool SceneRecordEditor::changeRecord(Shown<Record>& shown, const RecordControl<Record>& control,
                                     const ControlValue& value, Send send) {
  const Record* current = shown.get();
  // The value shown is no change even where it lies outside the control's range (a scene may
  // carry any value): only a value the user moved to is clamped and stored.
  if (current != nullptr && controlValue(control, *current) == value) {
    return false;
  }
  const auto accepted = acceptedValue(control, value);
  if (current == nullptr || !accepted) {
    if (current != nullptr) {
      LOG(WARNING) << "[DeveloperUi] \"" << control.label << "\" refused a value it cannot take";
    }
    return false;
  }
  // Compared again after clamping: with a slider at its top of 100, a value of 150 becomes 100 and
  // nothing is queued.
  if (controlValue(control, *current) == *accepted) {
    return false;
  }
  // Copies the record on show, so a second change made while the first is still waiting keeps the
  // first one visible.
  auto edited = std::make_shared<Record>(*current);
  writeControlValue(control, *edited, *accepted);
  const ControlValue stored = *accepted;
  // The edit writes just this one field, whatever record it is applied to. It holds the control by
  // reference, so the control must live as long as the edit does; the value is copied.
  const bool isQueued =
      m_updates != nullptr && send(*m_updates, [&control, stored](Record& record) {
        writeControlValue(control, record, stored);
      });
  if (!isQueued) {
    LOG(WARNING) << "[DeveloperUi] \"" << control.label << "\" could not be handed to the scene";
    return false;
  }
  // Set last, so that after a failed hand-over the controls go on showing what they showed before.
  shown.edited = std::move(edited);
  return true;
}

bool SceneRecordEditor::change(const RenderSettingsControl& control, const ControlValue& value) {
  return changeRecord(m_renderSettings, control, value,
                      [this](ISceneRecordUpdates& updates, const RenderSettingsEdit& edit) {
                        return updates.updateRenderSettings(m_sceneId, edit);
                      });
}

bool SceneRecordEditor::change(const CameraControl& control, const ControlValue& value) {
  return changeRecord(m_camera, control, value, [this](ISceneRecordUpdates& updates, const CameraSettingsEdit& edit) {
    return updates.updateCamera(m_sceneId, edit);
  });
}

}  // namespace pryden
