#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pryden {

// The two lookup tables of the linearly-transformed-cosine shading of area lights (GGX fit, made by
// tools/ltcfit), 64 x 64 RGBA floats each. Texel (x, y) = (a, t) stands for perceptual roughness
// a / 63 and the view with u = t / 63, cos(theta) = 1 - u^2; a shader reads it at
// uv = (roughness, sqrt(1 - cos(theta))) * 63 / 64 + 0.5 / 64, rows stored from y = 0 up.
// - Inverse matrices: M^-1 divided by its middle element, as (m00, m20, m02, m22) (row, column):
//   Minv = mat3(vec3(t.x, 0, t.y), vec3(0, 1, 0), vec3(t.z, 0, t.w)) in GLSL, applied to the
//   light's vertices in the frame (T1 = normalize(V - N (N.V)), N x T1, N).
// - Magnitude and Fresnel: (n, f, 0, s) with n the integral of f_r * cos and f that of
//   f_r * cos * (1 - v.h)^5, so specular = E(Minv P) * (F0 * n + (1 - F0) * f) with the polygon P
//   clipped to the horizon before Minv applies (the BRDF is 0 below it; the matrices are fitted to
//   the lobe clipped so); s is the
//   horizon-clipped sphere term, read at uv = (0.5 * Fz / |F| + 0.5, |F|) (same texel mapping) for
//   a vector form factor F: the clipped form factor is |F| * s.
// Plain values, no GL; any thread.
class LtcTables {
public:
  static constexpr int kSize = 64;
  static constexpr int kChannels = 4;
  static constexpr int kLayers = 2;
  static constexpr std::size_t kLayerFloats = std::size_t(kSize) * kSize * kChannels;
  static constexpr std::size_t kHeaderBytes = 32;
  static constexpr std::size_t kFileBytes = kHeaderBytes + kLayers * kLayerFloats * sizeof(float);
  static constexpr std::uint32_t kVersion = 1;
  // The tables' file, relative to the data folder.
  static constexpr const char* kDataPath = "ltc/ggx_ltc.bin";

  // Both layers zero.
  LtcTables();
  // Each vector holds kLayerFloats values (anything else is a programming error and throws).
  LtcTables(std::vector<float> inverseMatrices, std::vector<float> magnitudeFresnel);

  // Reads and validates a table file. Empty (with the reason logged) when the file cannot be read,
  // is truncated or oversized, has another magic, version or layout, fails its checksum or holds a
  // non-finite value.
  [[nodiscard]] static std::optional<LtcTables> load(const std::filesystem::path& path);
  // The same checks over bytes in memory; source names them in messages.
  [[nodiscard]] static std::optional<LtcTables> parse(std::span<const std::byte> bytes, const std::string& source);

  // File layout (little-endian): "KLTC", u32 version, u32 width, u32 height, u32 layers,
  // u32 channels, u64 SipHash-2-4 (keys 0, 0) of the payload; then the payload: layer 0 then
  // layer 1, rows from y = 0, texels from x = 0, four float32 each.
  std::vector<std::byte> serialize() const;
  // False (logged) when the file cannot be written completely.
  [[nodiscard]] bool save(const std::filesystem::path& path) const;

  const std::vector<float>& getInverseMatrices() const { return m_inverseMatrices; }
  const std::vector<float>& getMagnitudeFresnel() const { return m_magnitudeFresnel; }
  std::array<float, 4> getInverseMatrixTexel(int x, int y) const;
  std::array<float, 4> getMagnitudeFresnelTexel(int x, int y) const;
  // Both layers back to back, as a 2D-array upload reads them.
  std::vector<float> getLayers() const;

  bool operator==(const LtcTables&) const = default;

private:
  std::vector<float> m_inverseMatrices;
  std::vector<float> m_magnitudeFresnel;
};

}  // namespace pryden
