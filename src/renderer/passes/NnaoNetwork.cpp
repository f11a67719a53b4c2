/*
 * Converts the parameters of a small neural network to four byte images and back, and evaluates
 * the network on the CPU for one pixel at a time. Encoding quantises the filters and spreads the
 * packed parameter block over the last rows of the images; decoding checks sizes and stored floats
 * before it rebuilds both. For a pixel, gatherNnaoTaps turns the G-buffer into sixteen weighted
 * taps, and evaluateNnao sums them into the first layer and runs the small ones. A false return
 * from the gathering leaves the tap array untouched, so it must not be evaluated then.
 */
#include "renderer/passes/NnaoNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>

namespace pryden {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// 31 * 32 * 4 = 3968 bytes. decodeImages accepts no other size, which keeps the unchecked texel
// addressing below inside the buffer.
constexpr std::size_t kImageBytes = static_cast<std::size_t>(NnaoNetwork::kImageWidth) * NnaoNetwork::kImageHeight * 4;

// At most one of the two terms is non-zero: with alpha 0.25 and beta 1, x = 3 gives 3 and x = -2
// gives -0.5.
float prelu(float x, float alpha, float beta) {
  return beta * std::max(x, 0.0f) + alpha * std::min(x, 0.0f);
}

// No bounds check: x must be 0 to 30 and y 0 to 31. Texel (2, 31) starts at byte (31 * 31 + 2) * 4
// = 3852.
std::uint8_t* texelBytes(std::vector<std::uint8_t>& image, int x, int y) {
  return image.data() + (static_cast<std::size_t>(y) * NnaoNetwork::kImageWidth + static_cast<std::size_t>(x)) * 4;
}

const std::uint8_t* texelBytes(const std::uint8_t* image, int x, int y) {
  return image + (static_cast<std::size_t>(y) * NnaoNetwork::kImageWidth + static_cast<std::size_t>(x)) * 4;
}

void storeFloat(std::uint8_t* bytes, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  for (int b = 0; b < 4; ++b) {
    bytes[b] = static_cast<std::uint8_t>((bits >> (8 * b)) & 0xffu);
  }
}

float loadFloat(const std::uint8_t* bytes) {
  std::uint32_t bits = 0;
  for (int b = 0; b < 4; ++b) {
    bits |= static_cast<std::uint32_t>(bytes[b]) << (8 * b);
  }
  float value = 0.0f;
  std::memcpy(&value, &bits, 4);
  return value;
}

// Advances `at` by N without a range check, so the sizes put by packBlock have to add up to
// kBlockSize.
template <std::size_t N>
void put(std::array<float, NnaoNetwork::kBlockSize>& block, int& at, const std::array<float, N>& values) {
  for (float v : values) {
    block[static_cast<std::size_t>(at++)] = v;
  }
}

template <std::size_t N>
void take(const std::array<float, NnaoNetwork::kBlockSize>& block, int& at, std::array<float, N>& values) {
  for (float& v : values) {
    v = block[static_cast<std::size_t>(at++)];
  }
}

}  // namespace

// Every weight and bias starts at zero, so a fresh network outputs outputMean, which is 0,
// whatever the taps are.
NnaoNetwork::NnaoNetwork() {
  for (auto& filter : filters) {
    filter.assign(static_cast<std::size_t>(kFilterTexels * kHidden), 0.0f);
  }
  // With the alphas at zero, a positive slope of 1 makes each PReLU a plain ReLU.
  beta1.fill(1.0f);
  beta2.fill(1.0f);
  beta3.fill(1.0f);
}

// The order is the stored format and must match unpackBlock. The offsets are 0 for the feature
// means, 10 for bias1, 22 for weights2, 50 for weights3, 78 for weights4 and 82 for bias4, which
// fills the 83 floats exactly.
std::array<float, NnaoNetwork::kBlockSize> NnaoNetwork::packBlock() const {
  std::array<float, kBlockSize> block{};
  int at = 0;
  put(block, at, featureMean);
  put(block, at, featureDeviation);
  block[static_cast<std::size_t>(at++)] = outputMean;
  block[static_cast<std::size_t>(at++)] = outputDeviation;
  put(block, at, bias1);
  put(block, at, alpha1);
  put(block, at, beta1);
  put(block, at, weights2);
  put(block, at, bias2);
  put(block, at, alpha2);
  put(block, at, beta2);
  put(block, at, weights3);
  put(block, at, bias3);
  put(block, at, alpha3);
  put(block, at, beta3);
  put(block, at, weights4);
  block[static_cast<std::size_t>(at++)] = bias4;
  return block;
}

