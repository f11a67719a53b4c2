/*
 * Turns JSON values into the host's typed values and back, with a path such as "$.format" attached
 * to each complaint about the input. The reader keeps its first failure, and reads made after it
 * return false at once, so callers can chain them with && and look at the result at the end.
 * Containers recurse: container() reads entries through entry(), which hands the typed part to
 * data(), which may come back to container(). writeContainer() and writeData() mirror that
 * recursion and produce the shapes the reader accepts. Links go through callbacks on both sides, a
 * resolver when reading and a namer when writing, so nothing here needs to know the document's
 * nodes.
 */
#include "host/scenario/detail/FormReader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "host/scenario/DocumentFile.h"
#include "host/scenario/detail/JsonText.h"
#include "host/values/ColorProfile.h"
#include "host/values/Gradient.h"
#include "host/values/SplineData.h"
#include "logging/Log.h"

namespace kvhost::detail {
namespace {

using web::json::value;

// The names carry their article because they are put straight after "is expected, not " in the
// messages. The return after the switch covers a type value outside the listed cases.
const char* typeName(const value& v) {
  switch (v.type()) {
    case value::Null: return "null";
    case value::Boolean: return "a boolean";
    case value::Number: return "a number";
    case value::String: return "a text";
    case value::Array: return "an array";
    case value::Object: return "an object";
  }
  return "a value";
}

// Pairs a profile kind with its spelling in the file. data() searches by name and writeData() by
// kind, so one row serves both directions.
struct ProfileKindName {
  ColorProfileKind kind;
  const char* name;
};
constexpr ProfileKindName kProfileKinds[] = {{ColorProfileKind::SRGB, "sRGB"},
                                             {ColorProfileKind::SGray, "sGray"},
                                             {ColorProfileKind::LinearRGB, "linearRGB"},
                                             {ColorProfileKind::LinearGray, "linearGray"},
                                             {ColorProfileKind::Other, "other"}};
// The position in this list is the index given to SetInfo() and GetInfo(), so reordering it would
// swap the texts. Both loops over it count to 4, and the key list in data() repeats the names; a
// new text has to be added in all of these places.
constexpr const char* kProfileTexts[] = {"description", "vendor", "model", "copyright"};

// Cuts 32 digits at 8, 12, 16 and 20, which gives the groups 8-4-4-4-12 that readUuid() expects.
std::string uuidText(const Uuid& uuid) {
  const std::string hex = hexText(uuid.data(), uuid.size());
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

// Checks the length and the four dashes first, then decodes what is left: 36 characters less 4
// dashes are 32 digits. The target is written only when everything fits, so a refused text leaves
// it unchanged.
bool readUuid(const std::string& text, Uuid& uuid) {
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
    return false;
  }
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the dashes at the four fixed places are dropped. One anywhere else stays among the
    // digits and is left for readHex() to judge.
    if (i != 8 && i != 13 && i != 18 && i != 23) {
      digits += text[i];
    }
  }
  std::vector<UChar> bytes;
  // The size comparison must come before the copy, which writes as many bytes as were decoded into
  // a target of fixed size.
  if (!readHex(digits, bytes) || bytes.size() != uuid.size()) {
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), uuid.begin());
  return true;
}

}  // namespace

// Records only the first failure, since later ones are often just its consequences. The result is
// false in either case, so a caller can write "return fail(...)". An empty path stands for the
// root and becomes "$".
bool FormReader::fail(const std::string& path, const std::string& reason) {
  if (!failed()) {
    m_path = path.empty() ? "$" : path;
    m_reason = reason;
  }
  return false;
}

