/*
 * Fills the scene-wide settings and the background of a scene description from the host document,
 * and turns texture tags into material assignments. initializeC4d writes the basic settings first.
 * parseBackground later takes the settings the tracking description already holds, changes a copy
 * and hands it back, so it does nothing until such settings exist. It uses readTextureTag for the
 * mapping of the background material. Tag values pass through the readInto overloads, which leave
 * a field at its default when the tag can't supply the parameter.
 */
#include "plugin/parsing/C4dSceneSettings.h"

#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/BaseTag.h"
#include "host/nodes/NodeTypes.h"
#include "host/services/HostFacts.h"
#include "host/values/BaseContainer.h"
#include "host/values/DescID.h"
#include "host/values/GeData.h"
#include "logging/Log.h"
#include "plugin/core/StringHelper.h"
#include "plugin/hostaccess/C4dHelper.h"
#include "plugin/parsing/C4dCameraParser.h"
#include "plugin/parsing/C4dSceneParser.h"
#include "plugin/parsing/IFinalRenderQueries.h"
#include "plugin/parsing/IParseServices.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "plugin/parsing/SceneParseIO.h"
#include "plugin/senders/TrackingSceneDescription.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneSettings.h"

namespace pryden {

namespace {

using kvhost::Int32;

// The renderer video post's settings.
constexpr Int32 kBackgroundColor = 1006;
constexpr Int32 kBackgroundOpacity = 1040;

// Texture-tag parameters (the host's numbers).
constexpr Int32 kOffsetU = 1000;
constexpr Int32 kOffsetV = 1001;
constexpr Int32 kProjection = 1004;
constexpr Int32 kTileEnabled = 1007;
constexpr Int32 kSeamlessRepeat = 1008;
constexpr Int32 kPosition = 1011;
constexpr Int32 kSize = 1012;
constexpr Int32 kRotation = 1013;
constexpr Int32 kTilingU = 1014;
constexpr Int32 kTilingV = 1015;
constexpr Int32 kProjectionCamera = 1017;
constexpr Int32 kFilmAspect = 1018;
constexpr Int32 kFilmAspectScale = 1020;
constexpr Int32 kRepeatU = 1201;
constexpr Int32 kRepeatV = 1202;

std::optional<double> number(const kvhost::BaseTag* tag, Int32 id) {
  return C4dHelper::readNumber(tag, kvhost::DescID(id));
}

// An unreadable parameter leaves the field as it was, so callers must put the wanted default there
// first; readTextureTag does so by resetting the whole assignment.
void readInto(float& field, const kvhost::BaseTag* tag, Int32 id) {
  if (const auto value = number(tag, id)) {
    field = static_cast<float>(*value);
  }
}

void readInto(bool& field, const kvhost::BaseTag* tag, Int32 id) {
  if (const auto value = number(tag, id)) {
    field = static_cast<std::int64_t>(*value) != 0;
  }
}

void readInto(glm::vec3& field, const kvhost::BaseTag* tag, Int32 id) {
  if (const auto value = C4dHelper::readVector(tag, kvhost::DescID(id))) {
    field = C4dHelper::toVec3(*value);
  }
}

}  // namespace

// The two numberings have no common offset (3 becomes 4 but 4 becomes 7, and 7 and 8 change
// order), so each value needs its own case.
std::int32_t textureProjection(std::int32_t hostProjection) {
  switch (hostProjection) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 6;
    case 3: return 4;
    case 4: return 7;
    case 5: return 8;
    case 7: return 10;
    case 8: return 9;
    default: return 1;
  }
}

void initializeC4d(const SceneParseIO& io, shared::SceneSettings& settings, std::int32_t renderTarget) {
  settings.renderTarget = renderTarget;
  // This is the value that stays when the IO has no source document; with one, the document's own
  // mode replaces it below.
  settings.colorMode = 2;
  const Int32 version = kvhost::GeGetVersion();
  settings.sourceToolId = "c4d";
  // A host version of 2024100, for example, splits into major 2024 and minor 100.
  settings.sourceToolMajorVersion = version / 1000;
  settings.sourceToolMinorVersion = version % 1000;
  settings.sourceToolPatchVersion = 0;
  kvhost::BaseDocument* document = io.sourceDocument();
  if (document == nullptr) {
    return;
  }
  // The mode must be known before the background colour is read, because the conversion to linear
  // below depends on it.
  settings.colorMode = C4dHelper::documentColorMode(document);
  settings.name = io.getSceneName();
  const kvhost::BaseContainer* videoPost = FinalRenderQueries::get()->findPrydenRenderSettings(document);
  if (videoPost == nullptr) {
    LOG(WARNING) << "Unable to get render-settings for parsing background settings";
    return;
  }
  settings.backgroundColor =
      C4dHelper::toLinearColor(C4dHelper::toVec3(videoPost->GetVector(kBackgroundColor)), settings.colorMode);
  settings.backgroundOpacity = static_cast<float>(videoPost->GetFloat(kBackgroundOpacity, 0.0));
}

