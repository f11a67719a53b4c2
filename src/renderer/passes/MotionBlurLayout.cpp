/*
 * Turns a render size and a strength into the sizes and loop counts of the blur chain with plain
 * arithmetic: make fixes the radius and tile size, and the other methods derive their values from
 * those on demand.
 */
#include "renderer/passes/MotionBlurLayout.h"

#include <algorithm>

#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

int atLeastOne(float side) { return std::max(1, static_cast<int>(side)); }

}  // namespace

MotionBlurLayout MotionBlurLayout::make(int width, int height, int requestedStrength) {
  MotionBlurLayout layout;
  layout.width = width;
  layout.height = height;
  layout.strength = requestedStrength > 1 ? requestedStrength : 1;
  // At 1920 x 1080 and strength 1 the radius is 10.8 and the tile 17.8 pixels, which gives a tile
  // grid of 107 x 60.
  layout.maxBlurRadius = static_cast<float>(layout.strength * height) * 0.01f;
  layout.tileSize = layout.maxBlurRadius + 7.0f;
  return layout;
}

glm::ivec2 MotionBlurLayout::fullSize() const { return glm::ivec2(std::max(1, width), std::max(1, height)); }

glm::ivec2 MotionBlurLayout::halvingSize(int level) const {
  const float scale = level == 1 ? 0.5f : level == 2 ? 0.25f : 0.125f;
  return glm::ivec2(atLeastOne(static_cast<float>(width) * scale), atLeastOne(static_cast<float>(height) * scale));
}

glm::ivec2 MotionBlurLayout::tileGridSize() const {
  const float inverse = 1.0f / tileSize;
  return glm::ivec2(atLeastOne(inverse * static_cast<float>(width)), atLeastOne(inverse * static_cast<float>(height)));
}

int MotionBlurLayout::tileMaxLoop() const { return static_cast<int>(tileSize * 0.125f); }

glm::vec2 MotionBlurLayout::tileMaxOffset() const {
  // A 17.8-pixel tile spans 2.225 eighth-size texels: two loop steps, starting at -0.6125.
  const float offset = (tileSize * 0.125f - 1.0f) * -0.5f;
  return glm::vec2(offset, offset);
}

float motionBlurVelocityScale(const shared::RenderSettings& settings) {
  if (settings.useMovieSettings) {
    // The factor is 1 / (2 pi), so the angle is in radians: pi gives 0.5.
    return settings.shutterAngle * 0.15915495f;
  }
  return settings.shutterSpeed * settings.cameraFrameRate;
}

// The result lies between 1 and 32; an odd count rounds down, so 7 gives 3 pairs.
int motionBlurSamplePairs(int loopCount) { return std::clamp(loopCount, 2, 64) >> 1; }

}  // namespace pryden