// Accepts an object whose keys all appear in the given list. It does not ask for any of them to be
// present: an empty object passes, and callers test for required members themselves.
bool FormReader::object(const value& v, const std::string& path, std::initializer_list<const char*> keys) {
  if (failed()) {
    return false;
  }
  if (!v.is_object()) {
    return fail(path, std::string("an object is expected, not ") + typeName(v));
  }
  const auto& members = v.as_object();
  std::string previous;
  bool first = true;
  for (const auto& [name, member] : members) {
    // Each name is compared with its predecessor only, so a repeated key is found when both stand
    // side by side, as in members sorted by name. The flag is needed because the previous name
    // starts out empty and would otherwise match a first key that is itself empty.
    if (!first && name == previous) {
      return fail(key(path, name.c_str()), "the key is given twice");
    }
    first = false;
    previous = name;
    bool known = false;
    for (const char* allowed : keys) {
      known = known || name == allowed;
    }
    if (!known) {
      return fail(key(path, name.c_str()), "unknown key");
    }
  }
  return true;
}

// The value must already be known to be an object, because as_object() throws on anything else. An
// absent member gives a null pointer, whereas a member that is JSON null gives a pointer to that
// null value. The pointer refers into the object and lives no longer than it.
const value* FormReader::member(const value& object, const char* name) {
  const auto& members = object.as_object();
  const auto it = members.find(name);
  return it == members.end() ? nullptr : &it->second;
}

// A negative size accepts any length; zero or more asks for exactly that many elements.
bool FormReader::array(const value& v, const std::string& path, int size) {
  if (failed()) {
    return false;
  }
  if (!v.is_array()) {
    return fail(path, std::string("an array is expected, not ") + typeName(v));
  }
  if (size >= 0 && v.as_array().size() != static_cast<std::size_t>(size)) {
    return fail(path, "wrong array size: " + std::to_string(size) + " elements are expected, not " +
                          std::to_string(v.as_array().size()));
  }
  return true;
}

// The base of the integer reads: int32() and uint32() call it first and then narrow the range. A
// number stored as floating point is refused even when it is whole, and so is an unsigned one
// above the signed 64-bit maximum.
bool FormReader::int64(const value& v, const std::string& path, Int64& out) {
  if (failed()) {
    return false;
  }
  if (!v.is_number() || !v.as_number().is_integral() || !v.as_number().is_int64()) {
    return fail(path, std::string("a 64-bit integer is expected, not ") + (v.is_number() ? "this number" : typeName(v)));
  }
  out = v.as_number().to_int64();
  return true;
}

// The range is tested on the wide value before the cast. 2147483648, for instance, is reported as
// not fitting instead of turning into another number. On failure the output keeps its old value.
bool FormReader::int32(const value& v, const std::string& path, Int32& out) {
  Int64 wide = 0;
  if (!int64(v, path, wide)) {
    return false;
  }
  if (wide < std::numeric_limits<Int32>::min() || wide > std::numeric_limits<Int32>::max()) {
    return fail(path, std::to_string(wide) + " does not fit 32 bits");
  }
  out = static_cast<Int32>(wide);
  return true;
}

bool FormReader::uint32(const value& v, const std::string& path, UInt32& out) {
  Int64 wide = 0;
  if (!int64(v, path, wide)) {
    return false;
  }
  // 4294967295 still passes, while -1 and 4294967296 are refused. Without the test for negatives,
  // the cast would turn -1 into 4294967295.
  if (wide < 0 || wide > std::numeric_limits<UInt32>::max()) {
    return fail(path, std::to_string(wide) + " is no unsigned 32-bit value");
  }
  out = static_cast<UInt32>(wide);
  return true;
}

bool FormReader::float64(const value& v, const std::string& path, Float& out) {
  if (failed()) {
    return false;
  }
  // Which JSON forms count as a float is left to readFloat(); the writers in turn pass their
  // floats through floatValue().
  if (!readFloat(v, out)) {
    return fail(path, std::string("a number is expected, not ") + typeName(v));
  }
  return true;
}

bool FormReader::boolean(const value& v, const std::string& path, Bool& out) {
  if (failed()) {
    return false;
  }
  if (!v.is_boolean()) {
    return fail(path, std::string("true or false is expected, not ") + typeName(v));
  }
  out = v.as_bool();
  return true;
}

