#pragma once

#include <string>

#include "host/values/GeData.h"

namespace kvhost {
class BaseContainer;
class BaseDocument;
class BaseList2D;
}  // namespace kvhost

// Host text into the plug-in's own text (UTF-8 in std::string, UTF-16 in std::u16string, the
// project's wide text), and the text forms of host values that log lines use. Stateless: any thread
// that may call the host's string functions may call these.
namespace pryden::StringHelper {

// The host's application id under which it keeps an object's unique id.
inline constexpr kvhost::Int32 kUniqueIdApplicationId = 200000219;

// UTF-8 through the host's narrow conversion (encoding selector 4); an empty text gives "".
std::string toStdString(const kvhost::String& text);
std::string toStdString(const kvhost::Filename& name);
// Throws std::range_error("bad conversion") for text that is not valid UTF-16.
std::string toStdString(const std::u16string& text);
// Host text never holds invalid UTF-8, so these cannot fail.
std::u16string toWString(const kvhost::String& text);
std::u16string toWString(const kvhost::Filename& name);
// Throws std::range_error("bad conversion") for text that is not valid UTF-8.
std::u16string toWString(const std::string& text);

// "(x;y;z)", each component without exponent with `precision` digits after the point, or in the
// host's shortest form for -1 (1.0 gives "1").
kvhost::String vectorToString(const kvhost::Vector& vector, kvhost::Int32 precision = -1);
std::string vectorToStdString(const kvhost::Vector& vector, kvhost::Int32 precision = -1);
// The x, y and z axes, then the offset, each "(x;y;z)", joined by "," and the separator.
std::string matrixToString(const kvhost::Matrix& matrix, const std::string& separator = " ");

// The value's text and " [<typeName>]"; an empty value is "nullptr" alone, an empty link (or one
// whose node is gone) "null" alone. A link shows the linked node by nodeName when it is an object
// (an instance of 5155), else "BaseList()"; it is resolved in `document`, or the active document
// when none is given, or among nodes in no document.
std::string to_string(const kvhost::GeData& value, const kvhost::BaseDocument* document = nullptr);
// Short and upper-case names of a data type code; "Unknown" and "UNKNOWN" for other codes.
std::string typeName(kvhost::Int32 code);
std::string dataTypeName(kvhost::Int32 code);
// One line "[<n>] ID: <id> = <to_string>" per entry that has a value, n counting every entry.
std::string containerToString(const kvhost::BaseContainer& container);
// "<name> <<type name>>"; "" for none.
std::string nodeName(const kvhost::BaseList2D* node);

// The object's GUID as "xxxxxxxx-xxxxxxxx" (lower-case hexadecimal); "" for none.
std::string guidToString(const kvhost::BaseList2D* object);
// The bytes of the object's marker (or of its unique id under kUniqueIdApplicationId) as lower-case
// hexadecimal pairs, "-" after every fourth byte but the last; "" for none or no bytes.
std::string markerToString(const kvhost::BaseList2D* object);
std::string uniqueIdToString(const kvhost::BaseList2D* object);
std::string bytesToGroupedHex(const unsigned char* bytes, std::size_t count);

// The words of the set copy flags, each with a leading blank; "0" when none is set.
std::string copyFlagsToString(kvhost::Int32 flags);
// "EXECUTIONFLAGS: ", then "0" for none, then the words of the set flags.
std::string executionFlagsToString(kvhost::Int32 flags);
std::string executionPriorityName(kvhost::Int32 priority);
// The text of an image operation's result code; "Unknown image result" for success and others.
std::string imageResultText(kvhost::Int32 code);

}  // namespace pryden::StringHelper
