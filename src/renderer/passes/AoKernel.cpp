#include "renderer/passes/AoKernel.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include <glm/geometric.hpp>

namespace pryden::AoKernel {

namespace {

// One 32-bit output mapped to [0, 1) in single precision. The quotient is formed in double, where
// it is exact, and rounded once; values that round up to 1.0f are kept just below it.
float unitFloat(std::mt19937& engine) {
  const float value = static_cast<float>(static_cast<double>(engine()) / 4294967296.0);
  return std::min(value, 0.99999994f);
}

// The generators were made for a rand of 15 bits (0 .. 32767); glibc's gives 31, which would push
// the kernel far outside the unit hemisphere. RAND_MAX + 1 is a power of two, so the low 15 bits
// stay uniform.
float rand15() { return static_cast<float>(std::rand() % 32768); }

// A zero vector stays zero instead of becoming NaN (possible only when both draws hit the centre).
glm::vec3 safeNormalize(const glm::vec3& v) {
  const float length = glm::length(v);
  return length > 0.0f ? v / length : glm::vec3(0.0f);
}

}  // namespace

int clampSampleCount(std::int64_t samples) {
  return static_cast<int>(std::clamp<std::int64_t>(samples, 0, kMaxKernelSize));
}

RotationNoise makeRotationNoise() {
  std::mt19937 engine(1u);
  RotationNoise noise{};
  for (auto& v : noise) {
    const float u1 = unitFloat(engine);
    const float u2 = unitFloat(engine);
    v = safeNormalize(glm::vec3(2.0f * u2 - 1.0f, 2.0f * u1 - 1.0f, 0.0f));
  }
  return noise;
}

RotationNoise makeRotationNoiseRand() {
  RotationNoise noise{};
  for (auto& v : noise) {
    const float r1 = rand15();
    const float r2 = rand15();
    v = safeNormalize(glm::vec3(r2 * 2.0f / 32767.0f - 1.0f, r1 * 2.0f / 32767.0f - 1.0f, 0.0f));
  }
  return noise;
}

std::vector<glm::vec3> makeHemisphereKernelMt(int samples) {
  const int count = clampSampleCount(samples);
  std::mt19937 engine(1u);
  std::vector<glm::vec3> kernel;
  kernel.reserve(static_cast<std::size_t>(count));
  for (int j = 0; j < count; ++j) {
    const float u1 = unitFloat(engine);
    const float u2 = unitFloat(engine);
    const float u3 = unitFloat(engine);
    const float u4 = unitFloat(engine);
    glm::vec3 v = safeNormalize(glm::vec3(2.0f * u3 - 1.0f, 2.0f * u2 - 1.0f, u1));
    v *= u4;
    v *= static_cast<float>(j) / static_cast<float>(count);
    kernel.push_back(v);
  }
  return kernel;
}

std::vector<glm::vec3> makeHemisphereKernel(int samples) {
  const int count = clampSampleCount(samples);
  std::vector<glm::vec3> kernel;
  kernel.reserve(static_cast<std::size_t>(count));
  for (int j = 0; j < count; ++j) {
    const float r1 = rand15();
    const float r2 = rand15();
    const float r3 = rand15();
    const float r4 = rand15() / 32767.0f;
    glm::vec3 v = safeNormalize(glm::vec3(r3 * 2.0f / 32767.0f - 1.0f, r2 * 2.0f / 32767.0f - 1.0f, r1 / 32767.0f));
    v *= r4;
    const float t = static_cast<float>(j) * (1.0f / static_cast<float>(count));
    v *= t * t * 0.9f + 0.1f;
    kernel.push_back(v);
  }
  return kernel;
}

}  // namespace pryden::AoKernel