bool FormReader::text(const value& v, const std::string& path, std::string& out) {
  if (failed()) {
    return false;
  }
  if (!v.is_string()) {
    return fail(path, std::string("a text is expected, not ") + typeName(v));
  }
  out = v.as_string();
  return true;
}

bool FormReader::hex(const value& v, const std::string& path, std::vector<UChar>& out) {
  std::string digits;
  if (!text(v, path, digits)) {
    return false;
  }
  if (!readHex(digits, out)) {
    return fail(path, "hexadecimal bytes (two digits a byte) are expected");
  }
  return true;
}

// Takes "0x" and 1 to 16 digits. A caller must not use the output after a failure: for "0x12g" the
// leading digits have already been stored as 0x12 when the trailing "g" is noticed.
bool FormReader::hex64(const value& v, const std::string& path, UInt64& out) {
  std::string digits;
  if (!text(v, path, digits)) {
    return false;
  }
  // The upper limit of 18 is the prefix plus 16 digits, so the number can't overflow 64 bits. The
  // lower limit makes sure at least one character follows the prefix.
  const bool prefixed = digits.size() > 2 && digits.size() <= 18 && digits[0] == '0' && digits[1] == 'x';
  if (prefixed) {
    // from_chars() doesn't accept a "0x" prefix in base 16, hence the skip of two characters. It
    // also stops quietly at the first character that is no digit, which is why the end pointer is
    // compared below.
    const auto [end, status] = std::from_chars(digits.data() + 2, digits.data() + digits.size(), out, 16);
    if (status == std::errc() && end == digits.data() + digits.size()) {
      return true;
    }
  }
  return fail(path, "a 64-bit value in hexadecimal (\"0x...\") is expected");
}

bool FormReader::vector(const value& v, const std::string& path, Vector& out) {
  if (!array(v, path, 3)) {
    return false;
  }
  // Reading stops at the first bad component, and the components before it have by then been
  // stored.
  return float64(v.at(0), index(path, 0), out.x) && float64(v.at(1), index(path, 1), out.y) &&
         float64(v.at(2), index(path, 2), out.z);
}

// All four vectors are required; no default is taken for a missing one.
bool FormReader::matrix(const value& v, const std::string& path, Matrix& out) {
  if (!object(v, path, {"off", "v1", "v2", "v3"})) {
    return false;
  }
  out = Matrix();
  // The pointers lead into the output matrix, so each part is read in place, and a failure halfway
  // leaves the earlier parts filled in.
  const std::pair<const char*, Vector*> parts[] = {{"off", &out.off}, {"v1", &out.v1}, {"v2", &out.v2}, {"v3", &out.v3}};
  for (const auto& [name, part] : parts) {
    const value* m = member(v, name);
    if (m == nullptr) {
      return fail(key(path, name), "missing");
    }
    if (!vector(*m, key(path, name), *part)) {
      return false;
    }
  }
  return true;
}

// Both members are optional, matching writeContainer(): a missing id means 0 and missing entries
// mean an empty container. Hence "{}" is a valid container.
bool FormReader::container(const value& v, const std::string& path, BaseContainer& out) {
  if (!object(v, path, {"id", "entries"})) {
    return false;
  }
  Int32 id = 0;
  if (const value* m = member(v, "id"); m && !int32(*m, key(path, "id"), id)) {
    return false;
  }
  // Replaces whatever the output held, so entries are never merged into old contents.
  out = BaseContainer(id);
  const value* entries = member(v, "entries");
  if (entries == nullptr) {
    return true;
  }
  const std::string entriesPath = key(path, "entries");
  if (!array(*entries, entriesPath)) {
    return false;
  }
  for (std::size_t i = 0; i < entries->as_array().size(); ++i) {
    if (!entry(entries->at(i), index(entriesPath, i), out)) {
      return false;
    }
  }
  return true;
}

