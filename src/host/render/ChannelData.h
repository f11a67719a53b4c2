#pragma once

#include "host/values/Vector.h"

namespace kvhost {

class VolumeData;

// One sample a shader is asked for: the texture position p (u, v, w; v grows downwards with the
// rows of an image), the normal n and the position's change d across the sample, the time t in
// seconds, the texture flags, the render's volume data (none outside a render), and the texture
// offset and scale.
struct ChannelData {
  Vector p;
  Vector n;
  Vector d;
  Float t = 0.0;
  Int32 texflag = 0;
  VolumeData* vd = nullptr;
  Float off = 0.0;
  Float scale = 1.0;
};

}  // namespace kvhost
