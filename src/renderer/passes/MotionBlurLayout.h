#pragma once

#include <glm/vec2.hpp>

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

// The sizes and loop counts of the motion-blur chain for one render size: the blur radius follows
// the image height, and a tile is as wide as the longest blur plus a margin so that the 3 x 3
// neighbourhood of tiles always reaches every pixel a moving object can smear into. No GL.
struct MotionBlurLayout {
  static constexpr int kHalvingCount = 3;

  // A requested strength below 2 becomes 1 (the blur never switches off through the strength).
  static MotionBlurLayout make(int width, int height, int requestedStrength);

  // Each side truncated, and at least 1: a target never has an empty side.
  glm::ivec2 fullSize() const;
  // Halving level 1 to 3: the render size times 0.5, 0.25 and 0.125.
  glm::ivec2 halvingSize(int level) const;
  // The tile grid: the render size divided by tileSize.
  glm::ivec2 tileGridSize() const;
  // Texels of the last halving level one tile covers per axis, and where the square starts.
  int tileMaxLoop() const;
  glm::vec2 tileMaxOffset() const;

  int width = 0;
  int height = 0;
  int strength = 1;           // percent of the image height
  float maxBlurRadius = 0.0f;  // pixels
  float tileSize = 0.0f;       // pixels
};

// Fraction of a frame's displacement the shutter is open for: the shutter angle over a full turn
// with the movie settings, else the shutter time in frames.
float motionBlurVelocityScale(const shared::RenderSettings& settings);

// Sample pairs the reconstruction gathers for a loop count: clamped to 2 to 64, then halved.
int motionBlurSamplePairs(int loopCount);

}  // namespace pryden