// Reads one entry, whose id, type and value lie side by side in the same object. The key check
// made here also covers data(), which does not check for unknown keys itself.
bool FormReader::entry(const value& v, const std::string& path, BaseContainer& out) {
  if (!object(v, path, {"id", "type", "value"})) {
    return false;
  }
  const value* idValue = member(v, "id");
  Int32 id = 0;
  if (idValue == nullptr) {
    return fail(key(path, "id"), "missing");
  }
  if (!int32(*idValue, key(path, "id"), id)) {
    return false;
  }
  // An entry with neither type nor value is legal: it is the form writeContainer() gives an entry
  // whose data pointer is null. It differs from type "empty", which inserts a data object. A value
  // alone is an error, as nothing tells how to read it.
  if (member(v, "type") == nullptr) {
    if (member(v, "value") != nullptr) {
      return fail(key(path, "type"), "missing");
    }
    out.InsertEntryWithoutValue(id);
    return true;
  }
  GeData data;
  // The local variable hides the method of the same name, so the call has to go through this.
  if (!this->data(v, path, data)) {
    return false;
  }
  out.InsertData(id, data);
  return true;
}

// Reads the type name, checks it together with the presence of a value, and then picks the branch
// for that type. The value passed in must already be known to be an object, since member() relies
// on it.
bool FormReader::data(const value& v, const std::string& path, GeData& out) {
  if (failed()) {
    return false;
  }
  std::string type;
  const value* typeValue = member(v, "type");
  if (typeValue == nullptr) {
    return fail(key(path, "type"), "missing");
  }
  if (!text(*typeValue, key(path, "type"), type)) {
    return false;
  }
  const value* payload = member(v, "value");
  const std::string valuePath = key(path, "value");
  const bool noValue = type == "empty" || type == "void";
  if (noValue && payload != nullptr) {
    return fail(valuePath, "a value of type '" + type + "' holds nothing");
  }
  // These names must agree with the branches below; a new type needs an entry here as well as a
  // branch. The list is checked before the missing-value test so that a misspelt type is reported
  // as unknown, not as lacking its value.
  static const char* const kTypes[] = {"empty", "void", "int32", "int64", "float", "time", "vector", "matrix",
                                       "bytes", "string", "filename", "container", "link", "marker", "uuid",
                                       "gradient", "curve", "colorProfile", "raw", "custom"};
  if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes)) {
    return fail(key(path, "type"), "unknown value type '" + type + "'");
  }
  if (!noValue && payload == nullptr) {
    return fail(valuePath, "missing");
  }
  // Up to here a failure leaves the output untouched; from here on the old value is gone. Past the
  // two types without a value, the payload pointer is known to be non-null.
  out.Free();
  if (type == "empty") {
    return true;
  }
  if (type == "void") {
    out.SetVoid(nullptr);
    return true;
  }
  if (type == "int32") {
    Int32 n = 0;
    // The setter runs only after a successful read, and the comma expression then yields true
    // whatever the setter returns. The branches below use the same pattern.
    return int32(*payload, valuePath, n) && (out.SetInt32(n), true);
  }
  if (type == "int64") {
    Int64 n = 0;
    return int64(*payload, valuePath, n) && (out.SetInt64(n), true);
  }
  if (type == "float") {
    Float f = 0;
    return float64(*payload, valuePath, f) && (out.SetFloat(f), true);
  }
  // Numerator and denominator are read separately and both are required, so a time keeps its
  // fraction and is not reduced to a quotient.
  if (type == "time") {
    Float numerator = 0;
    Float denominator = 1;
    if (!object(*payload, valuePath, {"numerator", "denominator"})) {
      return false;
    }
    const value* n = member(*payload, "numerator");
    const value* d = member(*payload, "denominator");
    if (n == nullptr || d == nullptr) {
      return fail(valuePath, "a time has a numerator and a denominator");
    }
    return float64(*n, key(valuePath, "numerator"), numerator) &&
           float64(*d, key(valuePath, "denominator"), denominator) &&
           (out.SetTime(BaseTime(numerator, denominator)), true);
  }
  if (type == "vector") {
    Vector vec;
    return vector(*payload, valuePath, vec) && (out.SetVector(vec), true);
  }
  if (type == "matrix") {
    Matrix m;
    return matrix(*payload, valuePath, m) && (out.SetMatrix(m), true);
  }
  if (type == "bytes") {
    std::vector<UChar> bytes;
    return hex(*payload, valuePath, bytes) && (out.SetByteArray(std::move(bytes)), true);
  }
  if (type == "string" || type == "filename") {
    std::string s;
    if (!text(*payload, valuePath, s)) {
      return false;
    }
    type == "string" ? out.SetString(String(s)) : out.SetFilename(Filename(String(s)));
    return true;
  }
  if (type == "container") {
    BaseContainer c;
    return container(*payload, valuePath, c) && (out.SetContainer(c), true);
  }
  if (type == "link") {
    // JSON null is the written form of an empty link, so it is accepted before a resolver is
    // needed. Any text, by contrast, fails when no resolver is set.
    if (payload->is_null()) {
      out.SetBaseLink(BaseLink());
      return true;
    }
    std::string reference;
    ILinkTarget* target = nullptr;
    if (!text(*payload, valuePath, reference)) {
      return false;
    }
    if (!m_resolver) {
      return fail(valuePath, "no node has the reference '" + reference + "'");
    }
    // The resolver receives this reader and the path because a refusal has to be recorded by the
    // resolver: no reason is added here when it returns false.
    if (!m_resolver(*this, reference, valuePath, target)) {
      return false;
    }
    out.SetLink(target);
    return true;
  }
  if (type == "marker") {
    // Null stands for a marker without data, the counterpart of the IsPopulated() test in
    // writeData().
    if (payload->is_null()) {
      out.SetMarker(GeMarker());
      return true;
    }
    std::vector<UChar> bytes;
    return hex(*payload, valuePath, bytes) && (out.SetMarker(GeMarker(std::move(bytes))), true);
  }
  if (type == "uuid") {
    std::string s;
    Uuid uuid{};
    if (!text(*payload, valuePath, s)) {
      return false;
    }
    if (!readUuid(s, uuid)) {
      return fail(valuePath, "a UUID is written 8-4-4-4-12 hexadecimal digits");
    }
    out.SetUuid(uuid);
    return true;
  }
  if (type == "gradient") {
    if (!object(*payload, valuePath, {"knots"})) {
      return false;
    }
    Gradient gradient;
    // Without "knots" the gradient stays as constructed. Otherwise the knots are inserted in file
    // order, and a negative result from InsertKnot() is reported at the position of that knot.
    if (const value* knots = member(*payload, "knots")) {
      const std::string knotsPath = key(valuePath, "knots");
      if (!array(*knots, knotsPath)) {
        return false;
      }
      for (std::size_t i = 0; i < knots->as_array().size(); ++i) {
        const value& knot = knots->at(i);
        const std::string knotPath = index(knotsPath, i);
        GradientKnot k;
        if (!object(knot, knotPath, {"position", "color"})) {
          return false;
        }
        const value* position = member(knot, "position");
        const value* color = member(knot, "color");
        if (position == nullptr || color == nullptr) {
          return fail(knotPath, "a knot has a position and a color");
        }
        if (!float64(*position, key(knotPath, "position"), k.position) || !vector(*color, key(knotPath, "color"), k.color)) {
          return false;
        }
        if (gradient.InsertKnot(k) < 0) {
          return fail(key(knotPath, "position"), "a knot's position is a number");
        }
      }
    }
    out.SetCustomDataType(gradient);
    return true;
  }
  if (type == "curve") {
    if (!object(*payload, valuePath, {"points"})) {
      return false;
    }
    SplineData curve;
    if (const value* points = member(*payload, "points")) {
      const std::string pointsPath = key(valuePath, "points");
      if (!array(*points, pointsPath)) {
        return false;
      }
      for (std::size_t i = 0; i < points->as_array().size(); ++i) {
        const value& point = points->at(i);
        const std::string pointPath = index(pointsPath, i);
        Float x = 0.0;
        Float y = 0.0;
        // The size test has to come first in this chain, because at(0) and at(1) need an array
        // with two elements.
        if (!array(point, pointPath, 2) || !float64(point.at(0), index(pointPath, 0), x) ||
            !float64(point.at(1), index(pointPath, 1), y)) {
          return false;
        }
        if (curve.InsertKnot(x, y) < 0) {
          return fail(pointPath, "a point's coordinates are numbers");
        }
      }
    }
    out.SetCustomDataType(curve);
    return true;
  }
  if (type == "colorProfile") {
    if (!object(*payload, valuePath, {"kind", "description", "vendor", "model", "copyright"})) {
      return false;
    }
    ColorProfile profile;
    // Each key is optional, and one left out keeps what a newly constructed profile has. A kind
    // that is given must match a name in the table exactly, including case.
    if (const value* kind = member(*payload, "kind")) {
      std::string name;
      if (!text(*kind, key(valuePath, "kind"), name)) {
        return false;
      }
      bool known = false;
      for (const auto& entry : kProfileKinds) {
        if (name == entry.name) {
          profile.setKind(entry.kind);
          known = true;
        }
      }
      if (!known) {
        return fail(key(valuePath, "kind"), "unknown profile kind '" + name + "'");
      }
    }
    for (Int32 i = 0; i < 4; ++i) {
      if (const value* t = member(*payload, kProfileTexts[i])) {
        std::string s;
        if (!text(*t, key(valuePath, kProfileTexts[i]), s)) {
          return false;
        }
        profile.SetInfo(i, String(s));
      }
    }
    out.SetCustomDataType(profile);
    return true;
  }
  // The two types share the shape with a code but differ in what survives. "raw" carries the bytes
  // of a value, while "custom" carries only the code and comes back as that type's default.
  if (type == "raw" || type == "custom") {
    const bool raw = type == "raw";
    if (!object(*payload, valuePath, {"code", "bytes"})) {
      return false;
    }
    const value* code = member(*payload, "code");
    Int32 typeCode = 0;
    if (code == nullptr) {
      return fail(key(valuePath, "code"), "missing");
    }
    if (!int32(*code, key(valuePath, "code"), typeCode)) {
      return false;
    }
    if (!raw) {
      if (member(*payload, "bytes") != nullptr) {
        return fail(key(valuePath, "bytes"), "a custom value holds no bytes");
      }
      GeData made = GeData::MakeDefault(typeCode);
      // A default that comes out as raw bytes means the host has no such type, and a code below
      // kDataCustom is no custom type even if a default can be made for it.
      if (made.GetRaw() != nullptr || typeCode < kDataCustom) {
        return fail(key(valuePath, "code"), std::to_string(typeCode) + " is no custom data type this host knows");
      }
      out = made;
      return true;
    }
    std::vector<UChar> bytes;
    // Missing bytes give an empty vector, which is how writeData() expresses a raw value of length
    // zero.
    if (const value* b = member(*payload, "bytes"); b && !hex(*b, key(valuePath, "bytes"), bytes)) {
      return false;
    }
    // SetRaw() has the last word on the code: a type that isn't kept as raw bytes is refused, so
    // it can't be brought in under this name.
    if (!out.SetRaw(typeCode, std::move(bytes))) {
      return fail(key(valuePath, "code"), "values of type " + std::to_string(typeCode) + " are not kept as raw bytes");
    }
    return true;
  }
  return fail(key(path, "type"), "unknown value type '" + type + "'");
}

