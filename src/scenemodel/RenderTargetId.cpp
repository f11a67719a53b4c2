#include "scenemodel/RenderTargetId.h"

#include <ostream>
#include <string_view>

#include "base/data/Identifier.h"

namespace pryden::shared {

namespace {

std::uint64_t fnv1a32Bits(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                  static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  return quillo::data::fnv1a64(bytes, 4);
}

std::string_view targetTypeName(std::uint32_t bit) {
  switch (bit) {
    case 1u << 0:
      return "RGBA - Beauty";
    case 1u << 1:
      return "Diffuse Lighting";
    case 1u << 2:
      return "Specular Lighting";
    case 1u << 3:
      return "Shadow";
    case 1u << 4:
      return "Reflection";
    case 1u << 5:
      return "Refraction";
    case 1u << 6:
      return "Ambient Occlusion";
    case 1u << 7:
      return "Object Id";
    case 1u << 8:
      return "Depth";
    case 1u << 9:
      return "Material Id";
    case 1u << 10:
      return "Material Diffuse";
    case 1u << 11:
      return "Material Specular";
    case 1u << 12:
      return "Material Normals";
    case 1u << 13:
      return "Material Uvs";
    case 1u << 14:
      return "Diffuse Ibl";
    case 1u << 15:
      return "Material Emissive";
    case 1u << 16:
      return "Instance Color";
    default:
      return {};
  }
}

}  // namespace

std::size_t RenderTargetIdHash::operator()(const RenderTargetId& target) const {
  return fnv1a32Bits(target.type) ^ (fnv1a32Bits(target.id) << 7);
}

std::ostream& operator<<(std::ostream& out, const RenderTargetId& target) {
  out << "MultiPassTarget: ";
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
    const auto name = targetTypeName(bit);
    if (name.empty()) {
      out << bit;
    } else {
      out << name;
    }
  }
  return out;
}

}  // namespace pryden::shared
