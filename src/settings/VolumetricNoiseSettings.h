#pragma once

namespace pryden {

struct VolumetricNoiseSettings {
  float noiseShift = 0.0f;
  float noisePeriod = 0.0f;
};

}  // namespace pryden