// Checks the two header members of a root object, format before version, so a file of another kind
// is reported as such and not as a version problem. Other keys are not looked at; a caller that
// wants them checked has to do it.
bool readFormat(FormReader& reader, const value& root, const char* format) {
  if (!root.is_object()) {
    // Called only for its failure: the root is no object, so object() records the message that
    // names the actual type and returns false.
    return reader.object(root, "$", {});
  }
  const value* formatValue = FormReader::member(root, "format");
  const value* versionValue = FormReader::member(root, "version");
  std::string text;
  Int32 version = 0;
  if (formatValue == nullptr) {
    return reader.fail("$.format", "missing");
  }
  if (!reader.text(*formatValue, "$.format", text)) {
    return false;
  }
  if (text != format) {
    return reader.fail("$.format", "the format is '" + text + "', not '" + format + "'");
  }
  if (versionValue == nullptr) {
    return reader.fail("$.version", "missing");
  }
  if (!reader.int32(*versionValue, "$.version", version)) {
    return false;
  }
  // Only an exact match passes, so both older and newer versions are refused.
  if (version != DocumentFile::kVersion) {
    return reader.fail("$.version", "version " + std::to_string(version) + " is not read by this host (it reads " +
                                        std::to_string(DocumentFile::kVersion) + ")");
  }
  return true;
}

