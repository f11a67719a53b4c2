#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace pryden {

// The network of the neural-network AO (Holden, Saito and Komura, "Neural Network Ambient
// Occlusion", 2016) and the byte layout of its four filter images, shared by the shader
// "data/Passes/SSAO/nnao.fs", the pass that loads the images and the tool that trains them.
//
// Per pixel: 16 taps on a spiral inside the screen disc of the AO radius. A tap's four features are
// w * (n_s - n_c, (z_s - z_c) / R) in view space, w = saturate(1 - |p_s - p_c| / R), zero where
// the tap leaves the image or meets the background; they are normalised by the stored means and
// deviations. The first layer is a dense 31 x 31 filter per feature with four hidden units,
// evaluated sparsely: a tap reads the filter texel under its offset and is weighted by the area it
// stands for. Then 4 -> 4 -> 4 -> 1 with PReLU between, occlusion = saturate(y * sigma + mu).
//
// Image i (feature i) is 31 x 32 RGBA8, bottom row first. Rows 0 to 30 hold the filter, texel
// (x, y) for the filter offset ((x + 0.5) / 31 * 2 - 1, (y + 0.5) / 31 * 2 - 1) of the unit disc,
// channel j the weight to hidden unit j, quantised as byte / 255 * scale_j + offset_j. Row 31 holds
// one float per texel, its four bytes little-endian in R, G, B, A: texels 0 to 3 the scales, 4 to 7
// the offsets, 8 to 30 the next 23 floats of the parameter block (image 0 first).
struct NnaoNetwork {
  static constexpr int kFilterSize = 31;
  static constexpr int kImageWidth = 31;
  static constexpr int kImageHeight = 32;
  static constexpr int kTaps = 16;
  static constexpr int kFeatures = 4;
  static constexpr int kHidden = 4;
  static constexpr int kFilterTexels = kFilterSize * kFilterSize;
  // Floats of the parameter block (means, deviations, biases, PReLU slopes, the small layers).
  static constexpr int kBlockSize = 83;
  static constexpr int kBlockPerImage = kImageWidth - 8;

  // filters[i][texel * kHidden + j]: feature i's weight to hidden unit j at a filter texel.
  std::array<std::vector<float>, kFeatures> filters;
  std::array<float, kFeatures> featureMean{};
  std::array<float, kFeatures> featureDeviation{1.0f, 1.0f, 1.0f, 1.0f};
  float outputMean = 0.0f;
  float outputDeviation = 1.0f;
  std::array<float, kHidden> bias1{};
  std::array<float, kHidden> alpha1{};  // PReLU(x) = beta * max(x, 0) + alpha * min(x, 0)
  std::array<float, kHidden> beta1{};
  std::array<float, kHidden * kHidden> weights2{};  // [out * kHidden + in]
  std::array<float, kHidden> bias2{};
  std::array<float, kHidden> alpha2{};
  std::array<float, kHidden> beta2{};
  std::array<float, kHidden * kHidden> weights3{};
  std::array<float, kHidden> bias3{};
  std::array<float, kHidden> alpha3{};
  std::array<float, kHidden> beta3{};
  std::array<float, kHidden> weights4{};
  float bias4 = 0.0f;

  NnaoNetwork();

  // The parameter block in its stored order.
  std::array<float, kBlockSize> packBlock() const;
  void unpackBlock(const std::array<float, kBlockSize>& block);

  // The four images' bytes (kImageWidth * kImageHeight * 4 each, bottom row first). The filters
  // are quantised: decode(encode()) is the network the shader evaluates.
  std::array<std::vector<std::uint8_t>, kFeatures> encodeImages() const;
  // Empty with a reason in `error` when a buffer has the wrong size or a stored float is not finite
  // (or a deviation not positive).
  static std::optional<NnaoNetwork> decodeImages(const std::array<const std::uint8_t*, kFeatures>& images,
                                                 const std::array<std::size_t, kFeatures>& sizes,
                                                 std::string& error);
};

// One tap of a pixel: the filter texel it reads, its area weight and its raw features.
struct NnaoTap {
  int texel = 0;
  float weight = 0.0f;
  std::array<float, NnaoNetwork::kFeatures> features{};
};

// A G-buffer in view space, bottom row first, as the shader reconstructs it.
struct NnaoGBufferView {
  int width = 0;
  int height = 0;
  const glm::vec3* positions = nullptr;
  const glm::vec3* normals = nullptr;
  const std::uint8_t* isSurface = nullptr;  // 0 for background
  float radius = 1.0f;
  // Half the image height times projection[1][1]: pixels per view unit at distance 1.
  float pixelScale = 1.0f;
  bool isOrthographic = false;
};

// The per-pixel rotation of the spiral, in turns: an integer hash of the pixel, so CPU and GPU agree.
float nnaoRotation(int x, int y);
// The taps of pixel (x, y); false for a background pixel (occlusion 0).
bool gatherNnaoTaps(const NnaoGBufferView& gbuffer, int x, int y, std::array<NnaoTap, NnaoNetwork::kTaps>& taps);
// The network's occlusion (0 open, 1 closed) for gathered taps.
float evaluateNnao(const NnaoNetwork& network, const std::array<NnaoTap, NnaoNetwork::kTaps>& taps);

}  // namespace pryden
