#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pryden::shared {
struct RenderTargetId;
}

namespace pryden {

// The renderer inputs an export hooks before the frame.
enum class MultiPassInput : std::int32_t {
  None = 0,
  LightAndShadow = 1,   // "Light & Shadow" colours 0, 1, 2
  IndirectLight = 2,    // "IndirectLight" colours 0, 1
  SkyboxComposite = 3,  // "Skybox composite buffer" colour 0
  AmbientOcclusion = 4, // the AO pass's output, colour 0
  GBufferDepth = 5,     // "GBuffer" depth
  GBufferColors = 6,    // "GBuffer" colours 0 to 7
};

// One multi-pass target: its bit, printed name, the inputs hooked before the frame, whether the
// exported image passes through anti-aliasing, and the stored image's channel count.
struct MultiPassTargetRow {
  std::uint32_t bit;
  const char* printedName;
  MultiPassInput prepare;
  bool applyAntiAliasing;
  std::uint8_t channelCount;
};

// The 17 rows in bit order.
const std::array<MultiPassTargetRow, 17>& multiPassTargetTable();
// Null for a value that is not exactly one bit of the table.
const MultiPassTargetRow* findMultiPassTarget(std::int32_t bit);
// The row's channel count; none for a value without a row.
std::optional<std::uint8_t> multiPassChannelCount(std::int32_t bit);

// The exporter's text form of a target: "MultiPassTarget: " then "None" without a set bit, else the
// printed name of each set bit from bit 0 up joined by " | "; a set bit outside the table as the 32
// characters '0'/'1' of that single bit, most significant first. The id is not written.
std::string multiPassTargetText(const shared::RenderTargetId& target);

// The one-bit pass mask of a selected pass index of the render-pass name list (17 names): bit i
// for 0 <= i < 17, else 1 (the beauty pass), negative indices included.
std::uint32_t selectedPassMask(std::int32_t passIndex);

}  // namespace pryden
