/*
 * Hashes a RenderTargetId for unordered containers and prints the set bits of its type as readable
 * text.
 */
#include "scenemodel/RenderTargetId.h"

#include <ostream>

#include "base/data/Identifier.h"
#include "scenemodel/RenderSettings.h"

namespace pryden::shared {

namespace {

std::uint64_t fnv1a32Bits(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  // Bytes are taken by shifting, lowest first, so the hash does not depend on the machine's byte
  // order: 128 gives 128, 0, 0, 0.
  const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                  static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  return quillo::data::fnv1a64(bytes, 4);
}

}  // namespace

std::size_t RenderTargetIdHash::operator()(const RenderTargetId& target) const {
  // Without the shift, any target whose type equals its id would hash to 0, and swapping the two
  // would give the same hash.
  return fnv1a32Bits(target.type) ^ (fnv1a32Bits(target.id) << 7);
}

std::ostream& operator<<(std::ostream& out, const RenderTargetId& target) {
  out << "MultiPassTarget: ";
  // Unsigned, so that bit 31 can be tested like the others.
  const auto bits = static_cast<std::uint32_t>(target.type);
  if (bits == 0) {
    return out << "None";
  }
  bool first = true;
  for (int i = 0; i < 32; ++i) {
    const std::uint32_t bit = 1u << i;
    if ((bits & bit) == 0) {
      continue;
    }
    if (!first) {
      out << " | ";
    }
    first = false;
    // Bit 31 is written as 2147483648, the bit's value, not as the negative type it makes.
    const char* name = multiPassTargetName(bit);
    if (name == nullptr) {
      out << bit;
    } else {
      out << name;
    }
  }
  return out;
}

}  // namespace pryden::shared
