#include "scenemodel/RenderTargetId.h"

#include "base/data/Identifier.h"

namespace pryden::shared {

namespace {

std::uint64_t fnv1a32Bits(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                  static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  return quillo::data::fnv1a64(bytes, 4);
}

}  // namespace

std::size_t RenderTargetIdHash::operator()(const RenderTargetId& target) const {
  return fnv1a32Bits(target.type) ^ (fnv1a32Bits(target.id) << 7);
}

}  // namespace pryden::shared
