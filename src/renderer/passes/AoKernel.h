#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace pryden {

// The random sequences of the hemisphere SSAO pass: a 4 x 4 tile of rotation vectors (z = 0) that
// turns the kernel per pixel, and the kernel of sample offsets in the normal-oriented unit
// hemisphere (z up). Two generator families: "Kalvo V1" on a fresh MT19937 seeded with 1, which
// always gives the same values, and "Velk" on the process-wide std::rand, which gives new values at
// each call (std::rand reduced to its 15 low bits, 0 .. 32767). Pure CPU code, any thread (the "Velk" forms share std::rand's state with the process).
namespace AoKernel {

inline constexpr std::size_t kNoiseSize = 16;
// The length of "sampleKernel" in the occlusion shaders; larger requests are clamped to it.
inline constexpr int kMaxKernelSize = 256;

using RotationNoise = std::array<glm::vec3, kNoiseSize>;

// A sample count from the render settings clamped to 0 .. kMaxKernelSize.
int clampSampleCount(std::int64_t samples);

// "Kalvo V1": per vector u1, u2 in [0, 1) from one 32-bit output / 2^32 each (single precision);
// normalise(2 u2 - 1, 2 u1 - 1, 0).
RotationNoise makeRotationNoise();
// "Velk": r1, r2 from std::rand; normalise(r2 * 2 / 32767 - 1, r1 * 2 / 32767 - 1, 0).
RotationNoise makeRotationNoiseRand();

// "Kalvo V1": per sample j of N: u1..u4; normalise(2 u3 - 1, 2 u2 - 1, u1) * u4 * (j / N), so
// sample 0 is the zero vector. The count is clamped first.
std::vector<glm::vec3> makeHemisphereKernelMt(int samples);
// "Velk": r1..r4 from std::rand; normalise(r3 * 2 / 32767 - 1, r2 * 2 / 32767 - 1, r1 / 32767) *
// (r4 / 32767) * ((j * (1 / N))^2 * 0.9 + 0.1). The count is clamped first.
std::vector<glm::vec3> makeHemisphereKernel(int samples);

}  // namespace AoKernel

}  // namespace pryden