// Copies without validation; decodeImages checks the deviations afterwards.
void NnaoNetwork::unpackBlock(const std::array<float, kBlockSize>& block) {
  int at = 0;
  take(block, at, featureMean);
  take(block, at, featureDeviation);
  outputMean = block[static_cast<std::size_t>(at++)];
  outputDeviation = block[static_cast<std::size_t>(at++)];
  take(block, at, bias1);
  take(block, at, alpha1);
  take(block, at, beta1);
  take(block, at, weights2);
  take(block, at, bias2);
  take(block, at, alpha2);
  take(block, at, beta2);
  take(block, at, weights3);
  take(block, at, bias3);
  take(block, at, alpha3);
  take(block, at, beta3);
  take(block, at, weights4);
  bias4 = block[static_cast<std::size_t>(at++)];
}

std::array<std::vector<std::uint8_t>, NnaoNetwork::kFeatures> NnaoNetwork::encodeImages() const {
  // Four images offer 4 * 23 = 92 slots for 83 floats. A block grown past 92 would lose its tail,
  // hence the compile-time check.
  static_assert(kBlockSize <= kFeatures * kBlockPerImage);
  std::array<std::vector<std::uint8_t>, kFeatures> images;
  const std::array<float, kBlockSize> block = packBlock();
  for (int i = 0; i < kFeatures; ++i) {
    std::vector<std::uint8_t>& image = images[static_cast<std::size_t>(i)];
    image.assign(kImageBytes, 0);
    const std::vector<float>& filter = filters[static_cast<std::size_t>(i)];
    // Each hidden unit gets its own scale and offset, so a channel with small weights keeps its
    // precision beside one with large weights.
    for (int j = 0; j < kHidden; ++j) {
      float lowest = filter[static_cast<std::size_t>(j)];
      float highest = lowest;
      for (int t = 0; t < kFilterTexels; ++t) {
        lowest = std::min(lowest, filter[static_cast<std::size_t>(t * kHidden + j)]);
        highest = std::max(highest, filter[static_cast<std::size_t>(t * kHidden + j)]);
      }
      // A constant channel still needs a scale the decoder can multiply by.
      const float scale = highest > lowest ? highest - lowest : 1.0f;
      for (int t = 0; t < kFilterTexels; ++t) {
        // The lowest weight maps to byte 0 and the highest to 255. For a range of -1 to 3, weight
        // 0 gives 0.25 and byte 64, which decodes to about 0.004; the error stays near half a step
        // of scale / 255.
        const float unit = (filter[static_cast<std::size_t>(t * kHidden + j)] - lowest) / scale;
        texelBytes(image, t % kFilterSize, t / kFilterSize)[j] =
            static_cast<std::uint8_t>(std::clamp(std::lround(unit * 255.0f), 0L, 255L));
      }
      storeFloat(texelBytes(image, j, kFilterSize), scale);
      storeFloat(texelBytes(image, 4 + j, kFilterSize), lowest);
    }
    for (int k = 0; k < kBlockPerImage; ++k) {
      const int index = i * kBlockPerImage + k;
      // Image 3 covers indices 69 to 91, so its last nine slots are padding. Zero there passes the
      // finite check that decodeImages applies to the whole row.
      storeFloat(texelBytes(image, 8 + k, kFilterSize), index < kBlockSize ? block[static_cast<std::size_t>(index)] : 0.0f);
    }
  }
  return images;
}

