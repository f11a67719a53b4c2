/*
 * Paints the program's icon in code, with no image file, and keeps the results for the life of the
 * process. The first call to windowIcons() runs drawIcon() for each size. Every pixel measures its
 * signed distance to three shapes, coverage() turns each distance into an alpha, and over() stacks
 * the layers from the tile upwards.
 */
#include "engine/WindowIcons.h"

#include <algorithm>
#include <cmath>

namespace pryden {

namespace {

struct Colour {
  float r, g, b, a;
};

// Colours carry straight alpha, so the mix divides by the resulting alpha; the early return avoids
// 0 / 0 where both layers are transparent.
Colour over(Colour top, Colour bottom) {
  const float a = top.a + bottom.a * (1.0f - top.a);
  if (a <= 0.0f) {
    return {0, 0, 0, 0};
  }
  const auto mix = [&](float t, float b) { return (t * top.a + b * bottom.a * (1.0f - top.a)) / a; };
  return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

// Coverage of a signed distance (negative inside), one pixel of smoothing.
float coverage(float distance, float pixel) {
  // An edge through the pixel centre gives 0.5; half a pixel inside gives 1, half a pixel outside
  // gives 0.
  return std::clamp(0.5f - distance / pixel, 0.0f, 1.0f);
}

// The emblem: a rounded tile in night blue, a bright lens ring and a warm highlight, drawn from
// distance fields so every size stays crisp.
WindowIcon drawIcon(int size) {
  WindowIcon icon;
  icon.size = size;
  icon.rgba.resize(static_cast<std::size_t>(size) * size * 4);
  const float pixel = 2.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The image spans -1 to 1 and is sampled at pixel centres: at size 16 a pixel is 0.125 wide
      // and x = 0 gives -0.9375.
      const float u = (static_cast<float>(x) + 0.5f) * pixel - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) * pixel - 1.0f;
      const float r = std::sqrt(u * u + v * v);

      const float half = 0.94f, corner = 0.3f;
      const float qx = std::fabs(u) - (half - corner), qy = std::fabs(v) - (half - corner);
      const float tile = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - corner;
      const float shade = 0.5f + 0.5f * v;  // darker at the bottom
      Colour colour{0.05f + 0.05f * (1.0f - shade), 0.09f + 0.08f * (1.0f - shade), 0.2f + 0.15f * (1.0f - shade),
                    coverage(tile, pixel)};

      const float ring = std::fabs(r - 0.55f) - 0.12f;
      // Multiplying by the alpha so far keeps the layer from painting outside the tile.
      colour = over({0.55f + 0.4f * (1.0f - shade), 0.85f, 0.95f, coverage(ring, pixel) * colour.a}, colour);

      const float hx = u + 0.22f, hy = v + 0.22f;
      const float highlight = std::sqrt(hx * hx + hy * hy) - 0.11f;
      colour = over({1.0f, 0.78f, 0.35f, coverage(highlight, pixel) * colour.a}, colour);

      std::uint8_t* out = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      out[0] = static_cast<std::uint8_t>(std::lround(std::clamp(colour.r, 0.0f, 1.0f) * 255.0f));
      out[1] = static_cast<std::uint8_t>(std::lround(std::clamp(colour.g, 0.0f, 1.0f) * 255.0f));
      out[2] = static_cast<std::uint8_t>(std::lround(std::clamp(colour.b, 0.0f, 1.0f) * 255.0f));
      out[3] = static_cast<std::uint8_t>(std::lround(std::clamp(colour.a, 0.0f, 1.0f) * 255.0f));
    }
  }
  return icon;
}

}  // namespace

const std::vector<WindowIcon>& windowIcons() {
  // Initialised once even when threads race here, so the returned reference stays valid and its
  // contents never change.
  static const std::vector<WindowIcon> icons = [] {
    std::vector<WindowIcon> drawn;
    for (int size : {16, 32, 48, 64, 128, 256}) {
      drawn.push_back(drawIcon(size));
    }
    return drawn;
  }();
  return icons;
}

}  // namespace pryden
