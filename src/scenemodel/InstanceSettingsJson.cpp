/*
 * Converts an instance to and from its JSON envelope. Members are read straight into a newly made
 * record, which is simply dropped if one of them throws, and keys that are absent leave the
 * defaults. Both transforms pass through the record's setters and accessors, which choose the
 * stream kind.
 */
#include "scenemodel/InstanceSettingsJson.h"

#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using quillo::data::animated_prev_curr;
using quillo::data::static_single_value;
using web::json::json_exception;
using web::json::value;

std::shared_ptr<InstanceSettings> parseInstanceSettings(const value& document) {
  if (!hasContent(document)) {
    return {};
  }
  if (!document.is_object()) {
    throw json_exception("not an object");
  }
  const value& object = fieldOrNull(document, JsonKeys::Instance);
  if (object.is_null()) {
    return {};
  }
  auto instance = std::make_shared<InstanceSettings>(quillo::data::nullIdentifier);
  readIdentifier(instance->id, object, "Id");
  readUInt64(instance->hash, object, "Hash");
  readIdentifier(instance->modelId, object, "ModelId");
  // Read before "PrevTransform", whose setter carries the current matrix over into the two-value
  // stream.
  if (object.has_field("Transform")) {
    instance->setCurrentTransform(parseAffineMatrix(object.at("Transform")));
  }
  if (object.has_field("PrevTransform")) {
    instance->setPreviousTransform(parseAffineMatrix(object.at("PrevTransform")));
  }
  if (object.has_field("Color")) {
    instance->color = parseVec4(object.at("Color"));
  }
  return instance;
}

value writeInstanceSettings(const InstanceSettings& instance) {
  value out = makeObject();
  out["Id"] = writeIdentifier(instance.id);
  out["Hash"] = writeUInt64(instance.hash);
  out["ModelId"] = writeIdentifier(instance.modelId);
  out["Transform"] = writeAffineMatrix(instance.currentTransform());
  // previousTransform() falls back to the current matrix, so without this test an instance with no
  // previous transform would be written with one and read back as having it.
  if (instance.hasPreviousTransform()) {
    out["PrevTransform"] = writeAffineMatrix(instance.previousTransform());
  }
  out["Color"] = writeVec4(instance.color);
  return makeEnvelope(JsonKeys::Instance, std::move(out));
}

}  // namespace pryden::shared
