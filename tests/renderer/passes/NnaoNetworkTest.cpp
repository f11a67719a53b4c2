#include "renderer/passes/NnaoNetwork.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace pryden {
namespace {

NnaoNetwork randomNetwork(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  NnaoNetwork network;
  for (auto& filter : network.filters) {
    for (float& w : filter) {
      w = 0.01f * normal(random);
    }
  }
  std::array<float, NnaoNetwork::kBlockSize> block{};
  for (float& v : block) {
    v = normal(random);
  }
  network.unpackBlock(block);
  network.featureDeviation = {0.5f, 0.25f, 2.0f, 1.0f};
  network.outputDeviation = 0.3f;
  return network;
}

std::optional<NnaoNetwork> decode(const std::array<std::vector<std::uint8_t>, 4>& images, std::string& error) {
  std::array<const std::uint8_t*, 4> bytes{};
  std::array<std::size_t, 4> sizes{};
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[i] = images[i].data();
    sizes[i] = images[i].size();
  }
  return NnaoNetwork::decodeImages(bytes, sizes, error);
}

TEST(NnaoNetworkTest, ImagesKeepEveryStoredFloatAndTheFiltersWithinOneQuantisationStep) {
  const NnaoNetwork network = randomNetwork(3);
  const auto images = network.encodeImages();
  for (const auto& image : images) {
    ASSERT_EQ(image.size(), static_cast<std::size_t>(31 * 32 * 4));
  }
  std::string error;
  const std::optional<NnaoNetwork> decoded = decode(images, error);
  ASSERT_TRUE(decoded.has_value()) << error;
  const auto stored = network.packBlock();
  const auto read = decoded->packBlock();
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(std::memcmp(&stored[i], &read[i], sizeof(float)), 0) << "block entry " << i;
  }
  for (std::size_t f = 0; f < 4; ++f) {
    for (int j = 0; j < NnaoNetwork::kHidden; ++j) {
      float lowest = 1e9f, highest = -1e9f;
      for (int t = 0; t < NnaoNetwork::kFilterTexels; ++t) {
        lowest = std::min(lowest, network.filters[f][static_cast<std::size_t>(t * 4 + j)]);
        highest = std::max(highest, network.filters[f][static_cast<std::size_t>(t * 4 + j)]);
      }
      const float step = (highest - lowest) / 255.0f;
      for (int t = 0; t < NnaoNetwork::kFilterTexels; ++t) {
        const std::size_t k = static_cast<std::size_t>(t * 4 + j);
        ASSERT_NEAR(decoded->filters[f][k], network.filters[f][k], 0.5f * step + 1e-7f) << f << " " << t << " " << j;
      }
    }
  }
  // Texel (x, y) of the filter is image texel (x, y), bottom row first: the stored scale and offset
  // of channel 0 of image 1 rebuild the weight of filter texel (3, 7).
  const std::uint8_t* texel = images[1].data() + (7 * 31 + 3) * 4;
  float scale = 0.0f, offset = 0.0f;
  std::memcpy(&scale, images[1].data() + (31 * 31 + 0) * 4, 4);
  std::memcpy(&offset, images[1].data() + (31 * 31 + 4) * 4, 4);
  EXPECT_NEAR(texel[0] / 255.0f * scale + offset, network.filters[1][(7 * 31 + 3) * 4], 0.5f * scale / 255.0f + 1e-7f);
}

