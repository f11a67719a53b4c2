/*
 * Projects a latitude-longitude environment image onto nine spherical harmonic coefficients per
 * colour channel and converts them into a 4x4 matrix per channel for diffuse irradiance. The
 * pixels come from an image pointer or from a view; setting one clears the other, and neither is
 * owned, so they must stay alive while in use. Setting an image leaves the results as they were
 * until update() runs. That call clears the coefficients, accumulates the samples, applies the
 * intensity and rebuilds the matrices, in this order.
 */
#include "base/cg/SphericalHarmonics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include <glm/gtc/packing.hpp>

#include "base/cg/Image.h"
#include "logging/Log.h"

namespace quillo::cg {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kThreePiOverTwo = 4.712389f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPiSquared = 19.739210f;  // the solid angle of the unit (u, v) square per sin theta

// Bytes per channel of a readable layout, else 0.
std::int32_t bytesPerChannel(const PixelBufferView& image) {
  if (image.channelCount < 1 || image.bitsPerPixel <= 0 || image.bitsPerPixel % 8 != 0) {
    return 0;
  }
  const std::int32_t bytesPerPixel = image.bitsPerPixel / 8;
  if (bytesPerPixel % image.channelCount != 0) {
    return 0;
  }
  const std::int32_t bytes = bytesPerPixel / image.channelCount;
  // Limits the result to the sizes readChannel() decodes: 96 bits in 3 channels give 12 / 3 = 4,
  // while 64 bits in 1 channel give 8 and are rejected.
  return bytes == 1 || bytes == 2 || bytes == 4 ? bytes : 0;
}

// Expects a size accepted by bytesPerChannel(), since anything but 1 or 2 is read as four bytes.
// The copies through memcpy allow pixel data without alignment. Integer channels are scaled to
// 0..1, so a byte of 255 becomes 1.
float readChannel(const std::byte* at, std::int32_t bytes, std::uint8_t dataType) {
  switch (bytes) {
    case 1:
      return std::to_integer<std::uint8_t>(*at) * 0.003921569f;
    case 2: {
      std::uint16_t value = 0;
      std::memcpy(&value, at, 2);
      return dataType == PixelBufferView::kHalfFloat ? glm::unpackHalf1x16(value) : value / 65535.0f;
    }
    default: {
      float value = 0.0f;
      std::memcpy(&value, at, 4);
      return value;
    }
  }
}

// An absent or empty image is an ordinary state and fails silently; a malformed one is logged.
// Negative sizes have to be rejected before the byte count below, where the unsigned casts would
// turn them into huge numbers.
bool isReadable(const PixelBufferView& image) {
  if (!image.data || image.size == 0 || image.width == 0 || image.height == 0) {
    return false;
  }
  if (image.width < 0 || image.height < 0) {
    LOG(WARNING) << "[SphericalHarmonics] environment image has a negative size: " << image.width << "x"
                 << image.height;
    return false;
  }
  if (bytesPerChannel(image) == 0) {
    LOG(WARNING) << "[SphericalHarmonics] environment image layout cannot be read: " << image.bitsPerPixel
                 << " bits per pixel, " << image.channelCount << " channels";
    return false;
  }
  // Worked out in 64 bits because 32768 x 32768 pixels of 16 bytes already need 2^34 bytes.
  const std::uint64_t needed =
      std::uint64_t(image.width) * std::uint64_t(image.height) * std::uint64_t(image.bitsPerPixel / 8);
  if (image.size < needed) {
    LOG(WARNING) << "[SphericalHarmonics] environment image buffer too small: " << image.size << " bytes for "
                 << image.width << "x" << image.height << " pixels of " << image.bitsPerPixel << " bits";
    return false;
  }
  return true;
}

// Repeats the layout and range checks because getPixelColorf() calls it without isReadable().
// Failures give black.
glm::vec3 readPixel(const PixelBufferView& image, std::int32_t x, std::int32_t y) {
  if (!image.data) {
    return glm::vec3(0.0f);
  }
  const std::int32_t bytes = bytesPerChannel(image);
  if (bytes == 0) {
    LOG(WARNING) << "[SphericalHarmonics] cannot read pixels of " << image.bitsPerPixel << " bits with "
                 << image.channelCount << " channels";
    return glm::vec3(0.0f);
  }
  const std::uint64_t pixelBytes = std::uint64_t(image.bitsPerPixel / 8);
  const bool isInside = x >= 0 && y >= 0 && x < image.width && y < image.height;
  // Rows are contiguous without padding: pixel (1, 2) of an image 4 wide with 16-byte pixels
  // starts at (1 + 2 * 4) * 16 = 144.
  const std::uint64_t offset =
      isInside ? (std::uint64_t(x) + std::uint64_t(y) * std::uint64_t(image.width)) * pixelBytes : 0;
  if (!isInside || offset + pixelBytes > image.size) {
    LOG(WARNING) << "[SphericalHarmonics] Internal error: tried to read beyond the spherical harmonics image buffer: "
                 << "pixel (" << x << ", " << y << ") of " << image.width << "x" << image.height << ", " << image.size
                 << " bytes";
    return glm::vec3(0.0f);
  }
  const std::byte* pixel = image.data + offset;
  const auto channel = [&](std::int32_t c) { return readChannel(pixel + c * bytes, bytes, image.dataType); };
  if (image.channelCount < 3) {
    return glm::vec3(channel(0));  // grey, or grey and alpha
  }
  const glm::vec3 colour(channel(0), channel(1), channel(2));
  return image.isRgbInversed ? glm::vec3(colour.b, colour.g, colour.r) : colour;
}

}  // namespace

