/*
 * Converts scene settings to and from their JSON envelope. Reading starts from a
 * default-constructed value that needs only the scene's UUID, then fills in what the document
 * carries, with the background handled by its own helper. The text overload parses first and hands
 * over to the value overload, so both follow the same rules. Writing builds the nested tool and
 * background objects before moving them into the scene object. The source tool tag and colour mode
 * take no part in either direction, so a parsed scene holds their defaults.
 */
#include "scenemodel/SceneSettingsJson.h"

#include "base/data/Text.h"
#include "scenemodel/JsonSettingParser.h"
#include "scenemodel/MaterialAssignmentSettingsJson.h"

namespace pryden::shared {

using web::json::value;

namespace {

void readBackground(SceneSettings& s, const value& background) {
  if (const value* color = memberOf(background, "Color")) {
    s.backgroundColor = parseVec3(*color);
  }
  readFloat(s.backgroundOpacity, background, "Opacity");
  readBool(s.hasBackgroundObject, background, "HasBackgroundObject");
  readString(s.backgroundTexture, background, "BackgroundTexture");
  readString(s.backgroundName, background, "BackgroundName");
  if (const value* material = memberOf(background, "Material")) {
    // An assignment that can't be parsed leaves the material the settings already had.
    if (auto assignment = parseMaterialAssignment(*material)) {
      s.backgroundMaterial = *assignment;
    }
  }
}

}  // namespace

std::shared_ptr<SceneSettings> parseSceneSettings(const value& document) {
  const auto object = keyedEnvelope(document, JsonKeys::Scene);
  if (!object) {
    return nullptr;
  }
  const value& j = *object;
  const value* sceneId = memberOf(j, "Id");
  // Checked before as_string, which throws on any other JSON type: an Id of 42 gives an empty
  // result here, while a string that is no UUID throws below.
  if (sceneId == nullptr || !sceneId->is_string()) {
    return nullptr;
  }
  auto s = std::make_shared<SceneSettings>(quillo::data::uuidFromString(sceneId->as_string()));
  readWString(s->name, j, "Name");
  readInt(s->renderTarget, j, "RenderTarget");
  readIdentifier(s->previewMaterialId, j, "PreviewMaterialId");
  // Optional, unlike Id: when it is absent or not a string, the nil UUID stays.
  if (const value* documentId = memberOf(j, "DocumentSceneId"); documentId && documentId->is_string()) {
    s->documentSceneId = quillo::data::uuidFromString(documentId->as_string());
  }
  // Without a tool object the id stays "?" and the three version numbers stay -1.
  if (const value& tool = fieldOrNull(j, "SourceTool"); !tool.is_null()) {
    readString(s->sourceToolId, tool, "Id");
    readInt(s->sourceToolMajorVersion, tool, "MajorVersion");
    readInt(s->sourceToolMinorVersion, tool, "MinorVersion");
    readInt(s->sourceToolPatchVersion, tool, "PatchVersion");
  }
  if (const value* background = memberOf(j, "Background")) {
    readBackground(*s, *background);
  }
  readFloat(s->unitMillimetres, j, "UnitMillimetres");
  return s;
}

std::shared_ptr<SceneSettings> parseSceneSettings(std::string_view utf8) {
  const auto document = parseJsonText(utf8);
  // Text that yields no document gives the same empty pointer as a document without a usable
  // scene.
  return document ? parseSceneSettings(*document) : nullptr;
}

value writeSceneSettings(const SceneSettings& s) {
  value j = makeObject();
  j["Id"] = writeUuid(s.id);
  // The name is held as UTF-16 and the other strings as UTF-8, so only this one is converted
  // first.
  j["Name"] = toJsonString(quillo::data::wstringToString(s.name));
  j["RenderTarget"] = value::number(s.renderTarget);
  j["PreviewMaterialId"] = writeIdentifier(s.previewMaterialId);
  j["DocumentSceneId"] = writeUuid(s.documentSceneId);
  value tool = makeObject();
  tool["Id"] = toJsonString(s.sourceToolId);
  tool["MajorVersion"] = value::number(s.sourceToolMajorVersion);
  tool["MinorVersion"] = value::number(s.sourceToolMinorVersion);
  tool["PatchVersion"] = value::number(s.sourceToolPatchVersion);
  j["SourceTool"] = std::move(tool);
  value background = makeObject();
  background["Color"] = writeVec3(s.backgroundColor);
  background["Opacity"] = writeFloat(s.backgroundOpacity);
  background["HasBackgroundObject"] = value::boolean(s.hasBackgroundObject);
  // Written whatever the flag holds: the reader takes them and the content hash covers them, so
  // leaving them out would change the record (and the scene hash) on a round trip.
  background["BackgroundTexture"] = toJsonString(s.backgroundTexture);
  background["BackgroundName"] = toJsonString(s.backgroundName);
  background["Material"] = writeMaterialAssignment(s.backgroundMaterial);
  j["Background"] = std::move(background);
  // Leaving out 10.0 loses nothing, since a parsed scene starts with that default; 25.4 would be
  // written.
  if (s.unitMillimetres != SceneSettings::kCentimetre) {
    j["UnitMillimetres"] = writeFloat(s.unitMillimetres);
  }
  return makeEnvelope(JsonKeys::Scene, std::move(j));
}

}  // namespace pryden::shared
