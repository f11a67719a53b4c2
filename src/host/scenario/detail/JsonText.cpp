/*
 * Writes JSON values as text in the host's layout and converts the values JSON cannot hold
 * directly: non-finite doubles and raw bytes. jsonText hands the root to append, which recurses
 * and, for each array or object, first tries a one-line form in a scratch string. Only when that
 * form is refused does it write one element per line. floatValue and readFloat, and hexText and
 * readHex, are pairs whose spellings must stay in step.
 */
#include "host/scenario/detail/JsonText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kvhost::detail {
namespace {

void appendString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static const char* digits = "0123456789abcdef";
          out += "\\u00";
          out += digits[(c >> 4) & 0xF];
          out += digits[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Integers are tried first so that they never pass through a double, which would round large ones;
// the unsigned branch is left with values above the signed 64-bit maximum.
void appendNumber(std::string& out, const web::json::number& number) {
  if (number.is_int64()) {
    out += std::to_string(number.to_int64());
  } else if (number.is_uint64()) {
    out += std::to_string(number.to_uint64());
  } else {
    char buffer[64];
    const double value = number.to_double();
    // Without a precision argument to_chars gives the shortest text that reads back equal. So 3.0
    // comes out as "3" and gets ".0" below, keeping it a floating-point number when read again,
    // while 1e+30 already has its exponent and stays.
    const auto [end, status] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, status == std::errc() ? end : buffer);
    if (text.find_first_of(".eE") == std::string::npos) {
      text += ".0";
    }
    out += text;
  }
}

// Declared ahead because the one-line helpers and append call each other.
void append(std::string& out, const web::json::value& value, int depth);

// An array of numbers only: written on one line.
bool isNumberArray(const web::json::value& value) {
  for (const auto& element : value.as_array()) {
    if (!element.is_number()) {
      return false;
    }
  }
  return true;
}

// An array of scalars (numbers, texts, booleans, null).
bool isScalarArray(const web::json::value& value) {
  for (const auto& element : value.as_array()) {
    if (element.is_array() || element.is_object()) {
      return false;
    }
  }
  return true;
}

// An array of scalars on one line: always for numbers, for other scalars while the line stays short.
bool inlineArray(const web::json::value& value, std::string& line) {
  constexpr std::size_t kLongest = 100;
  line = "[";
  bool first = true;
  for (const auto& element : value.as_array()) {
    line += first ? "" : ", ";
    first = false;
    append(line, element, 0);
  }
  line += "]";
  // The limit counts bytes with both brackets, but neither the indent nor a key before the array.
  return isNumberArray(value) || line.size() <= kLongest;
}

// A small object of plain members (scalars, arrays of numbers) on one line, when it stays short.
bool inlineObject(const web::json::value& value, std::string& line) {
  constexpr std::size_t kLongest = 100;
  line = "{";
  bool first = true;
  for (const auto& [key, member] : value.as_object()) {
    // Whatever passes this test is a scalar or an array of numbers, and append always keeps those
    // on one line. That is why depth 0 below can never bring in a line break.
    if (member.is_object() || (member.is_array() && !isNumberArray(member))) {
      return false;
    }
    line += first ? "" : ", ";
    first = false;
    appendString(line, key);
    line += ": ";
    append(line, member, 0);
    // Stops early so that a big object is not written out in full only to be thrown away. The last
    // check still has to count the closing brace: 100 bytes before it make 101 and are refused.
    if (line.size() > kLongest) {
      return false;
    }
  }
  line += "}";
  return line.size() <= kLongest;
}

void newline(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void append(std::string& out, const web::json::value& value, int depth) {
  switch (value.type()) {
    case web::json::value::Null: out += "null"; break;
    case web::json::value::Boolean: out += value.as_bool() ? "true" : "false"; break;
    case web::json::value::Number: appendNumber(out, value.as_number()); break;
    case web::json::value::String: appendString(out, value.as_string()); break;
    case web::json::value::Array: {
      const auto& array = value.as_array();
      if (array.size() == 0) {
        out += "[]";
      } else if (std::string line; isScalarArray(value) && inlineArray(value, line)) {
        out += line;
      } else {
        out += '[';
        bool first = true;
        for (const auto& element : array) {
          out += first ? "" : ",";
          first = false;
          newline(out, depth + 1);
          append(out, element, depth + 1);
        }
        newline(out, depth);
        out += ']';
      }
      break;
    }
    case web::json::value::Object: {
      const auto& object = value.as_object();
      if (object.size() == 0) {
        out += "{}";
        break;
      }
      // The scratch line lives only in this branch, so the partial text of a refused attempt never
      // reaches the output.
      if (std::string line; inlineObject(value, line)) {
        out += line;
        break;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, element] : object) {
        out += first ? "" : ",";
        first = false;
        newline(out, depth + 1);
        appendString(out, key);
        out += ": ";
        append(out, element, depth + 1);
      }
      newline(out, depth);
      out += '}';
      break;
    }
  }
}

}  // namespace

// The argument asks the library to keep insertion order; by default it sorts members by key.
web::json::value orderedObject() { return web::json::value::object(true); }

std::string jsonText(const web::json::value& value) {
  std::string out;
  append(out, value, 0);
  out += '\n';
  return out;
}

// NaN is tested first, as it has no place in the sign test that tells the two infinities apart.
web::json::value floatValue(double value) {
  if (std::isnan(value)) {
    return web::json::value::string("nan");
  }
  if (std::isinf(value)) {
    return web::json::value::string(value > 0 ? "inf" : "-inf");
  }
  return web::json::value::number(value);
}

// The texts must match exactly, so "NaN" is refused. On false, out keeps its old value.
bool readFloat(const web::json::value& value, double& out) {
  if (value.is_number()) {
    out = value.as_number().to_double();
    return true;
  }
  if (value.is_string()) {
    const std::string& text = value.as_string();
    if (text == "nan") {
      out = std::numeric_limits<double>::quiet_NaN();
      return true;
    }
    if (text == "inf" || text == "-inf") {
      out = text == "inf" ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
      return true;
    }
  }
  return false;
}

// The high half of each byte comes first: 0x3A gives "3a".
std::string hexText(const UChar* bytes, std::size_t count) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0xF];
  }
  return text;
}

// Accepts digits of either case, and empty text as no bytes. An odd length leaves bytes as it was,
// but a bad digit leaves the part decoded so far: "0aZZ" answers false with 0x0a in it.
bool readHex(const std::string& text, std::vector<UChar>& bytes) {
  if (text.size() % 2 != 0) {
    return false;
  }
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    UChar byte = 0;
    const auto [end, status] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    // from_chars stops quietly at the first character that is no digit, so "1g" would parse as 1;
    // the end test refuses it. It also refuses a "0x" prefix.
    if (status != std::errc() || end != text.data() + i + 2) {
      return false;
    }
    bytes.push_back(byte);
  }
  return true;
}

}  // namespace kvhost::detail