web::json::value writeVector(const Vector& v) {
  return value::array({floatValue(v.x), floatValue(v.y), floatValue(v.z)});
}

// Writes the four keys matrix() requires.
web::json::value writeMatrix(const Matrix& m) {
  value out = orderedObject();
  out["off"] = writeVector(m.off);
  out["v1"] = writeVector(m.v1);
  out["v2"] = writeVector(m.v2);
  out["v3"] = writeVector(m.v3);
  return out;
}

// Pads to 16 digits, so 255 becomes "0x00000000000000ff". That is 18 characters, the longest text
// hex64() takes, and fits the buffer with its terminating zero.
web::json::value hex64Value(UInt64 v) {
  char buffer[24];
  std::snprintf(buffer, sizeof(buffer), "0x%016llx", static_cast<unsigned long long>(v));
  return value::string(buffer);
}

// Leaves out an id of 0 and an empty entry list, since container() restores exactly these when the
// keys are absent.
web::json::value writeContainer(const BaseContainer& container, const LinkNamer& linkReference) {
  value out = orderedObject();
  if (container.GetId() != 0) {
    out["id"] = value::number(container.GetId());
  }
  if (container.GetEntryCount() == 0) {
    return out;
  }
  value entries = value::array();
  std::size_t n = 0;
  for (Int i = 0; i < container.GetEntryCount(); ++i) {
    const GeData* data = container.GetIndexData(i);
    value entry = orderedObject();
    entry["id"] = value::number(container.GetIndexId(i));
    if (data != nullptr) {
      // The result is kept in a named variable because as_object() returns a reference into it;
      // looping over a temporary's members would read a destroyed object.
      const value typed = writeData(*data, linkReference);
      // The typed members are laid flat beside the id, as entry() expects: an integer 7 under id 5
      // becomes id 5, type "int32", value 7.
      for (const auto& [k, member] : typed.as_object()) {
        entry[k] = member;
      }
    }
    // Writing at the index just past the end makes the JSON array grow by one. Counting up without
    // gaps leaves no null elements behind.
    entries[n++] = entry;
  }
  out["entries"] = entries;
  return out;
}

