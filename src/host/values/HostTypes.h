#pragma once

#include <cstdint>

namespace kvhost {

// The host's scalar types (names ours). Float is the host's double; Int counts bytes and elements.
using Bool = bool;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Int = std::int64_t;
using UInt = std::uint64_t;
using UChar = std::uint8_t;
using UInt16 = std::uint16_t;
using Float = double;
using Float32 = float;
using Float64 = double;

}  // namespace kvhost
