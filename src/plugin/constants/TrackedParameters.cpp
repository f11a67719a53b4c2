/*
 * Holds the single set of live-mode options and a fixed-order table of pointers to them. The table
 * is made from the objects, so asking for it first creates them, and both then stay for the life
 * of the library. Resetting works on the objects directly.
 */
#include "plugin/constants/TrackedParameters.h"

#include "plugin/constants/IEngineWindowSwitch.h"

namespace pryden {

namespace {

// Built when the library loads, the table after the objects.
[[maybe_unused]] const bool kTableBuilt = (trackedParameters(), true);

}  // namespace

// The switch is looked up on each call of the lambda, not when the options are built at load.
TrackedLiveParameters::TrackedLiveParameters()
    : showEngineWindow(false, 40020, [](bool shown) { EngineWindowSwitch::get()->setEngineWindowShown(shown); }) {}

TrackedLiveParameters& trackedLive() {
  static TrackedLiveParameters parameters;
  return parameters;
}

const std::array<IParam*, kTrackedParameterCount>& trackedParameters() {
  static const std::array<IParam*, kTrackedParameterCount> table = [] {
    TrackedLiveParameters& p = trackedLive();
    // An initialiser with too few entries still compiles and leaves null pointers at the end, so
    // the list and `kTrackedParameterCount` must change together.
    return std::array<IParam*, kTrackedParameterCount>{
        &p.objectMoves,      &p.camera,           &p.cameraMoveExtras,   &p.lights,
        &p.volumes,          &p.materials,        &p.shaderImages,       &p.meshes,
        &p.instances,        &p.renderSettings,   &p.resolutionMode,     &p.resolutionFactor,
        &p.fixedWidth,       &p.fixedHeight,      &p.temporalBlendFactor, &p.blendFrames,
        &p.traceFinalRenderFrames, &p.showEngineWindow};
  }();
  return table;
}

void resetTrackedParameters() {
  TrackedLiveParameters& p = trackedLive();
  // These nine share one type and fit a loop; the others differ in type and are reset by name. A
  // new option needs adding here too.
  for (LiveUpdateParam* live : {&p.objectMoves, &p.camera, &p.cameraMoveExtras, &p.lights, &p.volumes, &p.materials,
                                &p.shaderImages, &p.meshes, &p.instances}) {
    live->reset();
  }
  p.renderSettings.reset();
  p.resolutionMode.reset();
  p.resolutionFactor.reset();
  p.fixedWidth.reset();
  p.fixedHeight.reset();
  p.temporalBlendFactor.reset();
  p.blendFrames.reset();
  p.traceFinalRenderFrames.reset();
  p.showEngineWindow.reset();
}

}  // namespace pryden
