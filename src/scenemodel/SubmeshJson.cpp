/*
 * Converts mesh settings to and from their JSON envelope. Geometry arrays and their hashes are not
 * part of it, so a parsed mesh has empty geometry and zero array hashes until the repository
 * supplies them.
 */
#include "scenemodel/SubmeshJson.h"

#include "scenemodel/JsonSettingParser.h"
#include "scenemodel/MaterialAssignmentSettingsJson.h"
#include "scenemodel/detail/RecordFields.h"

namespace pryden::shared {

using web::json::value;

std::shared_ptr<Submesh> parseMeshSettings(const value& document) {
  const auto object = requiredEnvelope(document, JsonKeys::Mesh);
  if (!object) {
    return nullptr;
  }
  const value& j = *object;
  auto mesh = std::make_shared<Submesh>();
  readIdentifier(mesh->id, j, "Id");
  readString(mesh->Name, j, "Name");
  readIdentifier(mesh->MeshId, j, "MeshId");
  readString(mesh->MeshName, j, "MeshName");
  readString(mesh->HostPath, j, "HostPath");
  // Kept as sent only for now: updateHash overwrites it from the fields when the repository stores
  // the mesh.
  readUInt64(mesh->Hash, j, "Hash");
  readBool(mesh->IsVisible, j, "IsVisible");
  readInt(mesh->CullBackface, j, "CullBackface");
  readBool(mesh->CompositeBackground, j, "CompositeBackground");
  // Null or any other non-array value leaves the list empty.
  if (const value& ids = fieldOrNull(j, "ObjectCompositeId"); ids.is_array()) {
    mesh->ObjectCompositeId = detail::parseUInt32Array(ids);
  }
  if (const value& material = fieldOrNull(j, "Material"); !material.is_null()) {
    // A null or unparsable material keeps the default assignment, and the rest of the mesh is
    // still returned.
    if (auto assignment = parseMaterialAssignment(material)) {
      mesh->Material = *assignment;
    }
  }
  return mesh;
}

value writeMeshSettings(const Submesh& mesh) {
  value j = makeObject();
  j["Id"] = writeIdentifier(mesh.id);
  j["Name"] = toJsonString(mesh.Name);
  j["MeshId"] = writeIdentifier(mesh.MeshId);
  j["MeshName"] = toJsonString(mesh.MeshName);
  j["HostPath"] = toJsonString(mesh.HostPath);
  j["Hash"] = writeUInt64(mesh.Hash);
  j["IsVisible"] = value::boolean(mesh.IsVisible);
  j["CullBackface"] = value::number(mesh.CullBackface);
  j["CompositeBackground"] = value::boolean(mesh.CompositeBackground);
  // An empty list becomes null, which the reader's array check skips, so it comes back empty; a
  // list of 3 and 7 travels as an array.
  j["ObjectCompositeId"] =
      mesh.ObjectCompositeId.empty() ? value::null() : detail::writeUInt32Array(mesh.ObjectCompositeId);
  j["Material"] = writeMaterialAssignment(mesh.Material);
  return makeEnvelope(JsonKeys::Mesh, std::move(j));
}

}  // namespace pryden::shared
