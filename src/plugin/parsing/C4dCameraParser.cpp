/*
 * Translates a host camera into the renderer's CameraSettings record. parseViewCamera picks the
 * view for the render target, fits the viewport and hands the view's camera to
 * parseCameraSettings, which resolves the id, reads the lens and derives the vertical field of
 * view from that viewport, so the fitting has to come first. Clipping planes are filled in from
 * the camera, its tag's owner or the document, and the record's hash is taken at the very end.
 * Motion blur values go to the render settings through a separate call, not into the camera
 * record.
 */
#include "plugin/parsing/C4dCameraParser.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include <glm/gtc/matrix_inverse.hpp>

#include "base/data/Profiler.h"
#include "base/data/ProfilerScope.h"
#include "base/data/TimelineLogger.h"
#include "host/draw/BaseDraw.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseTag.h"
#include "host/nodes/CameraObject.h"
#include "host/nodes/NodeTypes.h"
#include "host/nodes/RenderData.h"
#include "host/values/DataTypes.h"
#include "host/values/DescID.h"
#include "host/values/GeData.h"
#include "logging/Log.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/core/StringHelper.h"
#include "plugin/hostaccess/C4dHelper.h"
#include "plugin/hostaccess/C4dObjectPaths.h"
#include "plugin/parsing/C4dCacheParser.h"
#include "plugin/parsing/C4dSceneParser.h"
#include "plugin/parsing/IFinalRenderQueries.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "plugin/parsing/SceneIds.h"
#include "plugin/parsing/SceneParseIO.h"
#include "plugin/senders/TrackingSceneDescription.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneSettings.h"