TEST(NnaoNetworkTest, ImagesThatDoNotHoldANetworkAreRefusedWithAReason) {
  const auto good = randomNetwork(5).encodeImages();
  const float notANumber = std::numeric_limits<float>::quiet_NaN();
  const float zero = 0.0f;
  struct Case {
    const char* label;
    std::size_t image;
    std::size_t byteOffset;  // where `value` is written; npos: the image is cut short instead
    float value;
    const char* reason;
  };
  const std::size_t row31 = 31 * 31 * 4;
  const Case cases[] = {
      {"short image", 2, std::string::npos, 0.0f, "31 x 32 RGBA8"},
      {"scale not a number", 3, row31 + 4 * 2, notANumber, "not a number"},
      {"block entry not a number", 0, row31 + 4 * 20, notANumber, "not a number"},
      {"feature deviation zero", 0, row31 + 4 * (8 + 5), zero, "deviation is not positive"},
      {"output deviation zero", 0, row31 + 4 * (8 + 9), zero, "deviation is not positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto images = good;
    if (c.byteOffset == std::string::npos) {
      images[c.image].resize(images[c.image].size() - 4);
    } else {
      std::memcpy(images[c.image].data() + c.byteOffset, &c.value, 4);
    }
    std::string error;
    EXPECT_FALSE(decode(images, error).has_value());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// A 9 x 9 G-buffer in view space: a plane facing the camera at z = -5, with a background column
// at x = 8 and a raised block at (6, 4).
struct Fixture {
  std::vector<glm::vec3> positions = std::vector<glm::vec3>(81);
  std::vector<glm::vec3> normals = std::vector<glm::vec3>(81, glm::vec3(0.0f, 0.0f, 1.0f));
  std::vector<std::uint8_t> isSurface = std::vector<std::uint8_t>(81, 1);
  NnaoGBufferView view() {
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 9; ++x) {
        positions[static_cast<std::size_t>(y * 9 + x)] = glm::vec3(0.1f * (x - 4), 0.1f * (y - 4), -5.0f);
      }
      isSurface[static_cast<std::size_t>(y * 9 + 8)] = 0;
    }
    positions[6 * 1 + 4 * 9].z = -4.9f;
    NnaoGBufferView v;
    v.width = 9;
    v.height = 9;
    v.positions = positions.data();
    v.normals = normals.data();
    v.isSurface = isSurface.data();
    v.radius = 0.5f;
    v.pixelScale = 40.0f;  // the radius covers 4 pixels at z = -5
    return v;
  }
};

TEST(NnaoNetworkTest, TapsCoverTheFilterDiscAndReadOnlySurfacesWithinTheRadius) {
  Fixture fixture;
  const NnaoGBufferView view = fixture.view();
  std::array<NnaoTap, NnaoNetwork::kTaps> taps;
  EXPECT_FALSE(gatherNnaoTaps(view, 8, 3, taps)) << "a background pixel has no taps";
  ASSERT_TRUE(gatherNnaoTaps(view, 4, 4, taps));
  float weights = 0.0f;
  for (const NnaoTap& tap : taps) {
    weights += tap.weight;
    const float fx = (static_cast<float>(tap.texel % 31) + 0.5f) / 31.0f * 2.0f - 1.0f;
    const float fy = (static_cast<float>(tap.texel / 31) + 0.5f) / 31.0f * 2.0f - 1.0f;
    EXPECT_LE(std::hypot(fx, fy), 1.0f + 1.5f / 31.0f) << "texel outside the disc";
    // On the flat plane every normal difference is zero; only the block rises above it.
    EXPECT_EQ(tap.features[0], 0.0f);
    EXPECT_EQ(tap.features[2], 0.0f);
    EXPECT_GE(tap.features[3], 0.0f);
  }
  // The taps stand for the disc's share of the dense 31 x 31 filter.
  EXPECT_NEAR(weights, 0.25f * 3.14159265f * 31.0f * 31.0f, 0.01f);

  // From the corner pixel most taps leave the image or meet the background: their features are 0.
  ASSERT_TRUE(gatherNnaoTaps(view, 7, 0, taps));
  int empty = 0;
  for (const NnaoTap& tap : taps) {
    empty += tap.features == std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f} ? 1 : 0;
  }
  EXPECT_GT(empty, 4);
  // A radius of zero draws nothing.
  NnaoGBufferView closed = view;
  closed.radius = 0.0f;
  EXPECT_FALSE(gatherNnaoTaps(closed, 4, 4, taps));
}

TEST(NnaoNetworkTest, TheRotationIsAFixedHashOfThePixel) {
  EXPECT_EQ(nnaoRotation(3, 5), nnaoRotation(3, 5));
  EXPECT_NE(nnaoRotation(3, 5), nnaoRotation(5, 3));
  double sum = 0.0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const float r = nnaoRotation(x, y);
      ASSERT_GE(r, 0.0f);
      ASSERT_LT(r, 1.0f);
      sum += r;
    }
  }
  EXPECT_NEAR(sum / 4096.0, 0.5, 0.02);
}

TEST(NnaoNetworkTest, TheLayersChainThroughPReluToTheScaledOcclusion) {
  // Only the depth feature reaches hidden unit 0 (weight 1 everywhere), every later layer passes
  // unit 0 on: occlusion = saturate(PReLU(sum of weighted depth features + b1) * sigma + mu).
  NnaoNetwork network;
  for (int t = 0; t < NnaoNetwork::kFilterTexels; ++t) {
    network.filters[3][static_cast<std::size_t>(t * 4)] = 1.0f;
  }
  network.alpha1 = {0.5f, 0.0f, 0.0f, 0.0f};
  network.alpha2[0] = 1.0f;  // the later layers pass negative values on unchanged
  network.alpha3[0] = 1.0f;
  network.weights2[0] = 1.0f;
  network.weights3[0] = 1.0f;
  network.weights4[0] = 1.0f;
  network.outputDeviation = 0.01f;
  network.outputMean = 0.2f;
  std::array<NnaoTap, NnaoNetwork::kTaps> taps{};
  taps[0].weight = 2.0f;
  taps[0].features = {0.0f, 0.0f, 0.0f, 3.0f};
  EXPECT_NEAR(evaluateNnao(network, taps), 6.0f * 0.01f + 0.2f, 1e-6f);
  network.bias1[0] = -10.0f;  // negative: the slope alpha applies
  EXPECT_NEAR(evaluateNnao(network, taps), -4.0f * 0.5f * 0.01f + 0.2f, 1e-6f);
  network.outputDeviation = 1.0f;
  EXPECT_EQ(evaluateNnao(network, taps), 0.0f);  // clamped
}

}  // namespace
}  // namespace pryden
