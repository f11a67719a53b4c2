#pragma once

#include "host/values/Vector.h"

namespace kvhost {

// The host's RGB to HSV conversion: hue in 0 .. 1 (0 red, 1/3 green, 2/3 blue), saturation and value.
// Value is the largest component, 0 when that is not above 0 (then hue and saturation are 0 too);
// saturation is 1 − smallest / largest; below 0.001 the colour counts as grey: hue and saturation 0
// and the value the smallest component.
Vector RGBToHSV(const Vector& color);

}  // namespace kvhost