// Derives the matrices from the initial coefficients, so the two agree before the first update().
SphericalHarmonics::SphericalHarmonics() {
  computeIrradianceMatrices();
}

void SphericalHarmonics::setImage(const Image* image) {
  m_sourceImage = image;
  m_pixels.reset();
}

void SphericalHarmonics::setImage(const PixelBufferView& pixels) {
  // currentPixels() prefers the source image, so a pointer left here would hide the new view.
  m_sourceImage = nullptr;
  m_pixels = pixels;
}

void SphericalHarmonics::resetImage() {
  m_sourceImage = nullptr;
  m_pixels.reset();
}

std::optional<PixelBufferView> SphericalHarmonics::currentPixels() const {
  if (m_sourceImage) {
    // The view is rebuilt for each call, so a changed buffer or size of the image is picked up.
    return PixelBufferView::fromImage(*m_sourceImage);
  }
  return m_pixels;
}

bool SphericalHarmonics::hasValidImage() const {
  const std::optional<PixelBufferView> pixels = currentPixels();
  return pixels && isReadable(*pixels);
}

glm::vec3 SphericalHarmonics::getPixelColorf(std::int32_t x, std::int32_t y) const {
  const std::optional<PixelBufferView> pixels = currentPixels();
  return pixels ? readPixel(*pixels, x, y) : glm::vec3(0.0f);
}

void SphericalHarmonics::update() {
  // Without a readable image the previous coefficients and matrices stay in place.
  if (!hasValidImage()) {
    return;
  }
  // project() only adds to the coefficients; without the reset, repeated updates would pile up.
  m_coefficients.fill(glm::vec3(0.0f));
  project(m_sampleCount);
  for (glm::vec3& coefficient : m_coefficients) {
    coefficient *= m_intensity;
  }
  computeIrradianceMatrices();
}

// Splits the count into about twice as many columns as rows, like the 2:1 angular range of the
// image, and caps both at the image size. A count of 1000 gives s = 22 and 1000 / 22 = 45 columns,
// 990 samples in all. Counts below 2 are turned away because s would be 0 and divide by zero.
std::pair<std::int32_t, std::int32_t> SphericalHarmonics::computeSampleGrid(std::int32_t count, std::int32_t width,
                                                                            std::int32_t height) {
  if (count < 2 || width <= 0 || height <= 0) {
    return {0, 0};
  }
  const auto s = static_cast<std::int32_t>(std::sqrt(count / 2.0));
  return {std::min(count / s, width), std::min(s, height)};
}

