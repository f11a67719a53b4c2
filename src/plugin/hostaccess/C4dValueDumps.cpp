/*
 * Formats host values as text, for the host console or for a map of entries, and holds two small
 * helpers that send a command and switch off a sphere setting. printGeData and geDataToString
 * share textOf, so their texts differ only in the matrix suffix and for null. Matrices of both
 * kinds go through axisLine and number, which keeps their lines alike.
 */
#include "plugin/hostaccess/C4dValueDumps.h"

#include "host/nodes/BaseObject.h"
#include "host/plugins/CoreMessages.h"
#include "host/services/Console.h"
#include "host/values/GeData.h"
#include "plugin/core/StringHelper.h"

namespace pryden::C4dHelper {
namespace {

using kvhost::Int32;
using kvhost::String;

constexpr Int32 kSphereRenderPerfect = 1113;

// Used for single floats and matrix components; textOf passes the same -1 and -3 to
// VectorToString, so a change here must be made there too.
String number(double value) { return String::FloatToString(value, -1, -3); }

String axisLine(const char* label, double x, double y, double z) {
  return String(label) + "[" + number(x) + ", " + number(y) + ", " + number(z) + "]";
}

// The text must end with the opening parenthesis, since only the code and the closing one are
// added.
String codeInParentheses(const char* text, Int32 code) {
  return String(text) + String::IntToString(code) + ")";
}

// The value's text; `matrixSuffix` follows "[GeData]: Matrix" (the printed form goes on with the
// matrix's own lines).
String textOf(const kvhost::GeData& value, const char* matrixSuffix) {
  const Int32 type = value.GetType();
  switch (type) {
    case kvhost::kDataNone: return "[GeData]: Nil Type";
    case kvhost::kDataVoid: return "[GeData]: void Type";
    case kvhost::kDataInt32: return String("[GeData]: Int32 - ") + String::IntToString(value.GetInt32());
    case kvhost::kDataFloat: return String("[GeData]: Float - ") + number(value.GetFloat());
    case kvhost::kDataTime: return "[GeData]: Time type";
    case kvhost::kDataVector: {
      const kvhost::Vector v = value.GetVector();
      return String("[GeData]: Vector - ") + String::VectorToString(v.x, v.y, v.z, -1, -3);
    }
    case kvhost::kDataMatrix: return String("[GeData]: Matrix") + matrixSuffix;
    case kvhost::kDataInt64: return "[GeData]: Int64";
    case kvhost::kDataString: return String("[GeData]: String - ") + value.GetString();
    case kvhost::kDataFilename: return String("[GeData]: Filename - ") + value.GetFilename().GetString();
    case kvhost::kDataContainer: return "[GeData]: BaseContainer";
    case kvhost::kDataLink: return "[GeData]: BaseLink";
    case kvhost::kDataMissingPlugin: return codeInParentheses("[GeData]: Missing datatype plugin (", type);
    case kvhost::kDataCustom: return codeInParentheses("[GeData]: Custom data type > 1000000 (", type);
    // Printing the code lets a type without a case of its own still be told apart.
    default: return codeInParentheses("[GeData]: Could not read datatype (", type);
  }
}

}  // namespace

void printGeData(const kvhost::GeData* value) {
  if (value == nullptr) {
    return;
  }
  kvhost::GePrint(textOf(*value, " - "));
  // textOf gives only the heading of a matrix; printMatrix adds five lines, so a matrix takes six
  // in the console.
  if (value->GetType() == kvhost::kDataMatrix) {
    printMatrix(value->GetMatrix());
  }
}

// Null gives the word "null" here, while printGeData prints nothing for it.
String geDataToString(const kvhost::GeData* value) { return value != nullptr ? textOf(*value, "") : String("null"); }

void printMatrix(const kvhost::Matrix& m) {
  kvhost::GePrint("Cinema Matrix:");
  kvhost::GePrint(axisLine("Translation: ", m.off.x, m.off.y, m.off.z));
  kvhost::GePrint(axisLine("X-Axis: ", m.v1.x, m.v1.y, m.v1.z));
  kvhost::GePrint(axisLine("Y-Axis: ", m.v2.x, m.v2.y, m.v2.z));
  kvhost::GePrint(axisLine("Z-Axis: ", m.v3.x, m.v3.y, m.v3.z));
}

void printGlmMatrix(const glm::mat4& m) {
  kvhost::GePrint("GLM Matrix:");
  // glm matrices are indexed by column, so m[3] is the translation and m[0] to m[2] are the axes.
  // The fourth component of each column is not printed.
  kvhost::GePrint(axisLine("Translation: ", m[3].x, m[3].y, m[3].z));
  kvhost::GePrint(axisLine("X-Axis: ", m[0].x, m[0].y, m[0].z));
  kvhost::GePrint(axisLine("Y-Axis: ", m[1].x, m[1].y, m[1].z));
  kvhost::GePrint(axisLine("Z-Axis: ", m[2].x, m[2].y, m[2].z));
}

void printContainerEntry(Int32 id, const kvhost::GeData* value) {
  // Tested before the id is printed, so no id line stands without a value; printGeData's own test
  // would come too late.
  if (value == nullptr) {
    return;
  }
  kvhost::GePrint(String("EntryId: ") + String::IntToString(id));
  printGeData(value);
}

void storeContainerEntry(std::map<Int32, String>& entries, Int32 id, const kvhost::GeData* value) {
  // Assignment replaces the text of an id stored before. Null is handled here because
  // geDataToString would store "null" instead of the empty text.
  entries[id] = value != nullptr ? geDataToString(value) : String();
}

bool sendHostCommandMessage(Int32 commandId, std::optional<Int32> subId) {
  // The host's command call sends the 'CMci' core message with the command id and the sub-id.
  return subId ? kvhost::CallCommand(commandId, *subId) : kvhost::CallCommand(commandId);
}

bool turnOffSpherePerfect(std::vector<std::string>& names, kvhost::BaseObject* object) {
  // The type is tested before the container is read, because 1113 stands for this switch only on a
  // sphere.
  if (object != nullptr && object->GetType() == kvhost::kObjectSphere &&
      object->GetDataInstance()->GetBool(kSphereRenderPerfect)) {
    // Reached only when the switch was on, so names lists just the objects changed here, and a
    // second run over the same sphere adds nothing.
    names.push_back(StringHelper::toStdString(object->GetName()));
    object->GetDataInstance()->SetBool(kSphereRenderPerfect, false);
  }
  // In walkObjects a predicate's false ends the whole walk, so true is returned for objects that
  // are no spheres as well.
  return true;
}

}  // namespace pryden::C4dHelper