// Each non-null pointer must be readable for its stated size. `error` is written only on failure,
// and a half-decoded network never reaches the caller.
std::optional<NnaoNetwork> NnaoNetwork::decodeImages(const std::array<const std::uint8_t*, kFeatures>& images,
                                                     const std::array<std::size_t, kFeatures>& sizes,
                                                     std::string& error) {
  NnaoNetwork network;
  std::array<float, kBlockSize> block{};
  for (int i = 0; i < kFeatures; ++i) {
    const std::uint8_t* image = images[static_cast<std::size_t>(i)];
    if (image == nullptr || sizes[static_cast<std::size_t>(i)] != kImageBytes) {
      error = "filter " + std::to_string(i) + " holds " + std::to_string(sizes[static_cast<std::size_t>(i)]) +
              " bytes, " + std::to_string(kImageBytes) + " expected (31 x 32 RGBA8)";
      return std::nullopt;
    }
    // Covers scales, offsets, block floats and padding alike, before any of them is used.
    for (int k = 0; k < kImageWidth; ++k) {
      if (!std::isfinite(loadFloat(texelBytes(image, k, kFilterSize)))) {
        error = "filter " + std::to_string(i) + " stores a value that is not a number";
        return std::nullopt;
      }
    }
    std::vector<float>& filter = network.filters[static_cast<std::size_t>(i)];
    for (int j = 0; j < kHidden; ++j) {
      const float scale = loadFloat(texelBytes(image, j, kFilterSize));
      const float offset = loadFloat(texelBytes(image, 4 + j, kFilterSize));
      for (int t = 0; t < kFilterTexels; ++t) {
        const float unit = static_cast<float>(texelBytes(image, t % kFilterSize, t / kFilterSize)[j]) / 255.0f;
        filter[static_cast<std::size_t>(t * kHidden + j)] = unit * scale + offset;
      }
    }
    for (int k = 0; k < kBlockPerImage; ++k) {
      const int index = i * kBlockPerImage + k;
      // Skips the padding, which begins at k = 14 in image 3 (3 * 23 + 14 = 83).
      if (index < kBlockSize) {
        block[static_cast<std::size_t>(index)] = loadFloat(texelBytes(image, 8 + k, kFilterSize));
      }
    }
  }
  network.unpackBlock(block);
  // evaluateNnao divides by the feature deviations, so a zero would give infinities or NaN; a
  // negative output deviation would turn the result round.
  const bool positive = std::all_of(network.featureDeviation.begin(), network.featureDeviation.end(),
                                    [](float d) { return d > 0.0f; }) &&
                        network.outputDeviation > 0.0f;
  if (!positive) {
    error = "a stored deviation is not positive";
    return std::nullopt;
  }
  return network;
}

// Unsigned arithmetic wraps by definition, so the products may overflow and negative coordinates
// still hash reproducibly.
float nnaoRotation(int x, int y) {
  std::uint32_t v = (static_cast<std::uint32_t>(x) * 0x8da6b343u) ^ (static_cast<std::uint32_t>(y) * 0xd8163841u);
  v ^= v >> 16;
  v *= 0x7feb352du;
  v ^= v >> 15;
  v *= 0x846ca68bu;
  v ^= v >> 16;
  // Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and at most
  // 16777215 / 16777216, never 1.
  return static_cast<float>(v >> 8) / 16777216.0f;
}

// The pixel must lie inside the G-buffer, as its index is not checked. On true all sixteen taps
// have been written, including those without a usable sample.
bool gatherNnaoTaps(const NnaoGBufferView& gbuffer, int x, int y, std::array<NnaoTap, NnaoNetwork::kTaps>& taps) {
  const std::size_t centre = static_cast<std::size_t>(y) * static_cast<std::size_t>(gbuffer.width) + static_cast<std::size_t>(x);
  if (gbuffer.isSurface[centre] == 0 || gbuffer.radius <= 0.0f) {
    return false;
  }
  const glm::vec3 position = gbuffer.positions[centre];
  const glm::vec3 normal = gbuffer.normals[centre];
  // View space looks along -z, so -position.z is the distance; its floor of 1e-4 avoids a division
  // by zero or a negative radius. With radius 1, pixelScale 540 and z = -10 the disc is 54 pixels
  // wide from centre to rim.
  const float radiusPixels =
      gbuffer.isOrthographic ? gbuffer.radius * gbuffer.pixelScale : gbuffer.radius * gbuffer.pixelScale / std::max(-position.z, 1e-4f);
  const float rotation = nnaoRotation(x, y);
  // A step of about 137.5 degrees keeps successive taps from lining up on spokes.
  constexpr float kGoldenTurn = 0.381966011f;
  constexpr int n = NnaoNetwork::kTaps;
  constexpr int size = NnaoNetwork::kFilterSize;
  for (int k = 0; k < n; ++k) {
    NnaoTap& tap = taps[static_cast<std::size_t>(k)];
    // Runs from 1/32 to 31/32 and sums to 8, so the area weights below add up to pi / 4 * 961,
    // about 755 texels.
    const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(n);
    const float angle = 2.0f * kPi * (rotation + static_cast<float>(k) * kGoldenTurn);
    const float ux = t * std::cos(angle);
    const float uy = t * std::sin(angle);
    // Maps -1..1 to the 31 columns: ux = 0 gives 15.5 and so the middle column, 15.
    const int fx = std::clamp(static_cast<int>(std::floor((ux * 0.5f + 0.5f) * size)), 0, size - 1);
    const int fy = std::clamp(static_cast<int>(std::floor((uy * 0.5f + 0.5f) * size)), 0, size - 1);
    tap.texel = fy * size + fx;
    // The disc covers pi / 4 of the filter square; a tap at radius t stands for a ring share of 2t / n.
    tap.weight = 0.25f * kPi * static_cast<float>(size * size) * t / (0.5f * static_cast<float>(n));
    // Set before the early exits below. Such a tap keeps its texel and weight and still counts in
    // evaluateNnao, where the feature mean is subtracted from these zeros.
    tap.features = {0.0f, 0.0f, 0.0f, 0.0f};
    // Starts at the pixel centre. floor matters left of the image: a cast alone would turn -0.5
    // into 0 and pass the bounds test.
    const int sx = static_cast<int>(std::floor(static_cast<float>(x) + 0.5f + ux * radiusPixels));
    const int sy = static_cast<int>(std::floor(static_cast<float>(y) + 0.5f + uy * radiusPixels));
    if (sx < 0 || sy < 0 || sx >= gbuffer.width || sy >= gbuffer.height) {
      continue;
    }
    const std::size_t s = static_cast<std::size_t>(sy) * static_cast<std::size_t>(gbuffer.width) + static_cast<std::size_t>(sx);
    if (gbuffer.isSurface[s] == 0) {
      continue;
    }
    const glm::vec3 delta = gbuffer.positions[s] - position;
    // Fades linearly with distance: 0.5 at half the radius, 0 at the radius and beyond.
    const float w = std::clamp(1.0f - glm::length(delta) / gbuffer.radius, 0.0f, 1.0f);
    const glm::vec3 normalDelta = gbuffer.normals[s] - normal;
    tap.features = {w * normalDelta.x, w * normalDelta.y, w * normalDelta.z, w * delta.z / gbuffer.radius};
  }
  return true;
}

