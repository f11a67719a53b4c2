/*
 * Translates between cpprest JSON values and the C++ scalars, GLM vectors and matrices of scene
 * records, in both directions. The keyed readers look a member up through memberOf and hand it to
 * a conversion that throws on a wrong JSON type; the composite parsers fetch their parts through
 * component or element and convert each with a scalar parser. The write functions build the same
 * shapes back, so a changed key or form has to change on both sides. The envelope functions wrap
 * or unwrap the outer object that names a record.
 */
#include "scenemodel/JsonSettingParser.h"

#include <cmath>
#include <limits>

#include "base/data/Text.h"

namespace pryden::shared {

using web::json::json_exception;
using web::json::value;

// These strings are built during static initialisation, so a static initialiser in another
// translation unit must not rely on them: the order between units is unspecified.
const utility::string_t JsonKeys::Camera = "Camera";
const utility::string_t JsonKeys::Instance = "Instance";
const utility::string_t JsonKeys::Light = "Light";
const utility::string_t JsonKeys::Version = "Version";
const utility::string_t JsonKeys::Material = "Material";
const utility::string_t JsonKeys::Mesh = "Mesh";
const utility::string_t JsonKeys::VolumeObject = "VolumeObject";
const utility::string_t JsonKeys::RenderSetting = "RenderSetting";
const utility::string_t JsonKeys::ViewportSetting = "ViewportSetting";
const utility::string_t JsonKeys::Scene = "Scene";
const utility::string_t JsonKeys::RenderComposition = "RenderComposition";

namespace {

// Static storage lets element and fieldOrNull return a reference that outlives the call when there
// is no member to refer to.
const value& nullValue() {
  static const value null = value::null();
  return null;
}

// Casting a double outside the target range is undefined behaviour, so NaN and both limits are
// dealt with before the cast. Examples: -2.9 gives -2, 3e9 gives 2147483647, and infinities end at
// the limits.
std::int32_t saturateToInt32(double x) {
  if (std::isnan(x)) {
    return 0;
  }
  const double truncated = std::trunc(x);
  if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(truncated);
}

// A component of a composite: by key in an object, by position in an array; missing reads as null.
const value& component(const value& composite, const utility::string_t& key) {
  if (!composite.is_object()) {
    throw json_exception("not an object");
  }
  return fieldOrNull(composite, key);
}

const value& element(const value& composite, std::size_t index) {
  if (!composite.is_array()) {
    throw json_exception("not an array");
  }
  const auto& array = composite.as_array();
  // A short array does not read as zeros: the null returned here makes the scalar parser throw
  // "not a number". Elements past those asked for are ignored, so [1, 2, 3, 4] read as a vec3
  // gives (1, 2, 3).
  return index < array.size() ? array.at(index) : nullValue();
}

glm::vec3 parseArrayVec3(const value& v) {
  return {parseFloat(element(v, 0)), parseFloat(element(v, 1)), parseFloat(element(v, 2))};
}

value arrayOf(std::initializer_list<float> components) {
  // The array is created at its final size, so the indexed assignments below fill existing slots.
  value array = value::array(components.size());
  std::size_t i = 0;
  for (float c : components) {
    array[i++] = writeFloat(c);
  }
  return array;
}

}  // namespace

bool parseBool(const value& v) {
  // There is no coercion: the number 1 or the string "true" throws.
  return v.as_bool();
}

std::int32_t parseInt(const value& v) {
  const auto& number = v.as_number();
  if (!number.is_integral()) {
    return saturateToInt32(number.to_double());
  }
  if (number.is_int32()) {
    return number.to_int32();
  }
  // Reached by integers that do not fit 32 bits, where being representable as uint64 tells the
  // sign: 3000000000 becomes 2147483647 and -3000000000 becomes -2147483648.
  return number.is_uint64() ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
}

std::int32_t parseIntTruncated(const value& v) {
  return saturateToInt32(v.as_double());
}

float parseFloat(const value& v) {
  return static_cast<float>(v.as_double());
}

double parseDouble(const value& v) {
  return v.as_double();
}

std::uint64_t parseUInt64(const value& v) {
  const auto& number = v.as_number();
  // Integers must not pass through a double, which holds 53 significant bits: 9007199254740993
  // would come back as 9007199254740992.
  if (number.is_integral()) {
    return number.to_uint64();
  }
  const double x = std::trunc(number.to_double());
  // Truncation comes first, so -0.5 ends here as well as NaN and the negative numbers.
  if (std::isnan(x) || x <= 0.0) {
    return 0;
  }
  constexpr double two63 = 9223372036854775808.0;
  // 2.0 * two63 is 2^64, the first value a uint64 cannot hold; casting it or anything larger would
  // be undefined.
  if (x >= 2.0 * two63) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  if (x >= two63) {
    // The upper half is converted in two parts, which keeps the cast value below 2^63: for 2^63 +
    // 2048 the cast yields 2048 and the integer addition restores 2^63. The subtraction is exact
    // in this range.
    return static_cast<std::uint64_t>(x - two63) + (std::uint64_t{1} << 63);
  }
  return static_cast<std::uint64_t>(x);
}

glm::dvec2 parseDVec2(const value& v) {
  return {parseDouble(component(v, "X")), parseDouble(component(v, "Y"))};
}

glm::ivec2 parseIVec2(const value& v) {
  return {parseInt(component(v, "X")), parseInt(component(v, "Y"))};
}

glm::ivec3 parseIVec3(const value& v) {
  return {parseInt(component(v, "X")), parseInt(component(v, "Y")), parseInt(component(v, "Z"))};
}

glm::vec2 parseVec2(const value& v) {
  return {parseFloat(component(v, "X")), parseFloat(component(v, "Y"))};
}

// The caller has to know which form the record uses, as nothing is detected: arrayForm expects [x,
// y, z], otherwise {"X":..,"Y":..,"Z":..}, and the wrong choice throws.
glm::vec3 parseVec3(const value& v, bool arrayForm) {
  if (arrayForm) {
    return parseArrayVec3(v);
  }
  return {parseFloat(component(v, "X")), parseFloat(component(v, "Y")), parseFloat(component(v, "Z"))};
}

glm::vec4 parseVec4(const value& v, bool arrayForm) {
  if (arrayForm) {
    return {parseFloat(element(v, 0)), parseFloat(element(v, 1)), parseFloat(element(v, 2)),
            parseFloat(element(v, 3))};
  }
  return {parseFloat(component(v, "X")), parseFloat(component(v, "Y")), parseFloat(component(v, "Z")),
          parseFloat(component(v, "W"))};
}

// GLM constructs from columns, so the array under "X" becomes m[0], not the first row.
glm::mat3 parseMat3(const value& v) {
  return glm::mat3(parseArrayVec3(component(v, "X")), parseArrayVec3(component(v, "Y")),
                   parseArrayVec3(component(v, "Z")));
}

// The fourth row is not stored in the JSON but supplied here as 0, 0, 0, 1. "T": [5, 6, 7]
// therefore becomes column m[3] = (5, 6, 7, 1). All four keys are needed, since a missing one
// reads as null and throws "not an array".
glm::mat4 parseAffineMatrix(const value& v) {
  return glm::mat4(glm::vec4(parseArrayVec3(component(v, "X")), 0.0f),
                   glm::vec4(parseArrayVec3(component(v, "Y")), 0.0f),
                   glm::vec4(parseArrayVec3(component(v, "Z")), 0.0f),
                   glm::vec4(parseArrayVec3(component(v, "T")), 1.0f));
}

// Unlike parseAffineMatrix, each column here is an object with X, Y and Z members, so the two
// layouts are not interchangeable.
glm::mat4 parseMatrix(const value& v) {
  return glm::mat4(glm::vec4(parseVec3(component(v, "Right")), 0.0f), glm::vec4(parseVec3(component(v, "Up")), 0.0f),
                   glm::vec4(parseVec3(component(v, "Forward")), 0.0f),
                   glm::vec4(parseVec3(component(v, "Translation")), 1.0f));
}

// An absent key and a member that is explicitly null look the same to the caller; use memberOf
// where the difference matters. The reference may point into the object and must not outlive it.
const value& fieldOrNull(const value& object, const utility::string_t& key) {
  if (object.is_object()) {
    const auto& members = object.as_object();
    const auto found = members.find(key);
    if (found != members.end()) {
      return found->second;
    }
  }
  return nullValue();
}

// The pointer leads into the object's own storage, so it is valid only while that object lives and
// its members are not added to or removed.
const value* memberOf(const value& object, const utility::string_t& key) {
  if (!object.is_object()) {
    return nullptr;
  }
  const auto& members = object.as_object();
  const auto found = members.find(key);
  return found == members.end() ? nullptr : &found->second;
}

// In this and the following readers an explicit null counts as present, so it reaches the
// conversion and throws instead of keeping the default. The conversion runs before the assignment,
// so a wrongly typed member leaves dst as it was.
void readBool(bool& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = parseBool(*m);
}

void readInt(std::int32_t& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = parseInt(*m);
}

void readIntTruncated(std::int32_t& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = parseIntTruncated(*m);
}

void readFloat(float& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = parseFloat(*m);
}

void readDouble(double& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = parseDouble(*m);
}

void readUInt64(std::uint64_t& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = parseUInt64(*m);
}

void readIdentifier(quillo::data::Identifier& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = quillo::data::Identifier{parseUInt64(*m)};
}

void readUuid(quillo::data::Uuid& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = quillo::data::uuidFromString(m->as_string());
}

void readString(std::string& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = m->as_string();
}

void readWString(std::u16string& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = quillo::data::stringToWString(m->as_string());
}

// The whole vector is converted before dst is assigned, so a bad Y cannot leave a new X beside an
// old Y. The keyed vector readers accept the object form only.
void readVec2(glm::vec2& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = parseVec2(*m);
}

void readVec3(glm::vec3& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = parseVec3(*m);
}

void readAffineTransform(glm::mat4& dst, const value& object, const utility::string_t& key) {
  if (const value* m = memberOf(object, key)) dst = parseAffineMatrix(*m);
}

value makeObject() {
  // Without insertion order cpprest keeps members sorted by key.
  return value::object(false);
}

value writeBool(bool v) {
  return value::boolean(v);
}

value writeInt(std::int32_t v) {
  return value::number(v);
}

value writeFloat(float v) {
  return value::number(static_cast<double>(v));
}

// Stored as an integer rather than a double, so large values keep their low bits and parseUInt64
// reads them back through its integral branch.
value writeUInt64(std::uint64_t v) {
  return value::number(v);
}

value writeIdentifier(const quillo::data::Identifier& id) {
  return value::number(id.value);
}

value writeUuid(const quillo::data::Uuid& uuid) {
  return value::string(quillo::data::uuidToString(uuid));
}

// Requires a platform where utility::string_t is a narrow std::string; the bytes are taken over
// without conversion.
value toJsonString(std::string_view utf8) {
  return value::string(utility::string_t(utf8));
}

value writeIVec2(const glm::ivec2& v) {
  value out = makeObject();
  out["X"] = value::number(v.x);
  out["Y"] = value::number(v.y);
  return out;
}

value writeVec2(const glm::vec2& v) {
  value out = makeObject();
  out["X"] = writeFloat(v.x);
  out["Y"] = writeFloat(v.y);
  return out;
}

value writeDVec2(const glm::dvec2& v) {
  value out = makeObject();
  out["X"] = value::number(v.x);
  out["Y"] = value::number(v.y);
  return out;
}

value writeIVec3(const glm::ivec3& v) {
  value out = makeObject();
  out["X"] = value::number(v.x);
  out["Y"] = value::number(v.y);
  out["Z"] = value::number(v.z);
  return out;
}

value writeVec3(const glm::vec3& v, bool arrayForm) {
  if (arrayForm) {
    return arrayOf({v.x, v.y, v.z});
  }
  value out = makeObject();
  out["X"] = writeFloat(v.x);
  out["Y"] = writeFloat(v.y);
  out["Z"] = writeFloat(v.z);
  return out;
}

value writeVec4(const glm::vec4& v, bool arrayForm) {
  if (arrayForm) {
    return arrayOf({v.x, v.y, v.z, v.w});
  }
  value out = makeObject();
  out["X"] = writeFloat(v.x);
  out["Y"] = writeFloat(v.y);
  out["Z"] = writeFloat(v.z);
  out["W"] = writeFloat(v.w);
  return out;
}

value writeMat3(const glm::mat3& m) {
  value out = makeObject();
  out["X"] = writeVec3(m[0], true);
  out["Y"] = writeVec3(m[1], true);
  out["Z"] = writeVec3(m[2], true);
  return out;
}

// The fourth component of each column is dropped, and parseAffineMatrix puts 0, 0, 0, 1 back. A
// matrix with any other bottom row, such as a projection, does not survive the round trip.
value writeAffineMatrix(const glm::mat4& m) {
  value out = makeObject();
  out["T"] = writeVec3(glm::vec3(m[3]), true);
  out["X"] = writeVec3(glm::vec3(m[0]), true);
  out["Y"] = writeVec3(glm::vec3(m[1]), true);
  out["Z"] = writeVec3(glm::vec3(m[2]), true);
  return out;
}

// The assignment order has no effect on the text: sorted members serialise as Forward, Right,
// Translation, Up.
value writeMatrix(const glm::mat4& m) {
  value out = makeObject();
  out["Right"] = writeVec3(glm::vec3(m[0]));
  out["Up"] = writeVec3(glm::vec3(m[1]));
  out["Forward"] = writeVec3(glm::vec3(m[2]));
  out["Translation"] = writeVec3(glm::vec3(m[3]));
  return out;
}

// Scalars count as having no content, even a non-empty string or a nonzero number.
bool hasContent(const value& v) {
  return (v.is_object() || v.is_array()) && v.size() > 0;
}

// {"Camera": {}} and {"Camera": 5} both give nothing, just like a missing key.
std::optional<value> keyedEnvelope(const value& document, const utility::string_t& key) {
  const value* m = memberOf(document, key);
  if (m == nullptr || !hasContent(*m)) {
    return std::nullopt;
  }
  return *m;
}

// {"Camera": null} gives an engaged optional that holds a JSON null, so callers must test the
// value as well as the optional.
std::optional<value> keyedEnvelopeAnyContent(const value& document, const utility::string_t& key) {
  const value* m = memberOf(document, key);
  if (m == nullptr) {
    return std::nullopt;
  }
  return *m;
}

std::optional<value> indexedEnvelope(value& document, const utility::string_t& key) {
  if (document.is_null() || !hasContent(document) || !document.is_object()) {
    return std::nullopt;
  }
  // The non-const operator[] inserts a null member for a missing key, which is why the document is
  // taken by mutable reference. The checks above keep it from being applied to a null or an array.
  // An empty record {} is still returned, unlike in keyedEnvelope.
  value& m = document[key];
  if (m.is_null()) {
    return std::nullopt;
  }
  return m;
}

std::optional<value> requiredEnvelope(const value& document, const utility::string_t& key) {
  if (document.is_null() || !hasContent(document)) {
    return std::nullopt;
  }
  // at() never inserts, so the document can stay const. {} has already returned nothing, while
  // {"Other": 1} throws here.
  const value& m = document.at(key);
  if (m.is_null()) {
    return std::nullopt;
  }
  return m;
}

// Inverse of the unwrapping functions; the record is taken by value and moved in, so a caller that
// moves its argument avoids a deep copy.
value makeEnvelope(const utility::string_t& key, value record) {
  value out = makeObject();
  out[key] = std::move(record);
  return out;
}

std::optional<value> parseJsonText(std::string_view utf8) {
  if (utf8.empty()) {
    return std::nullopt;
  }
  // Peers send UTF-8; reject anything else the way the UTF-16 conversion of a Windows peer would.
  (void)quillo::data::stringToWString(utf8);
  return value::parse(utility::string_t(utf8));
}

}  // namespace pryden::shared
