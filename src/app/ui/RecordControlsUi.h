#pragma once

// The ImGui drawing of the controls bound to the active scene's records: each control shows the
// editor's value and tells the editor only when the user changed it in this frame. Nothing is
// drawn without the record a control edits.

#include <span>

#include "app/windows/SceneRecordEditor.h"

namespace pryden {

void drawRecordControl(SceneRecordEditor& editor, const RenderSettingsControl& control);
void drawRecordControls(SceneRecordEditor& editor, std::span<const RenderSettingsControl> controls);
void drawRecordControls(SceneRecordEditor& editor, std::span<const CameraControl> controls);

}  // namespace pryden