void SphericalHarmonics::project(std::int32_t count) {
  const std::optional<PixelBufferView> pixels = currentPixels();
  if (!pixels || !isReadable(*pixels)) {
    return;
  }
  const PixelBufferView& image = *pixels;
  const std::int32_t w = image.width;
  const std::int32_t h = image.height;
  const auto [nx, ny] = computeSampleGrid(count, w, h);
  if (nx == 0 || ny == 0) {
    return;
  }

  // The fixed seed makes the same image and settings give the same coefficients on each update.
  std::mt19937 random(42);
  // The top 24 bits fit a float exactly, so the largest value is 16777215 / 16777216 and 1 is
  // never returned.
  const auto uniform = [&random] { return static_cast<float>(random() >> 8) * (1.0f / 16777216.0f); };
  // Each sample stands for the solid angle of its stratum: 2 pi^2 sin(theta) du dv.
  const float cellWeight = (1.0f / ny) * (1.0f / nx) * kTwoPiSquared;

  for (std::int32_t j = 0; j < ny; ++j) {
    for (std::int32_t i = 0; i < nx; ++i) {
      const float r1 = uniform();
      const float r2 = uniform();
      // One jittered sample inside each stratum [i, i + 1) / nx x [j, j + 1) / ny. (Strata centred
      // on i / nx would leave the half row next to the nadir unsampled: half the sphere for an
      // image one row high.)
      const float u = std::clamp((float(i) + r1) / nx, 0.0f, 1.0f);
      const float v = std::clamp((float(j) + r2) / ny, 0.0f, 1.0f);
      // u or v of exactly 1 would address column w or row h.
      const std::int32_t px = std::min(static_cast<std::int32_t>(u * w), w - 1);
      const std::int32_t py = std::min(static_cast<std::int32_t>(v * h), h - 1);
      const glm::vec3 colour = readPixel(image, px, py);

      const float phi = kTwoPi * u;
      // Without rotation the centre column (u = 0.5) faces +x in both cases. Mirroring reverses
      // the direction around it: u = 0.25 faces +z unmirrored and -z mirrored.
      const float azimuth = m_isMirrored ? kThreePiOverTwo - phi + m_rotation : phi + m_rotation - kHalfPi;
      // The top row is v near 0, where y = cos(theta) is near 1, so the image's top is +y.
      const float theta = kPi * v;
      const float sinTheta = std::sin(theta);
      const float x = std::sin(azimuth) * sinTheta;
      const float y = std::cos(theta);
      const float z = std::cos(azimuth) * sinTheta;
      // Rows near the poles cover less of the sphere. The mean of sin(theta) over v is 2 / pi, so
      // the weights add up to about 4 pi, the whole sphere.
      const float weight = sinTheta * cellWeight;

      // The order of these terms fixes the meaning of each coefficient index;
      // computeIrradianceMatrices() relies on it, for example on 4 being x * y and 8 being x * x -
      // y * y.
      const float basis[9] = {0.282095f,
                              0.488603f * y,
                              0.488603f * z,
                              0.488603f * x,
                              1.092548f * x * y,
                              1.092548f * y * z,
                              0.94617593f * z * z - 0.315392f,
                              1.092548f * x * z,
                              0.546274f * (x * x - y * y)};
      for (int k = 0; k < 9; ++k) {
        m_coefficients[k] += colour * (weight * basis[k]);
      }
    }
  }
}

// Fills a symmetric matrix M so that the irradiance for a unit normal n is the product of (n, 1),
// M and (n, 1). The constants already contain the cosine weighting of diffuse light. Because of
// the symmetry, reading the entries by rows or by columns gives the same matrix.
void SphericalHarmonics::computeIrradianceMatrices() {
  constexpr float c1 = 0.429043f;
  constexpr float c2 = 0.511664f;
  constexpr float c3 = 0.743125f;
  constexpr float c4 = 0.886227f;
  constexpr float c5 = 0.247708f;
  const auto& L = m_coefficients;
  auto& e = m_irradianceMatrices;
  e[0] = c1 * L[8];
  e[1] = c1 * L[4];
  e[2] = c1 * L[7];
  e[3] = c2 * L[3];
  e[4] = c1 * L[4];
  e[5] = -c1 * L[8];
  e[6] = c1 * L[5];
  e[7] = c2 * L[1];
  e[8] = c1 * L[7];
  e[9] = c1 * L[5];
  e[10] = c3 * L[6];
  e[11] = c2 * L[2];
  e[12] = c2 * L[3];
  e[13] = c2 * L[1];
  e[14] = c2 * L[2];
  // The constant part combines L[0] with the -1 of the 3 * z * z - 1 term, whose square part is in
  // e[10]; hence c3 is three times c5. Uniform light of 1 gives L[0] of about 3.545 and an entry
  // of 0.886227 * 3.545, about pi.
  e[15] = c4 * L[0] - c5 * L[6];
}

}  // namespace quillo::cg
