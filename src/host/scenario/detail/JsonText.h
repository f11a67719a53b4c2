#pragma once

#include <cpprest/json.h>

#include <string>
#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost::detail {

// An object that keeps its keys in the order they were set (the writers' forms read best in their
// own order).
web::json::value orderedObject();

// The text of a JSON value as the test host writes its files: two blanks of indent per level, an
// array of numbers on one line, one of other scalars too while that line stays within 100 characters,
// an object of plain members (scalars, arrays of numbers) on one line
// when that line stays within 100 characters, keys in their stored order, texts in UTF-8 with
// only '"', '\' and control characters escaped; integers as they are, floating-point numbers in the
// shortest form that reads back as the same double, with ".0" where that form looks like an
// integer. Ends with a line feed.
std::string jsonText(const web::json::value& value);

// A double as JSON: a number, or the text "nan", "inf" or "-inf" (JSON has no such numbers).
web::json::value floatValue(double value);
// The reverse: a number, or one of the three texts; false for anything else.
bool readFloat(const web::json::value& value, double& out);

// Bytes as lower-case hexadecimal text, two digits a byte, and back (false for an odd length or a
// character that is no hexadecimal digit).
std::string hexText(const UChar* bytes, std::size_t count);
bool readHex(const std::string& text, std::vector<UChar>& bytes);

}  // namespace kvhost::detail
