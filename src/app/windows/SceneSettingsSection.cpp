#include "app/windows/SceneSettingsSection.h"

namespace pryden {

AmbientOcclusionControls ambientOcclusionControls(std::int32_t mode, bool isTemporalFiltering) {
  AmbientOcclusionControls controls;
  controls.hasModeSelection = mode >= 0 && mode <= 3;
  controls.hasSsaoControls = mode == 1;
  controls.hasGtaoControls = mode == 2;
  controls.hasFilterPassSlider = mode == 2 && !isTemporalFiltering;
  return controls;
}

}  // namespace pryden
