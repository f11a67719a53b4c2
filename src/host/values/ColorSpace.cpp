/*
 * Takes value and saturation from the largest and smallest components, and hue from which
 * component is largest.
 */
#include "host/values/ColorSpace.h"

#include <algorithm>
#include <cmath>

namespace kvhost {

Vector RGBToHSV(const Vector& color) {
  const Float largest = std::max({color.x, color.y, color.z});
  const Float smallest = std::min({color.x, color.y, color.z});
  if (!(largest > 0.0)) {
    return Vector(0.0, 0.0, 0.0);
  }
  const Float saturation = 1.0 - smallest / largest;
  // Leaving here for greys also keeps range above zero for the divisions below.
  if (saturation < 0.001) {
    return Vector(0.0, 0.0, smallest);
  }
  const Float range = largest - smallest;
  Float hue = 0.0;
  if (largest == color.x) {
    hue = (color.y - color.z) / range;
  } else if (largest == color.y) {
    hue = 2.0 + (color.z - color.x) / range;
  } else {
    hue = 4.0 + (color.x - color.y) / range;
  }
  hue /= 6.0;
  // Reds with more blue than green come out negative: (1, 0, 0.5) gives -0.5 / 6 = -0.083, which
  // wraps to 0.917.
  if (hue < 0.0) {
    hue += 1.0;
  }
  return Vector(hue, saturation, largest);
}

}  // namespace kvhost