float evaluateNnao(const NnaoNetwork& network, const std::array<NnaoTap, NnaoNetwork::kTaps>& taps) {
  constexpr int h = NnaoNetwork::kHidden;
  std::array<float, h> layer = network.bias1;
  // Stands for a dense layer over all 961 texels whose inputs are zero except at the taps, so only
  // 16 texels per feature are read.
  for (const NnaoTap& tap : taps) {
    for (int i = 0; i < NnaoNetwork::kFeatures; ++i) {
      // The area weight applies after normalisation, so it scales the subtracted mean as well.
      const float x = tap.weight * (tap.features[static_cast<std::size_t>(i)] - network.featureMean[static_cast<std::size_t>(i)]) /
                      network.featureDeviation[static_cast<std::size_t>(i)];
      const float* filter = network.filters[static_cast<std::size_t>(i)].data() + static_cast<std::size_t>(tap.texel * h);
      for (int j = 0; j < h; ++j) {
        layer[static_cast<std::size_t>(j)] += filter[j] * x;
      }
    }
  }
  // The activation is not linear and has to wait until all taps are summed.
  for (int j = 0; j < h; ++j) {
    layer[static_cast<std::size_t>(j)] =
        prelu(layer[static_cast<std::size_t>(j)], network.alpha1[static_cast<std::size_t>(j)], network.beta1[static_cast<std::size_t>(j)]);
  }
  // Weights are indexed by output first. The result goes into a separate array because every
  // output needs the unmodified inputs.
  const auto dense = [](const std::array<float, h * h>& weights, const std::array<float, h>& bias,
                        const std::array<float, h>& alpha, const std::array<float, h>& beta, const std::array<float, h>& in) {
    std::array<float, h> out{};
    for (int o = 0; o < h; ++o) {
      float sum = bias[static_cast<std::size_t>(o)];
      for (int i = 0; i < h; ++i) {
        sum += weights[static_cast<std::size_t>(o * h + i)] * in[static_cast<std::size_t>(i)];
      }
      out[static_cast<std::size_t>(o)] = prelu(sum, alpha[static_cast<std::size_t>(o)], beta[static_cast<std::size_t>(o)]);
    }
    return out;
  };
  layer = dense(network.weights2, network.bias2, network.alpha2, network.beta2, layer);
  layer = dense(network.weights3, network.bias3, network.alpha3, network.beta3, layer);
  float y = network.bias4;
  for (int i = 0; i < h; ++i) {
    y += network.weights4[static_cast<std::size_t>(i)] * layer[static_cast<std::size_t>(i)];
  }
  // The last layer has no PReLU. Undoing the output normalisation turns y = 0.5 with deviation 0.2
  // and mean 0.3 into 0.4.
  return std::clamp(y * network.outputDeviation + network.outputMean, 0.0f, 1.0f);
}

}  // namespace pryden
