#pragma once

// Field conversions shared by the record readers that the JSON field layer does not offer.

#include <cstdint>
#include <vector>

#include <cpprest/json.h>

namespace pryden::shared::detail {

// A 32-bit unsigned field (bit sets, id lists, counts). Integers from -2^31 to 2^32 - 1 keep their
// low 32 bits, so a value written as unsigned reads back exactly and a signed peer's -1 reads as all
// ones; integers below that range read as 0, above it as all ones. A fraction first truncates toward
// zero and then follows the same rule (-1.5 reads as -1 does). Throws "not a number" like the
// layer's readers.
std::uint32_t parseUInt32(const web::json::value& value);
void readUInt32(std::uint32_t& dst, const web::json::value& object, const utility::string_t& key);

// Every element converted as parseUInt32; throws "not an array" for anything but an array.
std::vector<std::uint32_t> parseUInt32Array(const web::json::value& array);
web::json::value writeUInt32Array(const std::vector<std::uint32_t>& values);

}  // namespace pryden::shared::detail
