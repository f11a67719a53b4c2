#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace pryden::shared {

// One output of a render request: a single multi-pass target bit and, for the object-buffer bit,
// which object buffer.
struct RenderTargetId {
  // The bit that expands to one target per object-buffer id.
  static constexpr std::int32_t ObjectIdType = 128;

  std::int32_t type = 0;
  // The object-buffer id for ObjectIdType; 0 for every other type.
  std::int32_t id = 0;

  bool operator==(const RenderTargetId&) const = default;
};

// For unordered containers: FNV-1a of the type's 4 bytes XOR (FNV-1a of the id's 4 bytes) << 7.
struct RenderTargetIdHash {
  std::size_t operator()(const RenderTargetId& target) const;
};

// "MultiPassTarget: " and the names of the type's set bits from bit 0 up, " | " between them; a
// bit without a name as its value in decimal, a type of 0 as "None". The id is not written.
std::ostream& operator<<(std::ostream& out, const RenderTargetId& target);

}  // namespace pryden::shared
