// Draws the UV test grid: a 1024 x 1024 checker of 8 x 8 cells whose hue runs with u and whose
// brightness runs with v, each cell labelled with its column letter and row number in a 5 x 7
// pixel font scaled up, and thin lines every eighth of a cell. Written top row first as JPEG.
//
//   uvgrid data/UV_Grid_Lrg.jpg

#include <OpenImageIO/imageio.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 1024;
constexpr int kCells = 8;
constexpr int kCell = kSize / kCells;

// 5 x 7 glyphs, one row per byte, bit 4 leftmost.
const std::array<std::uint8_t, 7>& glyph(char c) {
  static const std::array<std::uint8_t, 7> kLetters[8] = {
      {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
      {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // B
      {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
      {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},  // D
      {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
      {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
      {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // G
      {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
  };
  static const std::array<std::uint8_t, 7> kDigits[8] = {
      {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
      {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
      {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
      {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
      {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
      {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
      {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
      {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
  };
  return c >= 'A' ? kLetters[c - 'A'] : kDigits[c - '1'];
}

std::array<float, 3> hue(float h) {
  const float r = std::fabs(h * 6.0f - 3.0f) - 1.0f;
  const float g = 2.0f - std::fabs(h * 6.0f - 2.0f);
  const float b = 2.0f - std::fabs(h * 6.0f - 4.0f);
  auto clamp = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
  return {clamp(r), clamp(g), clamp(b)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: uvgrid <output.jpg>\n");
    return 2;
  }
  std::vector<std::uint8_t> pixels(std::size_t(kSize) * kSize * 3);
  for (int y = 0; y < kSize; ++y) {
    // Row 0 of the file is the top: v = 1 there.
    const int row = kCells - 1 - y / kCell;
    for (int x = 0; x < kSize; ++x) {
      const int column = x / kCell;
      const bool dark = (row + column) % 2 == 0;
      const auto tint = hue(float(column) / kCells);
      const float light = 0.35f + 0.55f * float(row) / (kCells - 1);
      std::array<float, 3> c{};
      for (int i = 0; i < 3; ++i) c[i] = (dark ? 0.45f : 0.85f) * (0.4f + 0.6f * tint[i]) * light + (dark ? 0.0f : 0.1f);
      const int lx = x % kCell;
      const int ly = y % kCell;
      if (lx == 0 || ly == 0 || lx == kCell - 1 || ly == kCell - 1) {
        c = {0.05f, 0.05f, 0.05f};
      } else if (lx % (kCell / 8) == 0 || ly % (kCell / 8) == 0) {
        for (float& v : c) v *= 0.8f;
      }
      // The label in the cell's centre: letter of the column, number of the row from the bottom.
      constexpr int scale = 6;
      const int labelX = (kCell - 11 * scale) / 2;
      const int labelY = (kCell - 7 * scale) / 2;
      const int gx = (lx - labelX) / scale;
      const int gy = (ly - labelY) / scale;
      if (lx >= labelX && ly >= labelY && gx < 11 && gy < 7) {
        const char c0 = char('A' + column);
        const char c1 = char('1' + row);
        const int glyphX = gx < 5 ? gx : gx - 6;
        const char which = gx < 5 ? c0 : c1;
        if (gx != 5 && (glyph(which)[gy] >> (4 - glyphX) & 1) != 0) {
          c = {1.0f, 1.0f, 1.0f};
        }
      }
      for (int i = 0; i < 3; ++i) {
        const float v = c[i] < 0.0f ? 0.0f : (c[i] > 1.0f ? 1.0f : c[i]);
        pixels[(std::size_t(y) * kSize + x) * 3 + i] = std::uint8_t(std::lround(v * 255.0f));
      }
    }
  }
  auto out = OIIO::ImageOutput::create(argv[1]);
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  OIIO::ImageSpec spec(kSize, kSize, 3, OIIO::TypeDesc::UINT8);
  spec.attribute("CompressionQuality", 90);
  if (!out->open(argv[1], spec) || !out->write_image(OIIO::TypeDesc::UINT8, pixels.data()) || !out->close()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
