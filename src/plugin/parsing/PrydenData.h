#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/data/Identifier.h"

namespace pryden {

// The 24-byte record an object id is kept in on a host object (application data 2734592): bytes
// 0 to 15 the value, 16 to 19 the kind, 20 to 23 unused. Kind 1 holds an id in bytes 0 to 7; kind
// 2 a 16-byte id of which bytes 0 to 7 serve as the id unless all 16 are zero; kind 0 holds none.
// Only kind 1 is ever written.
struct PrydenData {
  static constexpr std::size_t kSize = 24;
  static constexpr std::int32_t kKindNone = 0;
  static constexpr std::int32_t kKindIdentifier = 1;
  static constexpr std::int32_t kKindWide = 2;

  std::array<std::uint8_t, 16> value{};
  std::int32_t kind = kKindNone;
  std::uint32_t unused = 0;

  // A kind-1 record of the id.
  static PrydenData ofIdentifier(quillo::data::Identifier id);
  // The record the bytes hold; none for a record of another length.
  static std::optional<PrydenData> fromBytes(const char* bytes, std::size_t size);
  std::array<char, kSize> toBytes() const;

  // The id the record holds; the invalid id when it holds none.
  quillo::data::Identifier identifier() const;
};

static_assert(sizeof(PrydenData) == PrydenData::kSize);

}  // namespace pryden