namespace pryden::C4dCameraParser {

using quillo::data::Identifier;
using shared::CameraSettings;

namespace {

// Kept as float because the spherical limits are compared for exact equality after a cast from
// double. A double holding pi rounds to this same float, so a full range is recognised as
// unclipped, and halving is exact in binary.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2.0f;

// Camera parameters (the host's numbers).
constexpr kvhost::Int32 kOutputLayout = 1004;
constexpr kvhost::Int32 kSphericalMode = 1003;
constexpr kvhost::Int32 kSensorSize = 1006;
constexpr kvhost::Int32 kFocusDistance = 1010;
constexpr kvhost::Int32 kFilmOffsetX = 1118;
constexpr kvhost::Int32 kFilmOffsetY = 1119;
constexpr kvhost::Int32 kNearClip = 1122;
constexpr kvhost::Int32 kNearClipOn = 1123;
constexpr kvhost::Int32 kFarClip = 1128;
constexpr kvhost::Int32 kFarClipOn = 1129;
constexpr kvhost::Int32 kSphericalOn = 1160;
constexpr kvhost::Int32 kFullRange = 1161;
constexpr kvhost::Int32 kFitClip = 1162;
constexpr kvhost::Int32 kLongMin = 1170;
constexpr kvhost::Int32 kLongMax = 1171;
constexpr kvhost::Int32 kLatMin = 1172;
constexpr kvhost::Int32 kLatMax = 1173;
constexpr kvhost::Int32 kHemisphereMax = 1180;
constexpr kvhost::Int32 kShutterSpeed = 1211;
constexpr kvhost::Int32 kShutterAngle = 1212;
constexpr kvhost::Int32 kMovieSettings = 1343;
constexpr kvhost::Int32 kRenderFrameRate = 5020;
// Camera tag.
constexpr kvhost::Int32 kTagFStops = 10600;
constexpr kvhost::Int32 kTagFocusDistance = 10610;
constexpr kvhost::Int32 kTagVolumetricsFarClip = 10800;

constexpr std::int32_t kTargetMaterialPreview = 1;
constexpr std::int32_t kTargetEditorViewport = 2;
constexpr std::int32_t kTargetRenderOutput = 4;

std::optional<double> readNumber(const kvhost::C4DAtom* atom, kvhost::Int32 id) {
  return C4dHelper::readNumber(atom, kvhost::DescID(id));
}

// A parameter that cannot be read counts as off, and any value other than 0 counts as on.
bool readSwitch(const kvhost::C4DAtom* atom, kvhost::Int32 id) {
  const auto value = readNumber(atom, id);
  return value && *value != 0.0;
}

// The field keeps its earlier value when the parameter cannot be read, so callers set the default
// beforehand.
void readInto(float& field, const kvhost::C4DAtom* atom, kvhost::Int32 id) {
  if (const auto value = readNumber(atom, id)) {
    field = static_cast<float>(*value);
  }
}

void readSphericalGroup(const kvhost::BaseObject* source, CameraSettings& record) {
  record.sphericalEnabled = readSwitch(source, kSphericalOn);
  record.sphericalRenderMode = 0;
  record.fitClipToOutput = readSwitch(source, kFitClip);
  if (const auto layout = readNumber(source, kOutputLayout)) {
    record.sphericalOutputLayout = static_cast<std::int32_t>(*layout);
  }
  // Without a readable mode, or with one other than 0 and 1, the render mode stays 0 and the
  // ranges and clip flags are left as the record was created.
  const auto mode = readNumber(source, kSphericalMode);
  if (!mode) {
    return;
  }
  if (*mode == 0.0) {
    record.sphericalRenderMode = 0;
    if (!readSwitch(source, kFullRange)) {
      auto orDefault = [&](kvhost::Int32 id, float fallback) {
        const auto value = readNumber(source, id);
        return value ? static_cast<float>(*value) : fallback;
      };
      record.longitudeRange = {orDefault(kLongMin, -kPi), orDefault(kLongMax, kPi)};
      record.latitudeRange = {orDefault(kLatMin, -kHalfPi), orDefault(kLatMax, kHalfPi)};
      // A NaN counts as a clipped range.
      record.clipLongitude = !(record.longitudeRange.x == -kPi) || !(record.longitudeRange.y == kPi);
      record.clipLatitude = !(record.latitudeRange.x == -kHalfPi) || !(record.latitudeRange.y == kHalfPi);
    }
  } else if (*mode == 1.0) {
    // Only the upper latitude is read in this mode, and the longitude is never clipped. A maximum
    // of pi/2 means no latitude clipping; a missing one becomes 0 and therefore clips.
    record.sphericalRenderMode = 1;
    const auto maximum = readNumber(source, kHemisphereMax);
    record.latitudeRange.y = maximum ? static_cast<float>(*maximum) : 0.0f;
    record.clipLongitude = false;
    record.clipLatitude = !(record.latitudeRange.y == kHalfPi);
  }
}

Identifier cameraId(C4dSceneParser& parser, kvhost::BaseObject* camera, bool materialPreview) {
  ISceneHookAccess* hook = parser.io != nullptr ? parser.io->sceneHook() : nullptr;
  // A camera in a document goes through the cache parser, so one built by a generator gets the id
  // its path had in the last parse. No new id is drawn on this route, and the answer may be
  // unassigned.
  if (camera->GetDocument() != nullptr && !materialPreview) {
    C4dCacheParser* cacheParser = hook != nullptr ? hook->getCacheParser() : nullptr;
    return cacheParser != nullptr ? cacheParser->restoreId(camera) : quillo::data::invalidIdentifier;
  }
  Identifier id = PrydenIdUtils::getId(camera);
  if (id.isAssigned()) {
    return id;
  }
  // A preview camera without a stored id gets the fixed id 1 and leaves the scene's camera counter
  // untouched. Other cameras outside a document draw from that counter, or stay unassigned when
  // there is no scene-id record.
  if (materialPreview) {
    id = Identifier(1);
  } else if (SceneIds* ids = hook != nullptr ? hook->getSceneIds() : nullptr) {
    id = ids->nextId(SceneIds::Counter::Cameras);
  } else {
    return id;
  }
  if (!PrydenIdUtils::setId(camera, id)) {
    LOG(WARNING) << "[Camera] the id " << id.value << " could not be stored on " << StringHelper::nodeName(camera);
  }
  return id;
}

}  // namespace

kvhost::BaseObject* fallbackCamera() {
  // Allocated at the first call and shared by all later ones. The initialisation of a
  // function-local static is thread-safe in C++, and callers must not free the object.
  static kvhost::BaseObject* const camera = kvhost::CameraObject::Alloc();
  return camera;
}

std::pair<kvhost::BaseObject*, CameraSettings> parseViewCamera(C4dSceneParser& parser,
                                                               shared::RenderSettings* renderSettings) {
  CameraSettings record(quillo::data::nullIdentifier);
  kvhost::BaseDocument* document = parser.io != nullptr ? parser.io->sourceDocument() : nullptr;
  shared::TrackingSceneDescription* tracking = parser.io != nullptr ? parser.io->trackingDescription() : nullptr;
  const shared::SceneSettings* sceneSettings = tracking != nullptr ? tracking->getSceneSettings() : nullptr;
  // Every early exit returns a null camera with a record under the null id, so callers can test
  // the first member of the pair.
  if (document == nullptr || sceneSettings == nullptr) {
    return {nullptr, record};
  }
  if (renderSettings == nullptr) {
    LOG(WARNING) << "Could not parse camera: no render settings";
    return {nullptr, record};
  }
  const std::int32_t target = sceneSettings->renderTarget;
  // The editor viewport target uses the view the user has active; the other targets use the
  // document's render view.
  kvhost::BaseDraw* view =
      target == kTargetEditorViewport ? document->GetActiveBaseDraw() : document->GetRenderBaseDraw();
  kvhost::BaseObject* camera = view != nullptr ? view->GetSceneCamera(document) : nullptr;
  if (camera == nullptr) {
    return {nullptr, record};
  }
  // Comes before the camera is parsed, because the field of view depends on
  // renderSettings.viewport.
  auto queries = FinalRenderQueries::get();
  queries->fitViewportToBitmap(*renderSettings, queries->getRenderResolution(document), target != kTargetRenderOutput,
                               renderSettings->viewport.width, renderSettings->viewport.height);
  // A named variable is needed, because the parameter is a non-const reference and cannot bind to
  // the result of the comparison.
  bool materialPreview = target == kTargetMaterialPreview;
  return {camera, parseCameraSettings(parser, camera, materialPreview, *renderSettings, true)};
}

CameraSettings parseCameraSettings(C4dSceneParser& parser, kvhost::BaseObject* camera, bool& materialPreview,
                                   const shared::RenderSettings& renderSettings, bool logMissingId,
                                   kvhost::Int32 release) {
  const auto entry = quillo::data::Profiler::instance().getDefaultTimelineLogger().beginEntry("camera", "parsing");
  CameraSettings record(quillo::data::nullIdentifier);
  if (camera == nullptr) {
    return record;
  }
  const std::string hostName = StringHelper::toStdString(camera->GetName());
  const Identifier id = cameraId(parser, camera, materialPreview);
  // With logMissingId set, a camera without an id ends here with an otherwise untouched record.
  // With it clear, parsing goes on and the record carries the unassigned id.
  if (logMissingId && !id.isAssigned()) {
    LOG(WARNING) << "Camera '" << hostName << "' has no Pryden ID. setting to: " << record.id.value;
    return record;
  }
  record.id = id;
  record.setName(hostName.empty() ? "DefaultCamera" : hostName);
  record.setHostPath(C4dHelper::getHostPath(camera));
  record.viewMatrix = computeViewMatrix(camera->GetMg());

  // The view may look through an object that is not a camera, such as a light. Name, id and matrix
  // then still come from that object, while the lens values and the tag are taken from the
  // fallback camera. The type test also keeps the downcast valid.
  const bool isCamera = camera->GetType() == kvhost::kObjectCamera;
  const auto* source = static_cast<const kvhost::CameraObject*>(isCamera ? camera : fallbackCamera());
  const kvhost::Int32 projection = source->GetProjection();
  record.projectionType = projection == 0 ? CameraSettings::projectionPerspective : CameraSettings::projectionOrthographic;
  // The record numbers the presets differently from the host: 4 and 5 become 5 and 6, while 6 and
  // 7 become 3 and 4. Projections 0 and 1 both end at preset 0 and are told apart by
  // projectionType.
  switch (projection) {
    case 2: record.projectionPreset = 1; break;
    case 3: record.projectionPreset = 2; break;
    case 4: record.projectionPreset = 5; break;
    case 5: record.projectionPreset = 6; break;
    case 6: record.projectionPreset = 3; break;
    case 7: record.projectionPreset = 4; break;
    default: record.projectionPreset = 0; break;
  }
  if (projection == 0 && release >= 19) {
    readSphericalGroup(source, record);
  }

  record.zoom = static_cast<float>(source->GetZoom());
  readInto(record.focusDistance, source, kFocusDistance);
  readInto(record.sensorSize, source, kSensorSize);
  // An aperture of 36 and a focal length of 36 give 2 * atan(0.5), about 53.13 degrees.
  const float horizontal =
      2.0f * std::atan(static_cast<float>(source->GetAperture()) / (2.0f * static_cast<float>(source->GetFocus())));
  const auto& viewport = renderSettings.viewport;
  // The lower bound of 1 on the width avoids a division by zero for a viewport that has no size
  // yet.
  const float aspect =
      static_cast<float>(viewport.finalHeight) / std::max(1.0f, static_cast<float>(viewport.finalWidth));
  // The aspect ratio scales the tangent of the half angle, not the angle, because distances on the
  // image plane grow with the tangent. At 1920 by 1080 the 53.13 degrees give 2 * atan(0.5 *
  // 0.5625), about 31.42 degrees. fovScale is applied in the same way: a scale of 2 turns that
  // into about 58.72 degrees.
  const float fitted = 2.0f * std::atan(aspect * std::tan(horizontal / 2.0f));
  double vertical = 2.0 * std::atan(std::tan(static_cast<double>(fitted) / 2.0) * viewport.fovScale);
  // A preview never gets a vertical angle below the horizontal one; in the example above 31.42 is
  // raised to 53.13 degrees.
  if (materialPreview) {
    vertical = std::max(vertical, static_cast<double>(horizontal));
  }
  record.verticalFov = static_cast<float>(vertical);
  if (const auto x = readNumber(source, kFilmOffsetX)) {
    record.filmOffset.x = *x;
  }
  if (const auto y = readNumber(source, kFilmOffsetY)) {
    record.filmOffset.y = *y;
  }

  // With a parser io its source document is used even for a camera that lives elsewhere; the
  // camera's own document serves only without an io.
  const kvhost::BaseDocument* document = parser.io != nullptr ? parser.io->sourceDocument() : camera->GetDocument();
  // The tag takes precedence over the camera: its focus distance replaces the one read above, and
  // a missing entry yields 0, not the camera's value. Without a tag the f-stop is 2.8 and
  // volumetricsFarClip keeps its initial value.
  if (const kvhost::BaseTag* tag = source->GetTag(kCameraTagId)) {
    const kvhost::BaseContainer* data = tag->GetDataInstance();
    record.fStops = static_cast<float>(data->GetFloat(kTagFStops, 0.0));
    record.focusDistance = static_cast<float>(data->GetFloat(kTagFocusDistance, 0.0));
    applyTagClipping(document, tag, record, projection);
    record.volumetricsFarClip = static_cast<float>(data->GetFloat(kTagVolumetricsFarClip, 0.0));
  } else {
    record.fStops = 2.8f;
    applyClipping(document, source, record);
  }
  // A perspective projection needs a near plane in front of the eye, as its matrix degenerates at
  // 0. Orthographic cameras may keep 0 or a negative value. The check follows both branches, since
  // either can deliver such a number.
  if (record.projectionType == CameraSettings::projectionPerspective && record.nearPlane <= 0.0f) {
    record.nearPlane = 0.1f;
  }
  // Taken last, so that it is computed from the finished record; a field changed afterwards would
  // not be reflected in it.
  record.hash = record.computeHash();
  return record;
}

void parseMotionBlurSettings(const kvhost::BaseDocument* document, const kvhost::BaseObject* camera,
                             shared::RenderSettings& renderSettings) {
  // Anything but a camera leaves the render settings as they were. For a camera all four values
  // are overwritten, with 0 or off where a parameter cannot be read.
  if (camera == nullptr || camera->GetType() != kvhost::kObjectCamera) {
    return;
  }
  const kvhost::RenderData* renderData = document != nullptr ? document->GetActiveRenderData() : nullptr;
  renderSettings.useMovieSettings = readSwitch(camera, kMovieSettings);
  renderSettings.shutterAngle = static_cast<float>(readNumber(camera, kShutterAngle).value_or(0.0));
  // The frame rate comes from the document's active render data, unlike the other three values,
  // which the camera holds.
  renderSettings.cameraFrameRate = static_cast<float>(readNumber(renderData, kRenderFrameRate).value_or(0.0));
  renderSettings.shutterSpeed = static_cast<float>(readNumber(camera, kShutterSpeed).value_or(0.0));
}

void applyClipping(const kvhost::BaseDocument* document, const kvhost::BaseObject* camera, CameraSettings& record) {
  record.nearPlane = 1.0f;
  record.farPlane = 100000.0f;
  if (camera == nullptr) {
    return;
  }
  // The -1 marks a value that could not be read, and the test for >= 0 below skips it together
  // with negative document values.
  const double documentNear = readNumber(document, kvhost::kDocumentNearClip).value_or(-1.0);
  const double documentFar = readNumber(document, kvhost::kDocumentFarClip).value_or(-1.0);
  // The camera's own value wins when its switch is on, then the document's, then the default set
  // above. With a document near plane of 10, a camera set to 5 gives 5 with the switch on and 10
  // with it off. A switch that is on without a readable value also falls back to the document.
  auto plane = [&](kvhost::Int32 switchId, kvhost::Int32 valueId, double documentValue, float& field) {
    const auto own = readSwitch(camera, switchId) ? readNumber(camera, valueId) : std::nullopt;
    if (own) {
      field = static_cast<float>(*own);
    } else if (documentValue >= 0.0) {
      field = static_cast<float>(documentValue);
    }
  };
  plane(kNearClipOn, kNearClip, documentNear, record.nearPlane);
  plane(kFarClipOn, kFarClip, documentFar, record.farPlane);
}

void applyTagClipping(const kvhost::BaseDocument* document, const kvhost::BaseTag* tag, CameraSettings& record,
                      kvhost::Int32 projection) {
  if (tag == nullptr) {
    return;
  }
  // Projections 0 and 1 follow the settings of the object that carries the tag. The others ignore
  // its clip switches and read the planes from the tag's own document, keeping 1 and 100000 where
  // nothing can be read.
  if (projection == 0 || projection == 1) {
    applyClipping(document, tag->GetObject(), record);
    return;
  }
  const kvhost::BaseDocument* tagDocument = tag->GetDocument();
  record.nearPlane = 1.0f;
  record.farPlane = 100000.0f;
  readInto(record.nearPlane, tagDocument, kvhost::kDocumentNearClip);
  readInto(record.farPlane, tagDocument, kvhost::kDocumentFarClip);
}

// The world matrix is converted to the renderer's form before it is inverted. The inverse takes
// world points into camera space, where the camera's own position becomes the origin.
glm::mat4 computeViewMatrix(const kvhost::Matrix& world) { return glm::inverse(C4dHelper::toRendererMatrix(world)); }

}  // namespace pryden::C4dCameraParser
