/*
 * Turns JSON numbers into 32-bit unsigned values and back. Single fields and array elements go
 * through one conversion, which handles integers and doubles separately but ends in the same range
 * rule. No state is kept between calls, and a value of the wrong JSON type leaves by exception.
 */
#include "scenemodel/detail/RecordFields.h"

#include <cmath>
#include <limits>

namespace pryden::shared::detail {

using web::json::value;

namespace {

constexpr auto uint32Max = std::numeric_limits<std::uint32_t>::max();

std::uint32_t fromInteger(std::int64_t i) {
  if (i < std::numeric_limits<std::int32_t>::min()) {
    return 0;
  }
  return i > static_cast<std::int64_t>(uint32Max) ? uint32Max : static_cast<std::uint32_t>(i);
}

}  // namespace

std::uint32_t parseUInt32(const value& v) {
  const auto& number = v.as_number();
  if (number.is_integral()) {
    return number.is_int64() ? fromInteger(number.to_int64()) : uint32Max;  // not int64: beyond 2^63
  }
  // A fraction truncates to the integer that then keeps its low 32 bits, as a signed peer's -1.5
  // reads as its -1 does.
  const double x = std::trunc(number.to_double());
  // NaN has to leave here: both comparisons below are false for it, and casting it to an integer
  // is undefined.
  if (std::isnan(x)) {
    return 0;
  }
  // Both limits are tested before the cast, which is undefined for doubles outside int64.
  // 4294967295.5 was truncated to 4294967295 and passes; 4294967296.0 returns the maximum.
  if (x < static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return 0;
  }
  if (x > static_cast<double>(uint32Max)) {
    return uint32Max;
  }
  return fromInteger(static_cast<std::int64_t>(x));
}

void readUInt32(std::uint32_t& dst, const value& object, const utility::string_t& key) {
  // A missing key leaves dst as it was, so a caller's default survives.
  if (object.is_object() && object.has_field(key)) {
    dst = parseUInt32(object.at(key));
  }
}

std::vector<std::uint32_t> parseUInt32Array(const value& array) {
  if (!array.is_array()) {
    throw web::json::json_exception("not an array");
  }
  std::vector<std::uint32_t> out;
  out.reserve(array.size());
  for (const auto& element : array.as_array()) {
    out.push_back(parseUInt32(element));
  }
  return out;
}

value writeUInt32Array(const std::vector<std::uint32_t>& values) {
  value out = value::array(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    out[i] = value::number(values[i]);
  }
  return out;
}

}  // namespace pryden::shared::detail
