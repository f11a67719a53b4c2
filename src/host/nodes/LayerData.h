#pragma once

#include "host/values/Vector.h"

namespace kvhost {

// The switches of a layer, in the host's order (the third one, render, says whether the layer's
// nodes are rendered). A new layer has every switch on except solo and locked.
struct LayerData {
  Bool solo = false;
  Bool view = true;
  Bool render = true;
  Bool manager = true;
  Bool locked = false;
  Bool generators = true;
  Bool deformers = true;
  Bool expressions = true;
  Bool animation = true;
  Vector color{0.5, 0.5, 0.5};

  bool operator==(const LayerData&) const = default;
};

}  // namespace kvhost
