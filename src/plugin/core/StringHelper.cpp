/*
 * Converts host values to text, mostly for reading by people. Host strings pass through UTF-8 on
 * their way to standard and wide strings, and the other converters build on that step. Values are
 * written by type with the type's name behind them, containers entry by entry through the same
 * conversion. Flags, priorities and result codes are translated through fixed tables and ranges.
 * Missing nodes and unknown codes give an empty or fallback text instead of an error.
 */
#include "plugin/core/StringHelper.h"

#include <cstdint>
#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

#include "base/data/Text.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/NodeTypes.h"
#include "host/values/BaseContainer.h"

namespace pryden::StringHelper {

using namespace kvhost;

namespace {

struct TypeNames {
  Int32 code;
  const char* shortName;
  const char* upperName;
};

// One row serves two namings: typeName answers the second column, dataTypeName the third.
constexpr TypeNames kTypeNames[] = {
    {kDataNone, "nullptr", "NIL"},
    {kDataVoid, "void*", "VOID"},
    {kDataInt32, "int32", "LONG"},
    {kDataFloat, "double", "REAL"},
    {kDataTime, "BaseTime", "TIME"},
    {kDataVector, "Vector", "VECTOR"},
    {kDataMatrix, "Matrix", "MATRIX"},
    {kDataInt64, "int64", "LLONG"},
    {kDataByteArray, "byte[]", "BYTEARRAY"},
    {kDataString, "String", "STRING"},
    {kDataFilename, "Filename", "FILENAME"},
    {kDataContainer, "BaseContainer", "CONTAINER"},
    {kDataLink, "BaseLink", "ALIASLINK"},
    {kDataMarker, "Marker", "MARKER"},
    {kDataMissingPlugin, "Missing", "MISSING_PLUG"},
    {kDataUuid, "Unknown", "UUID"},
    {kDataCustom, "Custom", "CUSTOM_DATA_TYPE"},
    {kDataEnd, "End", "UNKNOWN"},
};

// Answers null for a code without a row; each caller then supplies the fallback in its own
// spelling, "Unknown" or "UNKNOWN".
const TypeNames* findType(Int32 code) {
  for (const auto& row : kTypeNames) {
    if (row.code == code) {
      return &row;
    }
  }
  return nullptr;
}

struct FlagWord {
  Int32 bit;
  const char* word;
};

// The order of the rows, not the value of the bits, is the order of the words in the text. Each
// word brings its own leading space, since setWords adds no separator.
constexpr FlagWord kCopyFlags[] = {
    {0x400, " document"},
    {0x4, " no_hierarchy"},
    {0x10, " no_bits"},
    {0x2000, " cache_build"},
    {0x20, " no_material_preview"},
    {0x80, " no_branches"},
    {0x800, " no_ngons"},
    {0x4000, " recursion_check"},
    {0x1, " private_identmarker"},
    {0x100, " private_no_internals"},
    {0x200, " private_no_plugin_layer"},
    {0x1000, " private_undo"},
    {0x8000, " private_container_copy_dirty"},
    {0x10000, " private_container_copy_identical"},
    {0x20000, " private_no_tags"},
    {0x40000, " private_delete"},
    {0x100000, " private_no_assets"},
    {0x200000, " private_no_result_assets"},
    {0x20000000, " private_bodypaint_nodata"},
    {0x40000000, " private_convertlayer"},
};

constexpr FlagWord kExecutionFlags[] = {
    {0x2, " ANIMATION"}, {0x8, " CACHEBUILDING"}, {0x10, " CAMERAONLY"}, {0x4, " EXPRESSION"},
    {0x20, " INDRAG"},   {0x40, " INMOVE"},       {0x80, " RENDER"},     {0x100, " ALLOW_PRIORITYSHIFT"},
};

// Joins the words of the bits that are set: with kCopyFlags, 0x14 gives " no_hierarchy no_bits".
// Bits without a row leave no trace.
template <std::size_t N>
std::string setWords(Int32 flags, const FlagWord (&words)[N]) {
  std::string text;
  for (const auto& word : words) {
    if ((flags & word.bit) != 0) {
      text += word.word;
    }
  }
  return text;
}

// Resolves a link in the given document, or in the active one when none is given. If that finds
// nothing, it tries once more without a document; when there was no document to begin with, the
// first try was already that one.
const BaseList2D* linkedNode(const GeData& value, const BaseDocument* document) {
  const BaseDocument* in = document != nullptr ? document : GetActiveDocument();
  if (const BaseList2D* node = value.GetLink(in)) {
    return node;
  }
  return in != nullptr ? value.GetLink(nullptr) : nullptr;
}

}  // namespace

std::string toStdString(const String& text) {
  const Int length = text.GetCStringLen(kEncodingUtf8);
  if (length <= 0) {
    return {};
  }
  // One byte more than the text for the terminating zero. The result is built from the buffer as a
  // C string, so it ends at the first zero byte.
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  text.GetCString(buffer.data(), length + 1, kEncodingUtf8);
  return std::string(buffer.data());
}

std::string toStdString(const Filename& name) { return toStdString(name.GetString()); }
std::string toStdString(const std::u16string& text) { return quillo::data::wstringToString(text); }
std::u16string toWString(const String& text) { return quillo::data::stringToWString(toStdString(text)); }
std::u16string toWString(const Filename& name) { return toWString(name.GetString()); }
std::u16string toWString(const std::string& text) { return quillo::data::stringToWString(text); }

// Semicolons separate the components, while matrixToString puts commas between whole vectors, so
// the two levels stay distinguishable in a matrix text.
String vectorToString(const Vector& vector, Int32 precision) {
  return String("(") + String::FloatToString(vector.x, -1, precision) + String(";") +
         String::FloatToString(vector.y, -1, precision) + String(";") + String::FloatToString(vector.z, -1, precision) +
         String(")");
}

std::string vectorToStdString(const Vector& vector, Int32 precision) {
  return toStdString(vectorToString(vector, precision));
}

// The three axis vectors come first and the offset last. The separator follows each comma, so " "
// keeps the matrix on one line and a line break would give one vector per line.
std::string matrixToString(const Matrix& matrix, const std::string& separator) {
  const std::string joint = "," + separator;
  return vectorToStdString(matrix.v1) + joint + vectorToStdString(matrix.v2) + joint + vectorToStdString(matrix.v3) +
         joint + vectorToStdString(matrix.off);
}

std::string typeName(Int32 code) {
  const TypeNames* row = findType(code);
  return row != nullptr ? row->shortName : "Unknown";
}

std::string dataTypeName(Int32 code) {
  const TypeNames* row = findType(code);
  return row != nullptr ? row->upperName : "UNKNOWN";
}

// Writes the value, then its type in brackets: the Int32 5 gives "5 [int32]". Two cases return
// early without the type: an empty value as "nullptr" and a link that finds no node as "null".
std::string to_string(const GeData& value, const BaseDocument* document) {
  const Int32 type = value.GetType();
  std::ostringstream text;
  // The classic locale keeps the decimal point and leaves out digit grouping, whatever global
  // locale the process has set.
  text.imbue(std::locale::classic());
  switch (type) {
    case kDataNone: return "nullptr";
    case kDataVoid:
      // Pads the address to 16 upper-case hex digits. The hex setting stays on the stream, but
      // only the type's name is written after it.
      text << std::uppercase << std::hex << std::setw(16) << std::setfill('0')
           << reinterpret_cast<std::uintptr_t>(value.GetVoid());
      break;
    case kDataInt32: text << value.GetInt32(); break;
    case kDataFloat: text << value.GetFloat(); break;
    case kDataTime: text << value.GetTime().Get() << " sec"; break;
    case kDataVector: text << vectorToStdString(value.GetVector()); break;
    case kDataMatrix: text << matrixToString(value.GetMatrix(), " "); break;
    case kDataInt64: text << value.GetInt64(); break;
    case kDataByteArray: text << "[???]"; break;
    case kDataString: text << toStdString(value.GetString()); break;
    case kDataFilename: text << toStdString(value.GetFilename()); break;
    case kDataLink: {
      const BaseList2D* node = linkedNode(value, document);
      if (node == nullptr) {
        return "null";
      }
      // Only nodes derived from kObjectBase are written with name and type; any other linked node
      // gives the fixed text.
      text << (node->IsInstanceOf(kObjectBase) ? nodeName(node) : "BaseList()");
      break;
    }
    default: text << "(\?\?\?)"; break;
  }
  text << " [" << typeName(type) << "]";
  return text.str();
}

std::string containerToString(const BaseContainer& container) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  for (Int index = 0; index < container.GetEntryCount(); ++index) {
    // An entry without data is skipped but still counts, so the printed index remains the entry's
    // position in the container. Links are resolved without a given document, which means against
    // the active one first.
    if (const GeData* value = container.GetIndexData(index)) {
      text << "[" << index << "] ID: " << container.GetIndexId(index) << " = " << to_string(*value) << "\n";
    }
  }
  return text.str();
}