void C4dSceneParser::readTextureTag(shared::MaterialAssignmentSettings& assignment, const kvhost::BaseTag* tag) {
  // The reset comes before the null check, so a null tag yields a default assignment and no values
  // from an earlier use of the record survive.
  assignment = shared::MaterialAssignmentSettings();
  if (tag == nullptr) {
    return;
  }
  readInto(assignment.TilingU, tag, kTilingU);
  readInto(assignment.TilingV, tag, kTilingV);
  readInto(assignment.OffsetU, tag, kOffsetU);
  readInto(assignment.OffsetV, tag, kOffsetV);
  readInto(assignment.RepeatU, tag, kRepeatU);
  readInto(assignment.RepeatV, tag, kRepeatV);
  if (const auto projection = number(tag, kProjection)) {
    assignment.Projection = textureProjection(static_cast<std::int32_t>(*projection));
  }
  readInto(assignment.TileEnabled, tag, kTileEnabled);
  readInto(assignment.SeamlessRepeat, tag, kSeamlessRepeat);
  // The aspect is the product of two parameters, each counting as 1 when unreadable: 1.5 with a
  // scale of 2 gives 3, and 1.5 without a scale stays 1.5.
  double filmAspect = number(tag, kFilmAspect).value_or(1.0);
  if (const auto scale = number(tag, kFilmAspectScale)) {
    filmAspect *= *scale;
  }
  assignment.FilmAspectRatio = static_cast<float>(filmAspect);
  readInto(assignment.Position, tag, kPosition);
  readInto(assignment.Size, tag, kSize);
  readInto(assignment.Rotation, tag, kRotation);

  kvhost::BaseDocument* document = tag->GetDocument();
  kvhost::GeData link;
  // The link can only be resolved within a document, so a tag outside one gets no projection
  // camera. Asking for kObjectBase restricts the result to objects, which the static_cast to
  // BaseObject further down relies on.
  kvhost::BaseList2D* linked = document != nullptr && tag->GetParameter(kvhost::DescID(kProjectionCamera), link)
                                   ? link.GetLink(document, kvhost::kObjectBase)
                                   : nullptr;
  if (linked == nullptr) {
    return;
  }
  const PixelSize resolution = FinalRenderQueries::get()->getRenderResolution(document);
  shared::RenderSettings sized(quillo::data::nullIdentifier);
  // The camera parser takes its frame from render settings, so a temporary record with a null id
  // carries the render resolution as both the viewport and the final size.
  sized.viewport.width = resolution.width;
  sized.viewport.height = resolution.height;
  sized.viewport.finalWidth = resolution.width;
  sized.viewport.finalHeight = resolution.height;
  bool materialPreview = false;
  assignment.ProjCamera = C4dCameraParser::parseCameraSettings(*this, static_cast<kvhost::BaseObject*>(linked),
                                                               materialPreview, sized, false);
  // Resolution queries answer (0, 0) when nothing can be read; the test avoids a division by zero
  // and keeps the default ratio. 1920 by 1080 gives about 1.78.
  if (resolution.height > 0) {
    assignment.OutputAspectRatio = static_cast<float>(resolution.width) / static_cast<float>(resolution.height);
  }
}

void C4dSceneParser::parseBackground() {
  shared::TrackingSceneDescription* tracking = io != nullptr ? io->trackingDescription() : nullptr;
  const shared::SceneSettings* current = tracking != nullptr ? tracking->getSceneSettings() : nullptr;
  // Once a background with a texture has been recorded, later calls change nothing. A non-null
  // current also implies a non-null tracking and io, so both are used below without another check.
  if (state.material == nullptr || current == nullptr || current->hasBackgroundObject) {
    return;
  }
  shared::MaterialAssignmentSettings assignment;
  if (state.textureTag != nullptr) {
    readTextureTag(assignment, state.textureTag);
  }
  assignment.MaterialId = PrydenIdUtils::getId(state.material);
  // The hash is taken after the tag values and the material id are in place; a field set later
  // would not be reflected in it.
  assignment.Hash = assignment.computeHash();
  const auto material = io->services().getOrParseMaterial(*this, state.material, true, false);
  if (!material) {
    return;
  }
  std::string texture;
  // An enabled diffuse channel decides alone: if it has no texture, the result is empty even when
  // the emissive channel has one.
  if (material->Diffuse.Enabled) {
    texture = material->Diffuse.Texture.Href;
  } else if (material->Emissive.Enabled) {
    texture = material->Emissive.Texture.Href;
  }
  shared::SceneSettings settings = *current;
  // Without a texture the name and assignment are still stored, but the flag stays false, so a
  // later call may replace them.
  settings.hasBackgroundObject = !texture.empty();
  settings.backgroundName = StringHelper::toStdString(state.material->GetName());
  settings.backgroundTexture = texture;
  settings.backgroundMaterial = assignment;
  tracking->setSceneSettings(settings);
}

}  // namespace pryden
