/*
 * Checks the projection of a latitude-longitude environment image onto nine spherical harmonic
 * coefficients, and the irradiance matrices that go with them. A test hands over an image, sets
 * options such as mirroring, rotation or intensity, and calls update, which recomputes both
 * results. FloatImage draws test pictures from a formula, integrate supplies an independent
 * reference in double precision, and irradiance evaluates the matrices for a normal. Other tests
 * pin the sample grid and the reading of pixel layouts. Refused images must log a warning and
 * leave the earlier results in place.
 */
#include "base/cg/SphericalHarmonics.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/packing.hpp>
#include <glm/vec4.hpp>

#include "base/cg/Image.h"
#include "support/LogCapture.h"

namespace quillo::cg {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A float RGB image whose pixels come from a function of the pixel centre (u, v).
struct FloatImage {
  template <typename F>
  FloatImage(int w, int h, F colour) : width(w), height(h), pixels(std::size_t(w) * h * 3) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Sampling at the pixel centre keeps u and v strictly between 0 and 1, and makes a formula
        // symmetric in u or v give symmetric pixels.
        const glm::vec3 c = colour((x + 0.5) / w, (y + 0.5) / h);
        for (int k = 0; k < 3; ++k)
          pixels[(std::size_t(y) * w + x) * 3 + k] = c[k];
      }
    }
  }
  // The view refers to the pixels without owning them, so the FloatImage has to stay alive while a
  // SphericalHarmonics reads it.
  PixelBufferView view() const { return PixelBufferView::fromFloats(pixels.data(), width, height, 3); }
  glm::vec3 at(int x, int y) const {
    const float* p = &pixels[(std::size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // Members are initialised in this order, whatever the constructor's list says; the pixel count
  // there comes from the parameters and so does not depend on it.
  int width;
  int height;
  std::vector<float> pixels;
};

// Reference: midpoint quadrature of the piecewise constant image over the sphere, in double.
std::array<glm::dvec3, 9> integrate(const FloatImage& image, bool isMirrored, double rotation) {
  std::array<glm::dvec3, 9> result{};
  // Each pixel is split into 3x3 parts of constant colour, so the direction and sin(theta) vary
  // within a pixel as they do on the sphere. With 256x128 pixels that makes 294912 points.
  constexpr int kSub = 3;
  // The area of one part in (u, v), where the whole image has area 1.
  const double cell = 1.0 / (double(image.width) * image.height * kSub * kSub);
  for (int py = 0; py < image.height; ++py) {
    for (int px = 0; px < image.width; ++px) {
      const glm::dvec3 colour(image.at(px, py));
      for (int a = 0; a < kSub; ++a) {
        for (int b = 0; b < kSub; ++b) {
          const double u = (px + (a + 0.5) / kSub) / image.width;
          const double v = (py + (b + 0.5) / kSub) / image.height;
          const double phi = 2 * kPi * u;
          // At u = 0.25 phi is a quarter turn, so the plain azimuth is 0, which is +z below, and
          // the mirrored one is a half turn, -z. Rotation is added after mirroring, so its
          // direction does not flip.
          const double azimuth = isMirrored ? 1.5 * kPi - phi + rotation : phi + rotation - 0.5 * kPi;
          const double theta = kPi * v;
          const double x = std::sin(azimuth) * std::sin(theta);
          // v = 0 is straight up, +y, and v = 1 straight down.
          const double y = std::cos(theta);
          const double z = std::cos(azimuth) * std::sin(theta);
          // d omega = sin(theta) d theta d phi = 2 pi^2 sin(theta) du dv
          const double weight = 2 * kPi * kPi * std::sin(theta) * cell;
          // The order has to match getCoefficients: index 0 is constant, 1 to 3 follow y, z and x,
          // and 4 to 8 are the second order. The harmonics take z as their axis although the
          // image's zenith is +y, so an up-down gradient shows in index 1.
          const double basis[9] = {0.5 * std::sqrt(1 / kPi),
                                   std::sqrt(3 / (4 * kPi)) * y,
                                   std::sqrt(3 / (4 * kPi)) * z,
                                   std::sqrt(3 / (4 * kPi)) * x,
                                   0.5 * std::sqrt(15 / kPi) * x * y,
                                   0.5 * std::sqrt(15 / kPi) * y * z,
                                   0.25 * std::sqrt(5 / kPi) * (3 * z * z - 1),
                                   0.5 * std::sqrt(15 / kPi) * x * z,
                                   0.25 * std::sqrt(15 / kPi) * (x * x - y * y)};
          for (int k = 0; k < 9; ++k)
            result[k] += colour * (weight * basis[k]);
        }
      }
    }
  }
  return result;
}

glm::vec3 irradiance(const SphericalHarmonics& sh, const glm::vec3& normal) {
  // The added 1 lets a single 4x4 form carry the quadratic, linear and constant terms of the
  // irradiance.
  const glm::vec4 n(normal, 1.0f);
  glm::vec3 result(0.0f);
  // Sixteen RGB values in row order: entry 4 * row + column belongs to n[row] * n[column], and a
  // colour channel is a matrix of its own.
  const auto& e = sh.getIrradianceMatrices();
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      result += n[row] * e[4 * row + column] * n[column];
  return result;
}

TEST(SphericalHarmonicsTest, ConstantEnvironmentGivesTheAnalyticValues) {
  const glm::vec3 radiance(0.5f, 1.0f, 2.0f);
  const FloatImage image(256, 128, [&](double, double) { return radiance; });
  SphericalHarmonics sh;
  sh.setImage(image.view());
  sh.update();
  // L(0,0) = radiance * Y00 * 4 pi = radiance * sqrt(4 pi); every other coefficient vanishes.
  const auto& L = sh.getCoefficients();
  // sqrt(4 pi) is about 3.545, so a radiance of 0.5 gives 1.772 in index 0.
  const float l0 = float(std::sqrt(4 * kPi));
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(L[0][c], radiance[c] * l0, 2e-3f * radiance[c] * l0) << c;
  for (int k = 1; k < 9; ++k)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(L[k][c], 0.0f, 5e-3f * radiance[c]) << k << " " << c;
  // The irradiance of a constant environment is pi times the radiance for every normal.
  for (const glm::vec3 n : {glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), glm::normalize(glm::vec3(1, -2, 3))}) {
    // The three normals point up, down and askew, so directional terms that failed to cancel would
    // show as a difference between them.
    const glm::vec3 e = irradiance(sh, n);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(e[c], float(kPi) * radiance[c], 5e-3f * radiance[c]);
  }
}

// With few rows every stratum still covers its own band, down to the nadir.
TEST(SphericalHarmonicsTest, FewRowsStillCoverTheSphere) {
  for (int rows : {1, 2, 3}) {
    SCOPED_TRACE(rows);
    // A single row spans the whole way from zenith to nadir. Samples taken only at its middle
    // would ignore how sin(theta) varies across the band.
    const FloatImage image(256, rows, [](double, double) { return glm::vec3(1.0f); });
    SphericalHarmonics sh;
    sh.setImage(image.view());
    sh.update();
    // With so few rows a tolerance of 4 percent is allowed, against 0.2 percent in the constant
    // case above.
    EXPECT_NEAR(sh.getCoefficients()[0].r, std::sqrt(4 * kPi), 0.04 * std::sqrt(4 * kPi));
  }
}

TEST(SphericalHarmonicsTest, GradientsMatchNumericalIntegration) {
  // Red falls from the zenith to the nadir, green runs round the azimuth, blue is constant.
  const FloatImage image(256, 128, [](double u, double v) {
    // Red and green vary along different axes, so a mix-up of u and v, or of colour channels,
    // changes the coefficients.
    return glm::vec3(0.5 + 0.5 * std::cos(kPi * v), 0.5 + 0.5 * std::sin(2 * kPi * u), 0.25);
  });
  const struct {
    const char* name;
    bool isMirrored;
    float rotation;
  } cases[] = {{"plain", false, 0.0f}, {"mirrored", true, 0.0f}, {"rotated", false, 0.7f}, {"both", true, -1.2f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SphericalHarmonics sh;
    sh.setImage(image.view());
    sh.setMirrored(c.isMirrored);
    sh.setRotation(c.rotation);
    sh.update();
    // The reference integrates the stored pixels rather than the formula, so the error of drawing
    // the image in pixels does not count against update.
    const auto reference = integrate(image, c.isMirrored, c.rotation);
    for (int k = 0; k < 9; ++k)
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(sh.getCoefficients()[k][ch], reference[k][ch], 4e-3) << k << " " << ch;
    // Red against the continuous 0.5 + 0.5 cos(theta): L(0,0) = 0.5 sqrt(4 pi) and
    // L(1,-1) = 0.5 sqrt(3 / (4 pi)) 4 pi / 3.
    EXPECT_NEAR(sh.getCoefficients()[0].r, 0.5 * std::sqrt(4 * kPi), 5e-3);
    // Red does not depend on the azimuth, so mirroring and rotation must leave this value, about
    // 1.023, the same in all four cases.
    EXPECT_NEAR(sh.getCoefficients()[1].r, 0.5 * std::sqrt(3 / (4 * kPi)) * 4 * kPi / 3, 5e-3);
  }
}

TEST(SphericalHarmonicsTest, AzimuthConvention) {
  // Light only in the column band around u = 0.25.
  const FloatImage image(64, 32, [](double u, double) { return glm::vec3(std::abs(u - 0.25) < 0.05 ? 1.0f : 0.0f); });
  // The lit columns are 13 to 18, with centres from 0.211 to 0.289. They lie evenly about u =
  // 0.25, so the mean direction is not pulled to one side.
  const struct {
    const char* name;
    bool isMirrored;
    float rotation;
    glm::vec3 direction;
  } cases[] = {{"plain: +z", false, 0.0f, {0, 0, 1}},
               {"mirrored: -z", true, 0.0f, {0, 0, -1}},
               {"quarter turn: +x", false, 1.5707964f, {1, 0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SphericalHarmonics sh;
    sh.setImage(image.view());
    sh.setMirrored(c.isMirrored);
    sh.setRotation(c.rotation);
    sh.update();
    // L(1,1), L(1,-1), L(1,0) point along x, y, z.
    const auto& L = sh.getCoefficients();
    // Indices 3, 1 and 2 hold the parts along x, y and z, so they are reordered to form a
    // direction. Light from a narrow band makes it point at the band's middle azimuth, and above
    // and below cancel.
    const glm::vec3 dominant = glm::normalize(glm::vec3(L[3].r, L[1].r, L[2].r));
    EXPECT_GT(glm::dot(dominant, c.direction), 0.99f);
  }
}

TEST(SphericalHarmonicsTest, UpdateIsDeterministicAndScaledByIntensity) {
  const FloatImage image(40, 20, [](double u, double v) { return glm::vec3(u, v, u * v); });
  SphericalHarmonics first;
  first.setImage(image.view());
  first.update();
  first.update();  // starts afresh each time
  SphericalHarmonics second;
  second.setImage(image.view());
  second.update();
  // The comparison is bit for bit: a second update on one object and a first update on another
  // must agree, so sample positions may not depend on the object or on earlier calls.
  EXPECT_EQ(std::memcmp(first.getCoefficients().data(), second.getCoefficients().data(), sizeof(glm::vec3) * 9), 0);

  SphericalHarmonics brighter;
  brighter.setImage(image.view());
  brighter.setIntensity(2.0f);
  EXPECT_EQ(brighter.getIntensity(), 2.0f);
  brighter.update();
  for (int k = 0; k < 9; ++k)
    for (int c = 0; c < 3; ++c)
      EXPECT_FLOAT_EQ(brighter.getCoefficients()[k][c], 2.0f * second.getCoefficients()[k][c]);
  // Entry 15 is the last row and column, the part multiplied by 1 * 1. It shows that intensity
  // reaches the matrices as well as the coefficients.
  EXPECT_FLOAT_EQ(brighter.getIrradianceMatrices()[15].r, 2.0f * second.getIrradianceMatrices()[15].r);
}

TEST(SphericalHarmonicsTest, TooFewSamplesGiveZero) {
  const FloatImage image(8, 4, [](double, double) { return glm::vec3(1.0f); });
  SphericalHarmonics sh;
  sh.setImage(image.view());
  sh.setSampleCount(1);
  EXPECT_EQ(sh.getSampleCount(), 1);
  // One sample yields a 0x0 grid, as the grid table below shows. The results must then be zero,
  // not a division by an empty count, even though the image is white.
  sh.update();
  for (const glm::vec3& c : sh.getCoefficients())
    EXPECT_EQ(c, glm::vec3(0.0f));
  for (const glm::vec3& e : sh.getIrradianceMatrices())
    EXPECT_EQ(e, glm::vec3(0.0f));
}

TEST(SphericalHarmonicsTest, SampleGrid) {
  // 400x200 has more pixels than samples, and the grid keeps roughly the image's shape: 315 * 156
  // = 49140, just under 49152. 100x50 has just 5000 pixels, so the grid stops at the image's own
  // size. A count of 0 or 1, or an image with no width, gives 0x0.
  const struct {
    int count, width, height, columns, rows;
  } cases[] = {{49152, 400, 200, 315, 156}, {49152, 100, 50, 100, 50}, {49152, 1, 1, 1, 1}, {2, 10, 10, 2, 1},
               {1, 10, 10, 0, 0},           {0, 10, 10, 0, 0},         {49152, 0, 10, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.width << "x" << c.height);
    const auto [columns, rows] = SphericalHarmonics::computeSampleGrid(c.count, c.width, c.height);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rows, c.rows);
  }
}

// Two pixels per image; pixel 1 is read so the offset matters.
TEST(SphericalHarmonicsTest, PixelLayouts) {
  // Low byte first, the order in which 16-bit channels are expected in the buffer.
  const auto u16 = [](std::uint16_t v) { return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8)}; };
  const auto half = [&](float v) { return u16(glm::packHalf1x16(v)); };
  // Copies the float's bytes in the machine's own order, matching a buffer that was filled with
  // floats.
  const auto f32 = [](float v) {
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &v, 4);
    return bytes;
  };
  const auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& p : parts)
      all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const struct {
    const char* name;
    int channels, bitsPerPixel;
    // Depth alone does not settle the format: 48 bits per pixel are read as 16-bit integers with
    // type 3 and as half floats with type 6.
    std::uint8_t dataType;
    bool isRgbInversed;
    std::vector<std::uint8_t> pixel;  // pixel 1; pixel 0 is zero bytes of the same size
    // Integer channels are divided by their largest value: 51 / 255 and 13107 / 65535 are both
    // 0.2. Float channels pass unchanged, even above 1 or below 0. Grey fills all three colours,
    // and alpha is ignored.
    glm::vec3 expected;
  } cases[] = {
      {"8-bit RGB", 3, 24, 2, false, {255, 51, 0}, {1.0f, 0.2f, 0.0f}},
      {"8-bit BGR", 3, 24, 2, true, {0, 51, 255}, {1.0f, 0.2f, 0.0f}},
      {"8-bit RGBA", 4, 32, 2, false, {255, 51, 0, 7}, {1.0f, 0.2f, 0.0f}},
      {"16-bit RGB", 3, 48, 3, false, join({u16(65535), u16(0), u16(13107)}), {1.0f, 0.0f, 0.2f}},
      {"half RGB", 3, 48, 6, false, join({half(1.5f), half(0.25f), half(4.0f)}), {1.5f, 0.25f, 4.0f}},
      {"half BGRA", 4, 64, 6, true, join({half(4.0f), half(0.25f), half(1.5f), half(1)}), {1.5f, 0.25f, 4.0f}},
      {"float RGBA", 4, 128, 7, false, join({f32(2.5f), f32(-1), f32(0.125f), f32(1)}), {2.5f, -1.0f, 0.125f}},
      {"float grey", 1, 32, 7, false, f32(0.75f), glm::vec3(0.75f)},
      {"8-bit grey and alpha", 2, 16, 2, false, {102, 255}, glm::vec3(0.4f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Zero bytes for pixel 0 come first, so a wrong pixel stride would read black or a mixture
    // instead of the expected colour.
    std::vector<std::uint8_t> bytes(c.pixel.size(), 0);
    bytes.insert(bytes.end(), c.pixel.begin(), c.pixel.end());
    PixelBufferView view;
    view.data = reinterpret_cast<const std::byte*>(bytes.data());
    view.size = bytes.size();
    view.width = 2;
    view.height = 1;
    view.channelCount = c.channels;
    view.bitsPerPixel = c.bitsPerPixel;
    view.dataType = c.dataType;
    view.isRgbInversed = c.isRgbInversed;
    SphericalHarmonics sh;
    sh.setImage(view);
    EXPECT_TRUE(sh.hasValidImage());
    const glm::vec3 colour = sh.getPixelColorf(1, 0);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(colour[k], c.expected[k], 1e-6f) << k;
    EXPECT_EQ(sh.getPixelColorf(0, 0), glm::vec3(0.0f));
  }
}

TEST(SphericalHarmonicsTest, ReadsAnImageAsItIsAtEachUpdate) {
  Image image;
  image.width = 2;
  image.height = 1;
  image.channelCount = 3;
  image.bitsPerPixel = 24;
  image.imageDataType = ImageDataType::Int8;
  SphericalHarmonics sh;
  // The object keeps the pointer and looks at the image anew on each use, so the changes to image
  // below take effect without another setImage. The image has to live until the pointer is
  // replaced.
  sh.setImage(&image);
  EXPECT_FALSE(sh.hasValidImage());  // no pixels yet

  // Two pixels of three bytes.
  ASSERT_TRUE(image.allocateData(6));
  const std::uint8_t rgb[6] = {0, 0, 0, 255, 0, 51};
  std::memcpy(image.data(), rgb, 6);
  EXPECT_TRUE(sh.hasValidImage());
  EXPECT_NEAR(sh.getPixelColorf(1, 0).r, 1.0f, 1e-6f);
  EXPECT_NEAR(sh.getPixelColorf(1, 0).b, 0.2f, 1e-6f);
  // The bytes 255, 0, 51 now count as blue, green, red, so blue rises from 0.2 to 1.
  image.isRgbInversed = true;
  EXPECT_NEAR(sh.getPixelColorf(1, 0).b, 1.0f, 1e-6f);

  sh.update();
  EXPECT_GT(sh.getCoefficients()[0].b, 0.0f);
  sh.setImage(nullptr);
  EXPECT_FALSE(sh.hasValidImage());
}

TEST(SphericalHarmonicsTest, BadImagesAreRefusedAndLogged) {
  kalvo::test::LogCapture capture;
  std::vector<float> pixels(2 * 2 * 3, 1.0f);
  SphericalHarmonics sh;
  EXPECT_FALSE(sh.hasValidImage());
  EXPECT_EQ(sh.getPixelColorf(0, 0), glm::vec3(0.0f));  // no image: black, silently
  EXPECT_TRUE(capture.messages().empty()) << capture.text();

  sh.setImage(PixelBufferView::fromFloats(pixels.data(), 2, 2, 3));
  EXPECT_TRUE(sh.hasValidImage());
  sh.update();
  // These are copies, not references, so the refused updates that follow can be compared with the
  // last good result.
  const auto coefficients = sh.getCoefficients();
  const auto matrices = sh.getIrradianceMatrices();
  EXPECT_GT(coefficients[0].r, 1.0f);

  // Outside the image: black and logged.
  EXPECT_EQ(sh.getPixelColorf(2, 0), glm::vec3(0.0f));
  EXPECT_EQ(sh.getPixelColorf(0, -1), glm::vec3(0.0f));
  EXPECT_TRUE(capture.contains(logging::Level::Warning,
                               "Internal error: tried to read beyond the spherical harmonics image buffer"));

  const auto expectRefused = [&](const PixelBufferView& view, const char* message) {
    SCOPED_TRACE(message);
    // Clearing first ensures that the message found below comes from this view and not from an
    // earlier step.
    capture.clear();
    sh.setImage(view);
    EXPECT_FALSE(sh.hasValidImage());
    sh.update();
    EXPECT_EQ(sh.getCoefficients(), coefficients);
    EXPECT_EQ(sh.getIrradianceMatrices(), matrices);
    EXPECT_TRUE(capture.contains(logging::Level::Warning, message)) << capture.text();
  };

  PixelBufferView shortBuffer = PixelBufferView::fromFloats(pixels.data(), 2, 2, 3);
  // Four pixels of three floats take 48 bytes; 44 remain.
  shortBuffer.size -= 4;  // the last pixel's blue is missing
  expectRefused(shortBuffer, "[SphericalHarmonics] environment image buffer too small: 44 bytes for 2x2");
  // The reader on its own never reads past the end either.
  EXPECT_EQ(sh.getPixelColorf(1, 1), glm::vec3(0.0f));
  // Pixel (0, 1) occupies bytes 24 to 35 and still fits, whereas (1, 1) would need bytes 36 to 47.
  // Reads are bounded per pixel, even though the image as a whole is refused.
  EXPECT_EQ(sh.getPixelColorf(0, 1), glm::vec3(1.0f));

  PixelBufferView oddLayout = PixelBufferView::fromFloats(pixels.data(), 2, 2, 3);
  // 36 bits over three channels would be 12 bits each, which is none of the readable layouts.
  oddLayout.bitsPerPixel = 36;
  expectRefused(oddLayout, "[SphericalHarmonics] environment image layout cannot be read: 36 bits per pixel");
  EXPECT_EQ(sh.getPixelColorf(0, 0), glm::vec3(0.0f));

  PixelBufferView noChannels = PixelBufferView::fromFloats(pixels.data(), 2, 2, 3);
  // The depth stays at 96 bits, so it is the channel count alone that gets this view refused.
  noChannels.channelCount = 0;
  expectRefused(noChannels, "layout cannot be read: 96 bits per pixel, 0 channels");

  PixelBufferView negative = PixelBufferView::fromFloats(pixels.data(), 2, 2, 3);
  negative.width = -2;
  expectRefused(negative, "negative size: -2x2");

  // Without an image nothing changes either, silently.
  capture.clear();
  // Having no image is a normal state, unlike a bad one: update keeps the results but logs
  // nothing.
  sh.resetImage();
  sh.update();
  EXPECT_EQ(sh.getCoefficients(), coefficients);
  EXPECT_TRUE(capture.messages().empty());
}

}  // namespace
}  // namespace quillo::cg