std::string nodeName(const BaseList2D* node) {
  if (node == nullptr) {
    return {};
  }
  return toStdString(node->GetName()) + " <" + toStdString(node->GetTypeName()) + ">";
}

std::string guidToString(const BaseList2D* object) {
  if (object == nullptr) {
    return {};
  }
  std::ostringstream text;
  // Padding to 16 digits makes the cut after the eighth valid for small numbers too: 0x1a2b gives
  // "00000000-00001a2b".
  text << std::hex << std::setfill('0') << std::setw(16) << object->GetGUID();
  const std::string digits = text.str();
  return digits.substr(0, 8) + "-" + digits.substr(8);
}

// Two lower-case digits per byte, with a dash after every fourth byte except at the end: the five
// bytes 1 to 5 give "01020304-05", the first four alone "01020304".
std::string bytesToGroupedHex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
    if ((i + 1) % 4 == 0 && i + 1 < count) {
      text += '-';
    }
  }
  return text;
}

std::string markerToString(const BaseList2D* object) {
  // The order of the tests matters: the marker is reached only through an object that is not null,
  // and its data is asked for only once it is populated.
  if (object == nullptr || !object->GetMarker().IsPopulated() || object->GetMarker().GetData() == nullptr) {
    return {};
  }
  const GeMarker& marker = object->GetMarker();
  return bytesToGroupedHex(marker.GetData(), static_cast<std::size_t>(marker.GetSize()));
}

