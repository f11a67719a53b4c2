#pragma once

#include <cmath>

namespace pryden {

// Pixels of background blur per unit of transparent diffusion, for a camera of that vertical field
// of view (radians) and an image `size` pixels wide: the transparency resolve and the refraction
// export blur by the same scale.
inline float computePixelsPerDeviation(float verticalFov, int size) {
  return 2.56f / std::tan(0.5f * verticalFov) * static_cast<float>(size);
}

}  // namespace pryden
