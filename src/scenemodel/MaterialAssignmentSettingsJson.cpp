/*
 * Converts a material assignment to and from its bare JSON object. The reader starts from a
 * default assignment and overwrites the members present, handing the projection camera to the
 * camera reader after removing an optional envelope. The writer emits every member under the same
 * keys, so the two must be changed together.
 */
#include "scenemodel/MaterialAssignmentSettingsJson.h"

#include "scenemodel/JsonSettingParser.h"
#include "scenemodel/CameraSettingsJson.h"

namespace pryden::shared {

using web::json::value;

namespace {

// A value of another type is ignored instead of throwing: "TileEnabled": 1 leaves the default of
// true.
void readBoolIfBoolean(bool& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key); m && m->is_boolean()) {
    dst = m->as_bool();
  }
}

// The camera's own object: the value itself, or the inner object of a {"Camera": {...}} envelope as
// earlier writers produced it.
const value& projectionCameraObject(const value& projCamera) {
  // The size test keeps a real camera object from being taken for an envelope: {"Camera": {...}}
  // is unwrapped, while an object with any second member is used as it is. The result refers into
  // the argument, which must outlive it.
  if (projCamera.is_object() && projCamera.size() == 1) {
    if (const value* inner = memberOf(projCamera, JsonKeys::Camera); inner && inner->is_object()) {
      return *inner;
    }
  }
  return projCamera;
}

}  // namespace

std::shared_ptr<MaterialAssignmentSettings> parseMaterialAssignment(const value& j) {
  if (!j.is_object()) {
    return nullptr;
  }
  auto a = std::make_shared<MaterialAssignmentSettings>();
  readIdentifier(a->MaterialId, j, "MaterialId");
  readUInt64(a->Hash, j, "Hash");
  readInt(a->Projection, j, "Projection");
  readBoolIfBoolean(a->TileEnabled, j, "TileEnabled");
  readFloat(a->TilingU, j, "TilingU");
  readFloat(a->TilingV, j, "TilingV");
  readFloat(a->OffsetU, j, "OffsetU");
  readFloat(a->OffsetV, j, "OffsetV");
  readBoolIfBoolean(a->SeamlessRepeat, j, "SeamlessRepeat");
  readFloat(a->RepeatU, j, "RepeatU");
  readFloat(a->RepeatV, j, "RepeatV");
  // Without this member the assignment keeps its default camera.
  if (const value* camera = memberOf(j, "ProjCamera")) {
    a->ProjCamera = CameraSettings(quillo::data::nullIdentifier);
    readCameraSettingsFields(a->ProjCamera, projectionCameraObject(*camera));
  }
  readFloat(a->OutputAspectRatio, j, "OutputAspectRatio");
  readFloat(a->FilmAspectRatio, j, "FilmAspectRatio");
  readVec3(a->Position, j, "Position");
  readVec3(a->Size, j, "Size");
  readVec3(a->Rotation, j, "Rotation");
  return a;
}

value writeMaterialAssignment(const MaterialAssignmentSettings& a) {
  value j = makeObject();
  j["MaterialId"] = writeIdentifier(a.MaterialId);
  // Writes the stored hash; computeHash is not called, so the owner must have updated it
  // beforehand.
  j["Hash"] = writeUInt64(a.Hash);
  j["Projection"] = value::number(a.Projection);
  j["TileEnabled"] = value::boolean(a.TileEnabled);
  j["TilingU"] = writeFloat(a.TilingU);
  j["TilingV"] = writeFloat(a.TilingV);
  j["OffsetU"] = writeFloat(a.OffsetU);
  j["OffsetV"] = writeFloat(a.OffsetV);
  j["SeamlessRepeat"] = value::boolean(a.SeamlessRepeat);
  j["RepeatU"] = writeFloat(a.RepeatU);
  j["RepeatV"] = writeFloat(a.RepeatV);
  // Bare, as the reader takes it: an enveloped camera would come back as camera defaults.
  j["ProjCamera"] = writeCameraSettingsFields(a.ProjCamera);
  j["OutputAspectRatio"] = writeFloat(a.OutputAspectRatio);
  j["FilmAspectRatio"] = writeFloat(a.FilmAspectRatio);
  j["Position"] = writeVec3(a.Position);
  j["Size"] = writeVec3(a.Size);
  j["Rotation"] = writeVec3(a.Rotation);
  return j;
}

}  // namespace pryden::shared