web::json::value writeData(const GeData& data, const LinkNamer& linkReference) {
  value out = orderedObject();
  const auto typed = [&](const char* type, value payload) {
    out["type"] = value::string(type);
    out["value"] = std::move(payload);
  };
  // Raw values are handled before the switch so that they go out with their bytes; one with a code
  // the switch doesn't list would otherwise end at the bottom, where only the code is written.
  if (const std::vector<UChar>* raw = data.GetRaw()) {
    value payload = orderedObject();
    payload["code"] = value::number(data.GetType());
    if (!raw->empty()) {
      payload["bytes"] = value::string(hexText(raw->data(), raw->size()));
    }
    typed("raw", payload);
    return out;
  }
  switch (data.GetType()) {
    case kDataNone: out["type"] = value::string("empty"); return out;
    case kDataVoid:
      // A pointer means nothing outside the running process, so only the type is written, and
      // reading it back gives a null pointer.
      LOG_IF(WARNING, data.GetVoid() != nullptr) << "[Host] document file: a pointer value is written as a null pointer";
      out["type"] = value::string("void");
      return out;
    case kDataInt32: typed("int32", value::number(data.GetInt32())); return out;
    case kDataInt64: typed("int64", value::number(data.GetInt64())); return out;
    case kDataFloat: typed("float", floatValue(data.GetFloat())); return out;
    case kDataTime: {
      value time = orderedObject();
      time["numerator"] = floatValue(data.GetTime().GetNumerator());
      time["denominator"] = floatValue(data.GetTime().GetDenominator());
      typed("time", time);
      return out;
    }
    case kDataVector: typed("vector", writeVector(data.GetVector())); return out;
    case kDataMatrix: typed("matrix", writeMatrix(data.GetMatrix())); return out;
    case kDataByteArray: {
      const auto* bytes = data.GetByteArray();
      typed("bytes", value::string(hexText(bytes->data(), bytes->size())));
      return out;
    }
    case kDataString: typed("string", value::string(data.GetString().utf8())); return out;
    case kDataFilename: typed("filename", value::string(data.GetFilename().GetString().utf8())); return out;
    case kDataContainer: typed("container", writeContainer(*data.GetContainer(), linkReference)); return out;
    // The namer decides what is written; for data() to read it back it must be null or a text the
    // resolver knows.
    case kDataLink: typed("link", linkReference(*data.GetBaseLink())); return out;
    case kDataMarker: {
      const GeMarker* marker = data.GetMarker();
      typed("marker", marker->IsPopulated() ? value::string(hexText(marker->GetData(), static_cast<std::size_t>(marker->GetSize())))
                                            : value::null());
      return out;
    }
    case kDataUuid: typed("uuid", value::string(uuidText(*data.GetUuid()))); return out;
    // The remaining types are told apart by asking for each custom class in turn; a null result
    // passes on to the next one.
    default: break;
  }
  if (const auto* gradient = data.GetCustomData<Gradient>()) {
    value knots = value::array();
    for (Int32 i = 0; i < gradient->GetKnotCount(); ++i) {
      value knot = orderedObject();
      knot["position"] = floatValue(gradient->GetKnot(i).position);
      knot["color"] = writeVector(gradient->GetKnot(i).color);
      knots[static_cast<std::size_t>(i)] = knot;
    }
    value payload = orderedObject();
    payload["knots"] = knots;
    typed("gradient", payload);
    return out;
  }
  if (const auto* curve = data.GetCustomData<SplineData>()) {
    value points = value::array();
    for (Int32 i = 0; i < curve->GetKnotCount(); ++i) {
      value point = value::array();
      point[0] = floatValue(curve->GetKnot(i).x);
      point[1] = floatValue(curve->GetKnot(i).y);
      points[static_cast<std::size_t>(i)] = point;
    }
    value payload = orderedObject();
    payload["points"] = points;
    typed("curve", payload);
    return out;
  }
  if (const auto* profile = data.GetCustomData<ColorProfile>()) {
    value payload = orderedObject();
    // A kind that isn't in the table leaves the key out, and the reader then keeps the kind of a
    // new profile. The four texts are written even when empty.
    for (const auto& entry : kProfileKinds) {
      if (entry.kind == profile->kind()) {
        payload["kind"] = value::string(entry.name);
      }
    }
    for (Int32 i = 0; i < 4; ++i) {
      payload[kProfileTexts[i]] = value::string(profile->GetInfo(i).utf8());
    }
    typed("colorProfile", payload);
    return out;
  }
  // The last resort for a custom type without a form of its own: its contents are not stored, and
  // reading the file makes a default value from the code. The warning is the only trace of that
  // loss.
  LOG(WARNING) << "[Host] document file: custom data of type " << data.GetType() << " is written as its default";
  value payload = orderedObject();
  payload["code"] = value::number(data.GetType());
  typed("custom", payload);
  return out;
}

}  // namespace kvhost::detail
