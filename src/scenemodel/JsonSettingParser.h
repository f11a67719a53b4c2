#pragma once

// The JSON field layer every scene record is read and written with.
//
// Readers leave the destination unchanged when the key is absent (or the value read from is not an
// object), so a partial object updates a record's defaults. A present member of the wrong JSON type
// throws web::json::json_exception ("not a number", "not a boolean", "not a string",
// "not an object", "not an array"); the readers never catch it and never log. Numbers out of range
// for an integer destination saturate instead of wrapping. Stateless: any thread, but one document
// is not read from two threads at once (the indexed envelope may add a member to it).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <cpprest/json.h>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "base/data/Identifier.h"
#include "base/data/Uuid.h"

namespace pryden::shared {

// The envelope keys naming each record kind: {"Camera": {...}}.
struct JsonKeys {
  static const utility::string_t Camera;
  static const utility::string_t Instance;
  static const utility::string_t Light;
  static const utility::string_t Version;
  static const utility::string_t Material;
  static const utility::string_t Mesh;
  static const utility::string_t VolumeObject;
  static const utility::string_t RenderSetting;
  static const utility::string_t ViewportSetting;
  static const utility::string_t Scene;
  static const utility::string_t RenderComposition;
};

// Conversions of one JSON value.
bool parseBool(const web::json::value& value);
// Fractions truncate toward zero; values beyond 32 bits saturate.
std::int32_t parseInt(const web::json::value& value);
// Through a double, truncated toward zero, saturated.
std::int32_t parseIntTruncated(const web::json::value& value);
float parseFloat(const web::json::value& value);
double parseDouble(const web::json::value& value);
// Integers give their 64 bits as stored; doubles truncate toward zero, clamped to [0, 2^64 - 1].
std::uint64_t parseUInt64(const web::json::value& value);
glm::dvec2 parseDVec2(const web::json::value& value);
glm::ivec2 parseIVec2(const web::json::value& value);
glm::ivec3 parseIVec3(const web::json::value& value);
glm::vec2 parseVec2(const web::json::value& value);
glm::vec3 parseVec3(const web::json::value& value, bool arrayForm = false);
glm::vec4 parseVec4(const web::json::value& value, bool arrayForm = false);
glm::mat3 parseMat3(const web::json::value& value);
glm::mat4 parseAffineMatrix(const web::json::value& value);
// Frame form: columns (Right, 0), (Up, 0), (Forward, 0), (Translation, 1).
glm::mat4 parseMatrix(const web::json::value& value);

// The member when present, otherwise a shared null value.
const web::json::value& fieldOrNull(const web::json::value& object, const utility::string_t& key);
// The member when present, otherwise null (a non-object has no members).
const web::json::value* memberOf(const web::json::value& object, const utility::string_t& key);

// Keyed readers.
void readBool(bool& dst, const web::json::value& object, const utility::string_t& key);
void readInt(std::int32_t& dst, const web::json::value& object, const utility::string_t& key);
void readIntTruncated(std::int32_t& dst, const web::json::value& object, const utility::string_t& key);
void readFloat(float& dst, const web::json::value& object, const utility::string_t& key);
void readDouble(double& dst, const web::json::value& object, const utility::string_t& key);
void readUInt64(std::uint64_t& dst, const web::json::value& object, const utility::string_t& key);
void readIdentifier(quillo::data::Identifier& dst, const web::json::value& object, const utility::string_t& key);
// Throws std::runtime_error("invalid uuid string") on malformed text.
void readUuid(quillo::data::Uuid& dst, const web::json::value& object, const utility::string_t& key);
void readString(std::string& dst, const web::json::value& object, const utility::string_t& key);
void readWString(std::u16string& dst, const web::json::value& object, const utility::string_t& key);
void readVec2(glm::vec2& dst, const web::json::value& object, const utility::string_t& key);
void readVec3(glm::vec3& dst, const web::json::value& object, const utility::string_t& key);
void readAffineTransform(glm::mat4& dst, const web::json::value& object, const utility::string_t& key);

// Enumerations travel as 32-bit integers.
template <typename E>
  requires std::is_enum_v<E>
void readEnum(E& dst, const web::json::value& object, const utility::string_t& key) {
  std::int32_t raw = static_cast<std::int32_t>(dst);
  readInt(raw, object, key);
  dst = static_cast<E>(raw);
}

// Writers.
web::json::value makeObject();  // serialises its members in ascending key order
web::json::value writeBool(bool value);
web::json::value writeInt(std::int32_t value);
web::json::value writeFloat(float value);  // widened to double: 0.1f is written 0.10000000149011612
web::json::value writeUInt64(std::uint64_t value);
web::json::value writeIdentifier(const quillo::data::Identifier& id);
web::json::value writeUuid(const quillo::data::Uuid& uuid);
web::json::value toJsonString(std::string_view utf8);
web::json::value writeIVec2(const glm::ivec2& v);
web::json::value writeVec2(const glm::vec2& v);
web::json::value writeDVec2(const glm::dvec2& v);
web::json::value writeIVec3(const glm::ivec3& v);
web::json::value writeVec3(const glm::vec3& v, bool arrayForm = false);
web::json::value writeVec4(const glm::vec4& v, bool arrayForm = false);
web::json::value writeMat3(const glm::mat3& m);
web::json::value writeAffineMatrix(const glm::mat4& m);
web::json::value writeMatrix(const glm::mat4& m);

// Envelopes.
// An object with members or an array with elements.
bool hasContent(const web::json::value& value);
// A copy of document[key] when present and with content.
std::optional<web::json::value> keyedEnvelope(const web::json::value& document, const utility::string_t& key);
// document[key] whenever present, with or without content.
std::optional<web::json::value> keyedEnvelopeAnyContent(const web::json::value& document,
                                                        const utility::string_t& key);
// Nothing for a null or empty document; otherwise document[key] (added as null when missing), nothing
// when that is null.
std::optional<web::json::value> indexedEnvelope(web::json::value& document, const utility::string_t& key);
// Nothing for a null or empty document; a missing key throws json_exception("Key not found"); nothing
// for a null member.
std::optional<web::json::value> requiredEnvelope(const web::json::value& document, const utility::string_t& key);
web::json::value makeEnvelope(const utility::string_t& key, web::json::value record);
// Nothing for an empty text; otherwise the parsed document (throws json_exception on invalid JSON).
std::optional<web::json::value> parseJsonText(std::string_view utf8);

}  // namespace pryden::shared
