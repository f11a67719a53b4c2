/*
 * Looks up render targets by bit value: the channel count and the text form both go through one
 * linear scan of a fixed table that is built on the first call and shared afterwards. The pass
 * mask is computed apart from the table, from the length of the pass name list, but yields
 * single-bit values the scan can match.
 */
#include "renderer/output/MultiPassTargetTable.h"

#include <bitset>
#include <sstream>

#include "settings/RenderPassNames.h"
#include "scenemodel/RenderTargetId.h"

namespace pryden {

const std::array<MultiPassTargetRow, 17>& multiPassTargetTable() {
  using I = MultiPassInput;
  // Row i holds bit 1 << i, so a pass index and a row position agree: index 8 becomes mask 256,
  // the "Depth" row.
  static const std::array<MultiPassTargetRow, 17> rows = {{
      {1, "RGBA - Beauty", I::None, true, 4},
      {2, "Diffuse Lighting", I::LightAndShadow, true, 3},
      {4, "Specular Lighting", I::LightAndShadow, true, 3},
      {8, "Shadow", I::LightAndShadow, true, 3},
      {16, "Reflection", I::IndirectLight, true, 3},
      {32, "Refraction", I::SkyboxComposite, true, 3},
      {64, "Ambient Occlusion", I::AmbientOcclusion, true, 3},
      {128, "Object Id", I::None, true, 1},
      {256, "Depth", I::GBufferDepth, false, 1},
      {512, "Material Id", I::None, true, 3},
      {1024, "Material Diffuse", I::GBufferColors, true, 3},
      {2048, "Material Specular", I::GBufferColors, true, 3},
      {4096, "Material Normals", I::GBufferColors, false, 3},
      {8192, "Material Uvs", I::GBufferColors, false, 3},
      {16384, "Diffuse Ibl", I::IndirectLight, true, 3},
      {32768, "Material Emissive", I::GBufferColors, true, 3},
      {65536, "Instance Color", I::None, true, 3},
  }};
  return rows;
}

const MultiPassTargetRow* findMultiPassTarget(std::int32_t bit) {
  for (const MultiPassTargetRow& row : multiPassTargetTable()) {
    // The whole value is compared, so 0 or a combination such as 3 matches no row.
    if (static_cast<std::int32_t>(row.bit) == bit) {
      return &row;
    }
  }
  return nullptr;
}

std::optional<std::uint8_t> multiPassChannelCount(std::int32_t bit) {
  const MultiPassTargetRow* row = findMultiPassTarget(bit);
  if (row == nullptr) {
    return std::nullopt;
  }
  return row->channelCount;
}

std::string multiPassTargetText(const shared::RenderTargetId& target) {
  std::ostringstream out;
  out << "MultiPassTarget: ";
  const auto bits = static_cast<std::uint32_t>(target.type);
  if (bits == 0) {
    out << "None";
    return out.str();
  }
  bool isFirst = true;
  // Walking single bits lets a combined value be printed although the lookup accepts just one bit:
  // 3 gives "MultiPassTarget: RGBA - Beauty | Diffuse Lighting".
  for (int i = 0; i < 32; ++i) {
    const std::uint32_t bit = 1u << i;
    if ((bits & bit) == 0) {
      continue;
    }
    if (!isFirst) {
      out << " | ";
    }
    isFirst = false;
    if (const MultiPassTargetRow* row = findMultiPassTarget(static_cast<std::int32_t>(bit))) {
      out << row->printedName;
    } else {
      out << std::bitset<32>(bit).to_string();
    }
  }
  return out.str();
}

std::uint32_t selectedPassMask(std::int32_t passIndex) {
  // The sign is tested before the cast, since -1 would turn into a huge size_t.
  if (passIndex < 0 || static_cast<std::size_t>(passIndex) >= renderPassNames().size()) {
    return 1u;
  }
  return 1u << passIndex;
}

}  // namespace pryden
