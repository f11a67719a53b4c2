#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include <glm/vec3.hpp>

#include "base/cg/PixelBufferView.h"

namespace quillo::cg {

class Image;

// The nine second-order spherical-harmonic coefficients of the radiance of an environment image in
// latitude-longitude layout, per colour channel, by stratified Monte-Carlo sampling with a fixed
// seed, and the three 4x4 irradiance matrices (Ramamoorthi and Hanrahan) made from them: the
// irradiance for a unit normal n is (n, 1)^T M (n, 1) per channel.
//
// Directions are y-up: polar angle theta from +y and azimuth a give
// (sin a sin theta, cos theta, cos a sin theta). Image row 0 is theta = 0, column u maps to the
// azimuth through the mirror flag and the rotation.
class SphericalHarmonics {
public:
  static constexpr std::int32_t kDefaultSampleCount = 49152;

  SphericalHarmonics();

  // Not owned: the image must outlive its use here (until resetImage or another setImage). Its
  // pixels are read as they are at each update. A null image clears it.
  void setImage(const Image* image);
  // Raw pixels instead of an image; they must stay alive likewise.
  void setImage(const PixelBufferView& pixels);
  void resetImage();
  void setIntensity(float intensity) { m_intensity = intensity; }
  void setSampleCount(std::int32_t count) { m_sampleCount = count; }
  void setMirrored(bool isMirrored) { m_isMirrored = isMirrored; }
  void setRotation(float radians) { m_rotation = radians; }
  float getIntensity() const { return m_intensity; }
  std::int32_t getSampleCount() const { return m_sampleCount; }

  // An image is set, has pixels, a positive size, a layout that can be read (1 to 4 bytes per
  // channel, whole bytes per pixel) and a buffer that holds every pixel. A set image that fails is
  // logged.
  bool hasValidImage() const;

  // With a valid image: projects anew, scales by the intensity and rebuilds the matrices. Without
  // one nothing changes.
  void update();

  // Adds the projection of count samples to the coefficients (no intensity); nothing without a
  // valid image or for a count below 2.
  void project(std::int32_t count);
  void computeIrradianceMatrices();

  // Pixel (x, y) as linear red, green, blue; one or two channels are grey. Black without an image;
  // black and logged for a pixel outside the image or the buffer or an unreadable layout.
  glm::vec3 getPixelColorf(std::int32_t x, std::int32_t y) const;

  // Columns and rows of the sampling grid for a count and an image size.
  static std::pair<std::int32_t, std::int32_t> computeSampleGrid(std::int32_t count, std::int32_t width,
                                                                 std::int32_t height);

  // L(0,0), L(1,-1), L(1,0), L(1,1), L(2,-2), L(2,-1), L(2,0), L(2,1), L(2,2).
  const std::array<glm::vec3, 9>& getCoefficients() const { return m_coefficients; }
  // Entry e = 4 * row + column of each channel's symmetric matrix.
  const std::array<glm::vec3, 16>& getIrradianceMatrices() const { return m_irradianceMatrices; }

private:
  std::array<glm::vec3, 16> m_irradianceMatrices{};
  std::array<glm::vec3, 9> m_coefficients{};
  // The pixels in use: those of m_sourceImage when one is set, else given directly.
  std::optional<PixelBufferView> currentPixels() const;

  const Image* m_sourceImage = nullptr;
  std::optional<PixelBufferView> m_pixels;
  float m_intensity = 1.0f;
  std::int32_t m_sampleCount = kDefaultSampleCount;
  bool m_isMirrored = false;
  float m_rotation = 0.0f;
};

}  // namespace quillo::cg