std::string uniqueIdToString(const BaseList2D* object) {
  const char* memory = nullptr;
  Int bytes = 0;
  // FindUniqueID fills `memory` and `bytes`, so they are tested only after it has succeeded. A
  // null pointer or a size that is not positive counts as no id.
  if (object == nullptr || !object->FindUniqueID(kUniqueIdApplicationId, memory, bytes) || memory == nullptr ||
      bytes <= 0) {
    return {};
  }
  return bytesToGroupedHex(reinterpret_cast<const unsigned char*>(memory), static_cast<std::size_t>(bytes));
}

// A text with words starts with a space, "0" does not. "0" means that no listed flag is set, which
// also covers a value with only unlisted bits.
std::string copyFlagsToString(Int32 flags) {
  const std::string words = setWords(flags, kCopyFlags);
  return words.empty() ? "0" : words;
}

// Unlike copyFlagsToString, "0" appears only when the value itself is 0; a value with only
// unlisted bits leaves the part after the prefix empty. The prefix's space and the word's own add
// up to two before the first word.
std::string executionFlagsToString(Int32 flags) {
  return std::string("EXECUTIONFLAGS: ") + (flags == 0 ? "0" : "") + setWords(flags, kExecutionFlags);
}

// Each bound is exclusive and the first match wins, so the tests must stay in ascending order:
// 1999 is INITIAL, 2000 to 2009 ANIMATION, 2010 ANIMATION_NLA. Negative priorities count as
// INITIAL, and only the largest Int32 value reaches FORCE.
std::string executionPriorityName(Int32 priority) {
  if (priority < 2000) {
    return "EXECUTIONPRIORITY_INITIAL";
  }
  if (priority < 2010) {
    return "EXECUTIONPRIORITY_ANIMATION";
  }
  if (priority < 3000) {
    return "EXECUTIONPRIORITY_ANIMATION_NLA";
  }
  if (priority < 4000) {
    return "EXECUTIONPRIORITY_EXPRESSION";
  }
  if (priority < 5000) {
    return "EXECUTIONPRIORITY_DYNAMICS";
  }
  if (priority < 2147483647) {
    return "EXECUTIONPRIORITY_GENERATOR";
  }
  return "EXECUTIONPRIORITY_FORCE";
}

// Only -1 to -8 have a text of their own. Zero and positive codes get the default, which differs
// from the "Unknown error" of -6.
std::string imageResultText(Int32 code) {
  switch (code) {
    case -1: return "Image does not exist";
    case -2: return "Image has the wrong type";
    case -3: return "Not enough memory";
    case -4: return "File error";
    case -5: return "Invalid file structure";
    case -6: return "Unknown error";
    case -7: return "Parameter error";
    case -8: return "Thread canceled while working";
    default: return "Unknown image result";
  }
}

}  // namespace pryden::StringHelper
