#pragma once

#include <utility>

#include <glm/mat4x4.hpp>

#include "host/plugins/kit/PluginKit.h"
#include "host/values/Matrix.h"
#include "scenemodel/CameraSettings.h"

namespace kvhost {
class BaseDocument;
class BaseObject;
class BaseTag;
}  // namespace kvhost
namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class C4dSceneParser;

// Turns the camera the document is seen through into the renderer's camera record, and copies its
// shutter into the render settings' motion blur. Reads the host camera (5103), the plug-in's camera
// tag (2734595), the document's clipping values and the active render data; writes back only the
// id it gives a camera that had none. A view camera of another type takes its optics from one
// process-wide fallback camera. Runs on the parse's thread.
namespace C4dCameraParser {

// The view's scene camera (the active view for the editor viewport, else the render view) of the
// IO's source document and its record; (none, the default record with id 0) when there is no
// document, description, view or camera. Without render settings the WARNING "Could not parse
// camera: no render settings" and the default record, before any viewport value is read. The
// settings' viewport scales are refreshed for the render resolution first.
std::pair<kvhost::BaseObject*, shared::CameraSettings> parseViewCamera(C4dSceneParser& parser,
                                                                      shared::RenderSettings* renderSettings);

// The record of `camera`. A material preview gives a camera without id the id 1; otherwise a
// document camera's id is restored through the hook's cache parser, and a new one comes from the
// hook's camera counter. With `logMissingId`, a camera still without id is logged and the default
// record returned. The spherical group is read from release 19 on.
shared::CameraSettings parseCameraSettings(C4dSceneParser& parser, kvhost::BaseObject* camera, bool& materialPreview,
                                           const shared::RenderSettings& renderSettings, bool logMissingId,
                                           kvhost::Int32 release = kvhost::kit::kRelease);

// Four fields of the motion-blur group from a camera object (5103); an unreadable value gives 0.
void parseMotionBlurSettings(const kvhost::BaseDocument* document, const kvhost::BaseObject* camera,
                             shared::RenderSettings& renderSettings);

// Near and far planes from the camera's switches and values, else the document's, else 1 and
// 100000.
void applyClipping(const kvhost::BaseDocument* document, const kvhost::BaseObject* camera,
                   shared::CameraSettings& record);
// Through a camera tag: projections 0 and 1 as applyClipping of the tag's object; others from the
// document's values alone.
void applyTagClipping(const kvhost::BaseDocument* document, const kvhost::BaseTag* tag,
                      shared::CameraSettings& record, kvhost::Int32 projection);

// The inverse of the camera's world matrix in the renderer's convention.
glm::mat4 computeViewMatrix(const kvhost::Matrix& world);

// The camera whose parameters serve a view camera of another type; made once, never freed.
kvhost::BaseObject* fallbackCamera();

}  // namespace C4dCameraParser

}  // namespace pryden
